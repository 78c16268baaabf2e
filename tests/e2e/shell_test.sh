#!/usr/bin/env bash
# The window: its title and size, a second independent process, and the close request.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
shots="$(mktemp -d)"

e2e_start
first_pid=$E2E_PID first_wid=$E2E_WID
[ "$(e2e_size)" = "600 480" ] || e2e_fail "client area is $(e2e_size), expected 600 480"
e2e_shot "$shots/first.png"
e2e_expect_pixel 5 300 "$shots/first.png" 303030 "page background"

e2e_start
[ "$E2E_WID" != "$first_wid" ] || e2e_fail "second process shows no window of its own"
e2e_alive "$first_pid" || e2e_fail "first process ended when the second started"

e2e_close "$first_wid"
e2e_expect_exit "$first_pid"
e2e_alive "$E2E_PID" || e2e_fail "closing the first window ended the second process"
e2e_close
e2e_expect_exit "$E2E_PID"
rm -rf "$shots"
echo "shell: ok"
