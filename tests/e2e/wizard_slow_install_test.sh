#!/usr/bin/env bash
# An install held in its middle: the window keeps painting, shows its progress, and refuses to
# close until the outcome is in.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
shot="$(mktemp --suffix=.png)"

# 2 % of one processor slows the window's start of the install; the install itself is held at its start and let
# on in steps, so the test sees it in its middle however fast the disk is.
e2e_start_starved_install 2
e2e_hold_install

# The progress bar shows above the buttons while the install runs, filling in the theme's orange;
# the buttons are disabled.
e2e_wait_for 'e2e_shot "$shot" && e2e_has_colour "$shot" 404040 550x18+12+414' 30 \
    || e2e_fail "no progress bar while installing"
e2e_has_colour "$shot" 676767 80x20+408+452 || e2e_fail "Install is not disabled while installing"
e2e_step_until_progress "$shot" || e2e_fail "the progress bar did not fill before the install ended"

# A close request now is refused: the window stays, and so does the process. The install is held, so the window
# reads the request while it still runs. A request read off the socket while the window waited for a reply
# (painting) waits in Xlib's queue until the socket wakes it again, so the window is nudged meanwhile
# (tests/tools/xclose.c).
"$KORVID_XCLOSE" "$E2E_WID"
for _ in $(seq 10); do
    sleep 0.3
    "$KORVID_XCLOSE" --nudge "$E2E_WID"
done
e2e_alive || e2e_fail "the window closed during the install"
e2e_shot "$shot" || e2e_fail "the window went away during the install"
e2e_has_colour "$shot" 404040 550x18+12+414 || e2e_fail "the progress bar went away during the install"

# A window that honoured the request waits for the install's thread to end before it goes, and goes once it is let
# go: the request has been read, so the window must now stay for the outcome.
e2e_release_group
e2e_wait_for '! e2e_alive || e2e_outcome_shown' 60 || e2e_fail "the finish page did not appear"
e2e_alive || e2e_fail "the window closed at the close request made during the install"
e2e_shot "$shot"
e2e_has_colour "$shot" 52FF67 576x22+12+154 || e2e_fail "no success line after the slow install"
e2e_has_colour "$shot" 404040 550x18+12+414 && e2e_fail "the progress bar stayed after the install"
e2e_expect_installed

# Once it has ended, the same close request is honoured.
e2e_close
e2e_expect_exit
rm -f "$shot"
echo "wizard slow install: ok"
