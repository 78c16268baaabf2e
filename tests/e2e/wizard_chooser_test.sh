#!/usr/bin/env bash
# The device ticked without a Max for Live folder holds the page back; choosing one with the folder chooser
# makes the page valid again.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
shot="$(mktemp --suffix=.png)"
chosen="$HOME/Music/Ableton/User Library/Chosen One"
mkdir -p "$chosen"

e2e_start
e2e_click $E2E_NEXT
e2e_shot "$shot"
# No Max folder: the device starts unticked, the hint is no fault, and the plug-in can be installed.
e2e_has_colour "$shot" FF5252 576x18+12+300 && e2e_fail "a missing Max folder is shown as a fault"
e2e_has_colour "$shot" A6A6A6 576x18+12+300 || e2e_fail "no hint under a missing Max folder"
e2e_expect_pixel 408 460 "$shot" A6A6A6 "Install is enabled without the device"

# Ticked by the user, the missing folder holds the page back.
e2e_click $E2E_INSTALL_MAX
e2e_shot "$shot"
e2e_has_colour "$shot" FF5252 576x18+12+300 || e2e_fail "no fault under a missing Max folder once the device is ticked"
e2e_expect_pixel 408 460 "$shot" 676767 "Install is disabled"

e2e_click $E2E_CHOOSER
dialog="$(e2e_wait_window "Max Midi Effect Folder")"
e2e_click 90 95 "$dialog"   # the only folder in the User Library, where the chooser starts
e2e_click 543 476 "$dialog" # Open
e2e_wait_for '[ -z "$(e2e_window_titled "Max Midi Effect Folder")" ]' 5 || e2e_fail "the chooser stayed open"

e2e_shot "$shot"
e2e_has_colour "$shot" FF5252 576x18+12+300 && e2e_fail "the hint is still shown"
e2e_expect_pixel 408 460 "$shot" A6A6A6 "Install is enabled"
e2e_install
e2e_click_to_exit $E2E_CANCEL
e2e_expect_installed "$chosen"
rm -f "$shot"
echo "wizard chooser: ok"
