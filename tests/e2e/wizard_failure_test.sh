#!/usr/bin/env bash
# A failed installation, the way back and a second attempt; Cancel with its question.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
shot="$(mktemp --suffix=.png)"
mkdir -p "$E2E_MAX"

# Cancel, then No: the wizard stays as it was.
e2e_start
box="$(e2e_click_for_window $E2E_CANCEL "KORVID Installer")"
e2e_click 239 161 "$box" # No
e2e_wait_for '[ -z "$(e2e_window_titled "KORVID Installer")" ]' 5 || e2e_fail "the question stayed open"
e2e_alive || e2e_fail "No ended the program"

# The Max folder vanishes after the page checked it: the finish page shows why.
e2e_click $E2E_NEXT
rm -rf "$E2E_MAX"
e2e_install
e2e_shot "$shot"
e2e_doc_shot 4-finish-failure.png
e2e_has_colour "$shot" FF5252 576x22+12+154 || e2e_fail "no failure line"
e2e_has_colour "$shot" F2F2F2 576x120+12+196 || e2e_fail "no error text"
e2e_expect_pixel 408 460 "$shot" 676767 "Next is disabled on a failed finish page"
[ ! -e "$E2E_DATA/data/korvid.db" ] || e2e_fail "the database was touched after a failure"

# Back, mend the folder, and install again.
e2e_click $E2E_BACK
mkdir -p "$E2E_MAX"
e2e_install
e2e_shot "$shot"
e2e_has_colour "$shot" 52FF67 576x22+12+154 || e2e_fail "no success line after the second attempt"
e2e_click_to_exit $E2E_CANCEL
e2e_expect_installed

# Cancel, then Yes: the program ends.
e2e_start
e2e_click $E2E_NEXT
box="$(e2e_click_for_window $E2E_CANCEL "KORVID Installer")"
e2e_click_to_exit 163 161 "$box" # Yes
rm -f "$shot"
echo "wizard failure: ok"
