#!/usr/bin/env bash
# SIGTERM while the window installs: the install stops where it still can, the finish page says so, nothing has
# changed on the disk, and the window then ends on its own with the code a shell gives for SIGTERM (143).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
shot="$(mktemp --suffix=.png)"

# The install is held at its start and let on until it is under way, so the signal lands in its middle however fast
# the disk is. A thread the signal finds held takes it as it is let go, before it writes anything more.
e2e_start_starved_install 2
e2e_hold_install
e2e_step_until_progress "$shot" || e2e_fail "the install did not get under way"

kill -TERM "$E2E_PID"
e2e_release_group

# The finish page's failure line: "The installation was stopped by SIGTERM ... Nothing was changed."
e2e_wait_for 'e2e_shot "$shot" && e2e_has_colour "$shot" FF5252 576x22+12+154' 30 \
    || e2e_fail "no failure line on the finish page after SIGTERM"
e2e_doc_shot 4b-finish-stopped-by-sigterm.png

[ -e "$E2E_VST3/Korvid.vst3" ] && e2e_fail "a bundle was installed"
[ -e "$E2E_MAX/=(Korvid)=.amxd" ] && e2e_fail "a device was installed"
[ -e "$E2E_DATA/help/Korvid_User_Manual_en.pdf" ] && e2e_fail "a manual was installed"
[ -e "$E2E_DATA/install-pending.json" ] && e2e_fail "the record of the change stayed"
[ -n "$(ls -A "$E2E_VST3" "$E2E_MAX" | grep '^\.' || true)" ] && e2e_fail "hidden copies stayed: $(ls -A "$E2E_VST3")"

# It ends by itself once the page has been shown.
e2e_expect_exit "$E2E_PID" 10
code=0
wait "$E2E_PID" || code=$?
[ "$code" -eq 143 ] || e2e_fail "the window ended with $code, not 143"
rm -f "$shot"
echo "wizard stop signal: ok"
