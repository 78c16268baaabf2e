#!/usr/bin/env bash
# A home without Ableton Live: the wizard installs the plug-in and the manual, and no device. Then a device put in
# by an earlier run, and the checkbox unticked: the device leaves with the install, and the finish page says so.
# Also saves the README's screenshots of the options page without Live and of that finish page.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
shot="$(mktemp --suffix=.png)"
db="$E2E_DATA/data/korvid.db"
receipt="$E2E_MACHINE_DATA/receipt.json"
devices() { find "$HOME" "$E2E_VST3" -name '=(Korvid)=.amxd' | sort; }
components() { python3 -c 'import json, sys; print(",".join(json.load(open(sys.argv[1]))["components"]))' "$receipt"; }

e2e_start
e2e_click $E2E_NEXT
e2e_shot "$shot"
e2e_doc_shot 2b-options-without-live.png
e2e_expect_pixel 408 460 "$shot" A6A6A6 "Install is enabled without Live"
e2e_has_colour "$shot" FF5252 576x18+12+300 && e2e_fail "a missing Live is shown as a fault"
e2e_install
e2e_shot "$shot"
e2e_has_colour "$shot" 52FF67 576x22+12+154 || e2e_fail "no success line"
e2e_click_to_exit $E2E_CANCEL

[ -d "$E2E_VST3/Korvid.vst3/Contents" ] || e2e_fail "no bundle"
cmp -s "$E2E_ROOT/resources/embed/userManual.pdf" "$E2E_DATA/help/Korvid_User_Manual_en.pdf" || e2e_fail "no manual"
e2e_expect_eq "$(devices)" "" "devices without Live"
e2e_expect_eq "$(components)" "vst3,manual" "the receipt's components"
e2e_expect_eq "$(e2e_sql "$db" "select Value from Settings where Name='install_path_plugin'")" "$E2E_VST3" "plug-in folder"
e2e_expect_eq "$(e2e_sql "$db" "select count(*) from Settings where Name='install_path_max'")" 0 "Max folder rows"
"$KORVID_APP" verify >/dev/null || e2e_fail "verify does not say intact"

# Live arrives: the device is ticked by default and goes in.
mkdir -p "$E2E_MAX"
e2e_start
e2e_click $E2E_NEXT
e2e_install
e2e_click_to_exit $E2E_CANCEL
e2e_expect_installed
e2e_expect_eq "$(components)" "vst3,manual,max" "the receipt's components with the device"

# Unticked: the device leaves in the same change; the Max folder recorded earlier stays recorded.
e2e_start
e2e_click $E2E_NEXT
e2e_click $E2E_INSTALL_MAX
e2e_install
e2e_shot "$shot"
e2e_doc_shot 3b-finish-device-removed.png
e2e_has_colour "$shot" 52FF67 576x22+12+154 || e2e_fail "no success line after the device was switched off"
e2e_click_to_exit $E2E_CANCEL
e2e_expect_eq "$(devices)" "" "devices after the device was switched off"
e2e_expect_eq "$(components)" "vst3,manual" "the receipt's components after the device was switched off"
e2e_expect_eq "$(e2e_sql "$db" "select Value from Settings where Name='install_path_max'")" "$E2E_MAX" "Max folder"
"$KORVID_APP" verify >/dev/null || e2e_fail "verify does not say intact after the device was switched off"
"$KORVID_APP" uninstall --yes >/dev/null || e2e_fail "uninstall failed"
[ ! -e "$E2E_VST3/Korvid.vst3" ] && [ ! -e "$E2E_DATA/help/Korvid_User_Manual_en.pdf" ] \
    || e2e_fail "uninstall left the plug-in or the manual"
rm -f "$shot"
echo "wizard without Live: ok"
