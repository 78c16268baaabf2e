#!/usr/bin/env bash
# An ordinary user (nobody, in a HOME of its own) may not write the system VST3 folder: the options page
# shows ~/.vst3 instead, nothing makes that folder before Install, and the install puts the bundle there and
# says so on the finish page. Saves the README's screenshot of the options page as such a user sees it.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
shot="$(mktemp --suffix=.png)"
own="$HOME/.vst3"
db="$E2E_DATA/data/korvid.db"
e2e_user_setup
"${E2E_AS_USER[@]}" mkdir -p "$E2E_MAX"

e2e_start "${E2E_AS_USER[@]}"
[ "$(stat -c %u "/proc/$E2E_PID")" = "$E2E_USER" ] || e2e_fail "the installer does not run as the user"
e2e_click $E2E_NEXT
e2e_doc_shot 6-options-ordinary-user.png
[ ! -e "$own" ] || e2e_fail "$own was made before the user agreed"
[ ! -e "$E2E_VST3" ] || e2e_fail "the system folder was made for an ordinary user"
e2e_shot "$shot"
e2e_expect_pixel 408 460 "$shot" A6A6A6 "Install is enabled"

e2e_install
e2e_shot "$shot"
e2e_doc_shot 7-finish-ordinary-user.png
e2e_has_colour "$shot" 52FF67 576x22+12+154 || e2e_fail "no success line"
e2e_has_colour "$shot" F2F2F2 576x130+12+230 || e2e_fail "no destinations below the success line"
e2e_click_to_exit $E2E_CANCEL

[ ! -e "$E2E_VST3" ] || e2e_fail "the system folder was made for an ordinary user"
E2E_VST3="$own"
e2e_expect_installed
e2e_expect_eq "$(e2e_sql "$db" "select Value from Settings where Name='install_path_plugin'")" "$own" "plug-in folder"
# (The test's own record of the program's output, app-*.log, is root's by design.)
others() { find "$HOME" ! -user "$E2E_USER" ! -name 'app-*.log'; }
[ -z "$(others)" ] || e2e_fail "files in the home that are not the user's: $(others)"
rm -f "$shot"
echo "wizard ordinary user: ok"
