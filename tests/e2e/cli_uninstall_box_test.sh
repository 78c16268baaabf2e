#!/usr/bin/env bash
# uninstall without --yes asks in a box when there is a display: Cancel keeps everything (exit 2), OK removes
# the product (exit 0) and keeps the database.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
mkdir -p "$E2E_MAX"
"$KORVID_APP" install --accept-licence >/dev/null || e2e_fail "the install did not succeed"
e2e_expect_installed

ask()
{
    "$KORVID_APP" uninstall >/dev/null 2>&1 &
    E2E_PID=$!
    E2E_PIDS+=("$E2E_PID")
    E2E_WID=none
    box="$(e2e_wait_window "KORVID Installer")"
}

ask
e2e_key Escape "$box"
code=0; wait "$E2E_PID" || code=$?
e2e_expect_eq "$code" 2 "exit after Cancel"
e2e_expect_installed

ask
e2e_key Return "$box"
code=0; wait "$E2E_PID" || code=$?
e2e_expect_eq "$code" 0 "exit after OK"
[ ! -e "$E2E_VST3/Korvid.vst3" ] || e2e_fail "the bundle stayed"
[ ! -e "$E2E_MAX/=(Korvid)=.amxd" ] || e2e_fail "the device stayed"
[ -f "$E2E_DATA/data/korvid.db" ] || e2e_fail "the database went"
echo "cli uninstall box: ok"
