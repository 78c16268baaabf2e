#!/usr/bin/env bash
# A host finds and loads what the Windows program installed, under wine: the console twin installs into its default
# folders in a prefix of the run's own, then the test host (tests/tools/korvid_vst3_host.cpp, built with mingw, on
# JUCE's VST3 hosting) scans the host's default VST3 folders of that prefix (%CommonProgramFiles%\VST3 and
# %LOCALAPPDATA%\Programs\Common\VST3) and must find exactly one KORVID by Tollbergworks of this release, create it
# and pass one block of audio and MIDI through it; after the uninstall it must find none.
#
#     bash tests/windows/host_finds_plugin_wine_test.sh "KORVID Installer.com" korvid_vst3_host.exe RELEASE
set -euo pipefail

com="$(realpath "$1")"
host="$(realpath "$2")"
release="$3"

say() { echo "[wine-host] $*" >&2; }

source "$(dirname "$0")/wine_prefix.sh"
wine_prefix_up host

# expect LABEL EXIT PROGRAM ARGS...: the program's exit code and its last line of stdout, one JSON object with "exit".
expect() {
    local label="$1" expected="$2" code started
    shift 2
    started=$(date +%s)
    set +e
    wine "$@" >"$run/out" 2>"$run/err"
    code=$?
    set -e
    if [ "$code" -ne "$expected" ] \
        || ! python3 -c 'import json, sys; r = json.loads(open(sys.argv[1]).read().splitlines()[-1]);
sys.exit(0 if r.get("exit") == int(sys.argv[2]) else 1)' "$run/out" "$expected"; then
        say "FAIL at '$label': exit $code, expected $expected"
        sed 's/^/[wine-host]   /' "$run/out" "$run/err" >&2
        exit 1
    fi
    say "ok: $label ($(( $(date +%s) - started )) s): $(tail -n 1 "$run/out")"
}

expect "nothing installed" 1 "$host"
expect "install" 0 "$com" install --accept-licence --no-max-device --json
expect "the host finds the installed release" 0 "$host" --release "$release"
python3 - "$run/out" "$release" <<'PY' || { say "FAIL: the host's report"; cat "$run/out" >&2; exit 1; }
import json, sys
r = json.loads(open(sys.argv[1]).read().splitlines()[-1])
p = r["plugins"][0]
ok = (r["found"] == 1 and r["loaded"] and r["audioPassedThrough"] and r["midiPassedThrough"]
      and p["vendor"] == "Tollbergworks" and p["version"] == sys.argv[2] and p["file"].endswith("\\Korvid.vst3"))
sys.exit(0 if ok else 1)
PY
expect "uninstall" 0 "$com" uninstall --yes --json
expect "the host finds none after the uninstall" 1 "$host"
say "ok"
