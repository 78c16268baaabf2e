#!/usr/bin/env bash
# Over an installed release: a newer one asks "Overwrite Newer Version?" (No ends the program with
# nothing touched, Yes installs), an older one asks nothing. Return and Escape drive the wizard. A
# VST3 folder on a disk too small fails before anything is written. Saves the README's screenshot
# of the question.
set -euo pipefail
[ -n "${E2E_TRACE:-}" ] && set -x
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
shot="$(mktemp --suffix=.png)"
QUESTION='Overwrite Newer Version\?'
CACHES=("$HOME/.config/Application Support/Cycling '74/Max 8/Settings/VST3s"
        "/opt/Application Support/Cycling '74/Max 8/Settings/VST3s")

# A former release as it lies on disk: device, bundle, manual, the device file under its former
# name and Max's cached descriptions of the plug-in.
put_release()
{
    mkdir -p "$E2E_MAX" "$E2E_VST3/Korvid.vst3/Contents/Resources" "$E2E_VST3/Korvid.vst3/Contents/x86_64-linux" \
        "$E2E_DATA/help"
    printf '{"Name": "Korvid", "Version": "%s", "Factory Info": {"Vendor": "Tollbergworks"}, "Classes": []}\n' "$1" \
        >"$E2E_VST3/Korvid.vst3/Contents/Resources/moduleinfo.json"
    echo "old code" >"$E2E_VST3/Korvid.vst3/Contents/x86_64-linux/Korvid.so"
    echo "old device" >"$E2E_MAX/=(Korvid)=.amxd"
    echo "former device" >"$E2E_MAX/-=(KORVID)=-.amxd"
    echo "old manual" >"$E2E_DATA/help/Korvid_User_Manual_en.pdf"
    local cache
    for cache in "${CACHES[@]}"; do
        mkdir -p "$cache"
        echo cached >"$cache/Korvid.vst3info"
        echo cached >"$cache/Korvid_Fx.vst3info"
    done
}

# Every folder and file below the destinations and application-data folders, with the checksum of
# each file. (Desktop tools of the test leave caches elsewhere in HOME.)
disk_state()
{
    local places=(/opt /usr/local/lib "$HOME/Music" "$HOME/.config/Application Support")
    find "${places[@]}" -printf '%y %p\n' | sort
    find "${places[@]}" -type f -print0 | sort -z | xargs -0 md5sum
}

# A newer release, and No: the program ends and nothing on disk changed.
put_release 1.4.0
before="$(disk_state)"
e2e_start
box="$(e2e_wait_window "$QUESTION")"
e2e_doc_shot_screen 5-question-newer-release.png
e2e_click_box 316 238 "$box" "$QUESTION" # No
e2e_expect_exit
e2e_expect_eq "$(disk_state)" "$before" "disk after No"

# The same release, and Yes: the wizard goes on. Escape asks to cancel; Return goes forward.
e2e_start
box="$(e2e_wait_window "$QUESTION")"
e2e_click_box 239 238 "$box" "$QUESTION" # Yes
e2e_alive || e2e_fail "Yes ended the program"
e2e_key Escape
box="$(e2e_wait_window "KORVID Installer")"
e2e_click 239 161 "$box" # No
e2e_wait_for '[ -z "$(e2e_window_titled "KORVID Installer")" ]' 5 || e2e_fail "the cancel question stayed open"
e2e_key Return # Next
e2e_shot "$shot"
e2e_expect_pixel 320 460 "$shot" A6A6A6 "Back is enabled on the options page"
e2e_key Return # Install
e2e_wait_for 'e2e_outcome_shown' 60 || e2e_fail "the finish page did not appear"
e2e_shot "$shot"
e2e_has_colour "$shot" 52FF67 576x22+12+154 || e2e_fail "no success line"
e2e_key Return # Finish
e2e_expect_exit
e2e_expect_installed
[ ! -e "$E2E_MAX/-=(KORVID)=-.amxd" ] || e2e_fail "the former device file stayed"
for cache in "${CACHES[@]}"; do
    [ ! -e "$cache/Korvid.vst3info" ] && [ ! -e "$cache/Korvid_Fx.vst3info" ] || e2e_fail "Max caches stayed in $cache"
done

# An older release asks nothing and is replaced.
put_release 1.2.0
e2e_start
sleep 1
[ -z "$(e2e_window_titled "$QUESTION")" ] || e2e_fail "the question came for an older release"
e2e_click $E2E_NEXT
e2e_install
e2e_shot "$shot"
e2e_has_colour "$shot" 52FF67 576x22+12+154 || e2e_fail "no success line over an older release"
e2e_click_to_exit $E2E_CANCEL
e2e_expect_installed

# A VST3 folder on a 4 MiB disk: the install fails before it writes anything.
mount -t tmpfs -o size=4m none "$E2E_VST3"
put_release 1.2.0
before="$(disk_state)"
e2e_start
e2e_click $E2E_NEXT
e2e_install
e2e_shot "$shot"
e2e_has_colour "$shot" FF5252 576x22+12+154 || e2e_fail "no failure line on a small disk"
box="$(e2e_click_for_window $E2E_CANCEL "KORVID Installer")"
e2e_click_to_exit 163 161 "$box" # Yes
e2e_expect_eq "$(disk_state)" "$before" "disk after a failure on a small disk"
umount "$E2E_VST3"
rm -f "$shot"
echo "wizard installed release: ok"
