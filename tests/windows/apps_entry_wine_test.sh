#!/usr/bin/env bash
# KORVID as Windows knows an installed program, under wine, through the console twin: an install for all users
# writes the Apps & features entry (HKLM) with its values and keeps an uninstaller under Program Files; `wine
# uninstaller --list` shows it; the entry's QuietUninstallString, run as winget runs it, removes everything, the kept
# copy and its folder included. An install for the user alone does the same in HKCU and %LOCALAPPDATA%. Through the
# elevation seam (wine is always elevated), an unelevated run defaults to the user alone and is refused all users.
#
#     bash tests/windows/apps_entry_wine_test.sh "build-windows/KorvidInstaller_artefacts/Release/KORVID Installer.com"
set -euo pipefail

com="$(realpath "$1")"
version="$(sed -n 's/^project(KORVID_Installer VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")"
say() { echo "[wine-apps] $*" >&2; }
failures=0
fail() { say "FAIL: $*"; failures=$((failures + 1)); }

source "$(dirname "$0")/wine_prefix.sh"
wine_prefix_up apps

max="$run/max"
mkdir -p "$max"
max_w="$(winepath -w "$max" 2>/dev/null)"
key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Tollbergworks KORVID'
drive="$WINEPREFIX/drive_c"
user_profile="$drive/users/$(id -un)"

# json FILE EXPRESSION: the Python expression over the JSON object r in FILE.
json() { python3 -c 'import json, sys; r = json.load(open(sys.argv[1])); print(eval(sys.argv[2]))' "$1" "$2"; }

# value HIVE NAME: one value of the entry as `reg query` prints it, empty when there is none.
value() {
    wine reg query "$1\\$key" /v "$2" 2>/dev/null | tr -d '\r' | awk -v n="$2" '$1 == n { $1 = ""; $2 = ""; sub(/^  */, ""); print }'
}

listed() { wine uninstaller --list 2>/dev/null | tr -d '\r' | grep -c "KORVID" || true; }

# installed SCOPE HIVE PLUGINS KEPT: what an install of SCOPE must leave; PLUGINS and KEPT are Unix paths.
installed() {
    local scope="$1" hive="$2" plugins="$3" kept="$4"
    [ "$(json "$run/out" 'r["scope"]')" = "$scope" ] || fail "$scope: the JSON says scope $(json "$run/out" 'r["scope"]')"
    [ -f "$plugins/Korvid.vst3/Contents/x86_64-win/Korvid.vst3" ] || fail "$scope: no bundle in $plugins"
    [ -f "$kept" ] || fail "$scope: no uninstaller kept at $kept"
    [ "$(listed)" -ge 1 ] || fail "$scope: wine uninstaller --list does not show KORVID"
    local kept_w
    kept_w="$(winepath -w "$kept" 2>/dev/null)"
    for check in "DisplayName=KORVID" "DisplayVersion=$version" "Publisher=Tollbergworks" \
        "InstallLocation=${kept_w%\\*}" "DisplayIcon=$kept_w" "URLInfoAbout=https://tollberg.example" \
        "UninstallString=\"$kept_w\" uninstall --$scope" "QuietUninstallString=\"$kept_w\" uninstall --$scope --yes" \
        "NoModify=0x1" "NoRepair=0x1"; do
        got="$(value "$hive" "${check%%=*}")"
        [ "$got" = "${check#*=}" ] || fail "$scope: ${check%%=*} is '$got', expected '${check#*=}'"
    done
    size="$(value "$hive" EstimatedSize)"
    [ -n "$size" ] && [ "$((size))" -gt 1000 ] || fail "$scope: EstimatedSize is '$size'"
}

# quiet_uninstall HIVE KEPT SCOPE: runs the entry's QuietUninstallString as winget does, then checks nothing is left.
quiet_uninstall() {
    local hive="$1" kept="$2" scope="$3" command
    command="$(value "$hive" QuietUninstallString)"
    # As winget starts it: the command line as it stands in the entry, through the shell (a batch file, so that the
    # quotes reach cmd as they are).
    printf '@%s\r\nexit /b %%errorlevel%%\r\n' "$command" >"$run/quiet.bat"
    if ! wine cmd /c "$(winepath -w "$run/quiet.bat" 2>/dev/null)" >"$run/out" 2>"$run/err"; then
        fail "$scope: the QuietUninstallString failed: $command: $(cat "$run/err")"
    fi
    for _ in $(seq 1 40); do
        [ -e "$kept" ] || [ -e "$(dirname "$kept")" ] || break
        sleep 0.5
    done
    [ ! -e "$kept" ] && [ ! -e "$(dirname "$kept")" ] || fail "$scope: left after the uninstall: $(ls -la "$(dirname "$kept")" 2>&1)"
    [ ! -e "$(dirname "$(dirname "$kept")")" ] || fail "$scope: the publisher's folder stayed"
    [ "$(listed)" -eq 0 ] || fail "$scope: wine uninstaller --list still shows KORVID"
    [ -z "$(value "$hive" DisplayName)" ] || fail "$scope: the entry stayed"
}

say "all users"
system_vst3="$drive/Program Files/Common Files/VST3"
kept="$drive/Program Files/Tollbergworks/Korvid/Uninstall KORVID.exe"
wine "$com" install --accept-licence --json --max-folder "$max_w" >"$run/out" 2>"$run/err" || fail "install: $(cat "$run/err")"
installed all-users HKLM "$system_vst3" "$kept"
[ -f "$drive/ProgramData/Tollbergworks/Korvid/receipt.json" ] || fail "all users: the receipt is not in %ProgramData%"
# The downloaded installer may be gone by now: the entry runs the kept copy.
quiet_uninstall HKLM "$kept" all-users
[ ! -e "$system_vst3/Korvid.vst3" ] || fail "all users: the bundle stayed"
[ ! -e "$drive/ProgramData/Tollbergworks/Korvid/receipt.json" ] || fail "all users: the receipt stayed"

say "only for me"
local_vst3="$user_profile/AppData/Local/Programs/Common/VST3"
kept="$user_profile/AppData/Local/Programs/Tollbergworks/Korvid/Uninstall KORVID.exe"
wine "$com" install --accept-licence --current-user --json --max-folder "$max_w" >"$run/out" 2>"$run/err" \
    || fail "install --current-user: $(cat "$run/err")"
installed current-user HKCU "$local_vst3" "$kept"
[ -z "$(value HKLM DisplayName)" ] || fail "only for me: an entry in HKLM"
quiet_uninstall HKCU "$kept" current-user
[ ! -e "$local_vst3/Korvid.vst3" ] || fail "only for me: the bundle stayed"

say "not elevated"
export KORVID_TEST_ELEVATION=standard
set +e
wine "$com" install --accept-licence --all-users --json >"$run/out" 2>"$run/err"
code=$?
set -e
[ "$code" -eq 1 ] && grep -q "administrator" "$run/err" || fail "--all-users unelevated: exit $code, $(cat "$run/err")"
[ ! -e "$system_vst3/Korvid.vst3" ] && [ -z "$(value HKLM DisplayName)" ] || fail "--all-users unelevated: something was installed"
wine "$com" install --accept-licence --json --max-folder "$max_w" >"$run/out" 2>"$run/err" || fail "unelevated install: $(cat "$run/err")"
[ "$(json "$run/out" 'r["scope"]')" = "current-user" ] || fail "unelevated: the default scope is $(json "$run/out" 'r["scope"]')"
unset KORVID_TEST_ELEVATION

[ "$failures" -eq 0 ] || { say "$failures failures"; exit 1; }
say "ok"
