#!/usr/bin/env bash
# Two installers press Install at the same moment on the same folders and database: one installs, the other
# says that another installation is in progress and changes nothing, and no backup is lost or overwritten.
# Its Install button stays, and a later try installs.
set -euo pipefail
export E2E_SCREEN=1400x768x24
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
shot="$(mktemp --suffix=.png)"
mkdir -p "$E2E_MAX"

# A first install gives the product database and its first backup, the state both installers find.
e2e_start
e2e_click $E2E_NEXT
e2e_install
e2e_stop
e2e_start
e2e_click $E2E_NEXT
e2e_install
e2e_stop
backups_before="$(cd "$E2E_DATA/data/backup" && sha256sum -- * | sort)"
[ -n "$backups_before" ] || e2e_fail "no backup to protect"

# Both installers run on a starved processor, so that each install lasts long enough to meet the other.
e2e_slow_group 2

e2e_start
first_pid=$E2E_PID first=$E2E_WID
e2e_start
second_pid=$E2E_PID second=$E2E_WID
xdotool windowmove "$first" 0 0
xdotool windowmove "$second" 700 0
sleep 0.3
# Both on the options page before the race: a click lost to a window under load would leave one on the licence,
# where the racing click only turns the page.
for wid in "$first" "$second"; do
    e2e_to_options_page "$wid" || e2e_fail "window $wid did not turn to the options page"
done
e2e_note_threads "$first_pid" "$second_pid"
e2e_throttle "$first_pid"
e2e_throttle "$second_pid"
# One call, two clicks: both presses land within a few milliseconds. A starved window takes its time to read a press,
# and a fast disk could see one install end before the other begins: both are held at their start and let go
# together.
xdotool mousemove --window "$first" $E2E_NEXT click 1 mousemove --window "$second" $E2E_NEXT click 1
e2e_hold_install "$first" "$second"
e2e_let_install_go

# The loser says so in a box of its own, at once; the winner goes on.
loser="" winner="" loser_wid="" winner_wid=""
busy_box()
{
    local pid
    for pid in "$first_pid" "$second_pid"; do
        if [ -n "$(xdotool search --all --onlyvisible --pid "$pid" --name '^KORVID Installer$' 2>/dev/null | sed -n 2p)" ]; then
            loser=$pid
            return 0
        fi
    done
    return 1
}
e2e_wait_for busy_box 90 || e2e_fail "neither installer said that another installation is in progress"
if [ "$loser" = "$first_pid" ]; then
    winner=$second_pid winner_wid=$second loser_wid=$first
else
    winner=$first_pid winner_wid=$first loser_wid=$second
fi
e2e_release_group

E2E_PID=$winner E2E_WID=$winner_wid
e2e_wait_for 'e2e_outcome_shown' 60 || e2e_fail "the winner's finish page did not appear"
e2e_shot "$shot"
e2e_has_colour "$shot" 52FF67 576x22+12+154 || e2e_fail "the winner did not install"
e2e_expect_installed

# The loser's box goes with Return; it is still on the options page with Install available.
E2E_PID=$loser E2E_WID=$loser_wid
box="$(e2e_wait_window "KORVID Installer")"
e2e_key Return "$box"
e2e_wait_for '[ -z "$(e2e_window_titled "KORVID Installer")" ]' 5 || e2e_fail "the box stayed open"
# The pointer off the window, so that Install shows its own state, not a hover.
xdotool mousemove 1300 700
sleep 0.3
e2e_shot "$shot"
e2e_has_colour "$shot" 52FF67 576x22+12+154 && e2e_fail "the loser shows a finish page"
e2e_has_colour "$shot" 676767 80x20+408+452 && e2e_fail "the loser's Install button is disabled"

# Every backup from before is still there, byte for byte, and the winner added exactly one.
backups_after="$(cd "$E2E_DATA/data/backup" && sha256sum -- * | sort)"
while read -r line; do
    grep -qxF "$line" <<<"$backups_after" || e2e_fail "backup lost or changed: $line"
done <<<"$backups_before"
e2e_expect_eq "$(wc -l <<<"$backups_after")" "$(($(wc -l <<<"$backups_before") + 1))" "backups after the race"

# Once the winner is done, the loser's later try installs.
e2e_click $E2E_NEXT
e2e_wait_for 'e2e_outcome_shown' 60 || e2e_fail "the later try's finish page did not appear"
e2e_shot "$shot"
e2e_has_colour "$shot" 52FF67 576x22+12+154 || e2e_fail "the later try did not install"
e2e_expect_installed
rm -f "$shot"
echo "wizard two installers: ok"
