#!/usr/bin/env bash
# An install on a starved processor: the window keeps painting, shows its progress, and refuses to
# close until the outcome is in.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
shot="$(mktemp --suffix=.png)"

# 1 % of one processor stretches the install to seconds, long enough for the window to read a close request in its
# middle.
e2e_start_starved_install 1

# The progress bar shows above the buttons while the install runs, filling in the theme's orange;
# the buttons are disabled.
e2e_wait_for 'e2e_shot "$shot" && e2e_has_colour "$shot" 404040 550x18+12+414' 60 \
    || e2e_fail "no progress bar while installing"
e2e_wait_for 'e2e_shot "$shot" && e2e_has_colour "$shot" E28515 100x18+12+414' 60 \
    || e2e_fail "the progress bar does not fill"
e2e_has_colour "$shot" 676767 80x20+408+452 || e2e_fail "Install is not disabled while installing"

# A close request now is refused: the window stays, and so does the process. The starved window takes its time to
# read the request, and it must do so while the install still runs, or the test proves nothing. A request read off
# the socket while the window waited for a reply (painting) waits in Xlib's queue until the socket wakes it again, so
# the window is nudged at every look (tests/tools/xclose.c); it reads its events in order, so once it has painted
# again after a nudge, it has read the request too.
"$KORVID_XCLOSE" "$E2E_WID"
e2e_shot "$shot"
before="$(md5sum <"$shot")"
e2e_wait_for '"$KORVID_XCLOSE" --nudge "$E2E_WID" && sleep 0.2 && e2e_alive && e2e_shot "$shot" && [ "$(md5sum <"$shot")" != "$before" ]' 30 \
    || e2e_fail "the window did not paint again while installing"
e2e_alive || e2e_fail "the window closed during the install"
e2e_has_colour "$shot" 404040 550x18+12+414 || e2e_fail "the install ended before the close request was read"

e2e_release_group
e2e_wait_for 'e2e_alive && e2e_outcome_shown' 60 || e2e_fail "the finish page did not appear"
e2e_shot "$shot"
e2e_has_colour "$shot" 52FF67 576x22+12+154 || e2e_fail "no success line after the slow install"
e2e_has_colour "$shot" 404040 550x18+12+414 && e2e_fail "the progress bar stayed after the install"
e2e_expect_installed

# Once it has ended, the same close request is honoured.
e2e_close
e2e_expect_exit
rm -f "$shot"
echo "wizard slow install: ok"
