#!/usr/bin/env bash
# The command line's whole round under wine, through the console twin (whose stdout and exit code come back to the
# caller): install, install again, verify, one byte changed, repair, repair and uninstall over read-only files, verify,
# and installs into folders whose names Windows would refuse or change. Each step's exit code and JSON object are
# checked, and what it should have done is checked on disk.
#
#     bash tests/windows/cli_round_wine_test.sh "build-windows/KorvidInstaller_artefacts/Release/KORVID Installer.com"
#
# The run has a wine prefix and a HOME of its own, so that the data root (%APPDATA% in the prefix) is this test's
# alone while other tests share the prefix that scripts/test-windows makes; the plug-in and Max folders are in the
# run's temporary folder.
set -euo pipefail

com="$(realpath "$1")"
root="$(cd "$(dirname "$0")/../.." && pwd)"

say() { echo "[wine-cli] $*" >&2; }

source "$(dirname "$0")/wine_prefix.sh"
wine_prefix_up cli

vst3="$run/vst3"
max="$run/max"
mkdir -p "$vst3" "$max"
bundle="$vst3/Korvid.vst3"
device="$max/=(Korvid)=.amxd"
data="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Tollbergworks/Korvid"
manual="$data/help/Korvid_User_Manual_en.pdf"
receipt="$data/receipt.json"
# The file whose byte is changed below.
damaged="$bundle/Contents/Resources/moduleinfo.json"

# The same paths as the program names them (one wine process for all four).
winepath -w "$vst3" "$max" "$data" "$damaged" >"$run/windows-paths"
{ read -r vst3_w; read -r max_w; read -r KORVID_DATA_W; read -r KORVID_DAMAGED_W; } <"$run/windows-paths"
[ -n "$KORVID_DAMAGED_W" ] || { say "winepath named only: $(cat "$run/windows-paths")"; exit 1; }
export KORVID_VST3_W="$vst3_w" KORVID_MAX_W="$max_w" KORVID_DATA_W KORVID_DAMAGED_W

shipped="$run/shipped"
mkdir -p "$shipped"
unzip -q "$root/resources/payload/windows/pluginBundle.zip" -d "$shipped/bundle"
unzip -q "$root/resources/embed/device.zip" -d "$shipped/device"

# step LABEL EXIT CHECK ARGS...: runs the program with ARGS (which hold --json), and fails unless it exits with EXIT
# and prints one strict JSON object whose "exit" is EXIT and for which the Python expression CHECK over it (r, with
# the environment as environ) holds.
step() {
    local label="$1" expected="$2" check="$3" code started took
    shift 3
    started=$(date +%s.%N)
    set +e
    wine "$com" "$@" >"$run/out" 2>"$run/err"
    code=$?
    set -e
    took=$(echo "$(date +%s.%N) - $started" | bc)
    if ! python3 - "$run/out" "$expected" "$check" "$code" <<'EOF'
import json, os, sys

def refuse(constant):
    raise ValueError("not strict JSON: " + constant)

text = open(sys.argv[1], encoding="utf-8").read()
expected, check, code = int(sys.argv[2]), sys.argv[3], int(sys.argv[4])
try:
    r = json.loads(text, parse_constant=refuse)
except ValueError as e:
    sys.exit("stdout is not one strict JSON object (%s)" % e)
if not isinstance(r, dict):
    sys.exit("stdout is JSON but not an object")
if code != expected:
    sys.exit("exit code %d, expected %d" % (code, expected))
if r.get("exit") != expected:
    sys.exit('"exit" is %r, expected %d' % (r.get("exit"), expected))
if not eval("(" + check + ")", {"environ": os.environ}, {"r": r}):
    sys.exit("the JSON object does not show: " + check)
EOF
    then
        say "FAIL at step '$label': wine KORVID Installer.com $*"
        say "stdout:"
        sed 's/^/[wine-cli]   /' "$run/out" >&2
        say "stderr:"
        sed 's/^/[wine-cli]   /' "$run/err" >&2
        exit 1
    fi
    say "ok: $label (${took} s)"
}

fail() {
    say "FAIL at step '$1': $2"
    say "the program's last stdout:"
    sed 's/^/[wine-cli]   /' "$run/out" >&2
    exit 1
}

# What stands in a folder, with every file's content, so that a rewrite shows even when the bytes stay.
listing() { (cd "$1" && find . -printf '%p %y %s %T@\n' | sort && find . -type f -exec sha256sum {} + | sort); }

folders=(--vst3-folder "$vst3_w" --max-folder "$max_w")

#==============================================================================
step "install" 0 'r["command"] == "install" and r["result"] == "installed" and r["changed"] is True
    and r["components"] == ["vst3", "manual", "max"]
    and r["folders"]["vst3"] == environ["KORVID_VST3_W"]
    and r["folders"]["max"] == environ["KORVID_MAX_W"] and r["folders"]["data"] == environ["KORVID_DATA_W"]' \
    install --accept-licence --json "${folders[@]}"
diff -r "$shipped/bundle" "$bundle" >/dev/null || fail install "$bundle differs from the shipped archive"
cmp -s "$shipped/device/=(Korvid)=.amxd" "$device" || fail install "no device, or not the shipped one, at $device"
cmp -s "$root/resources/embed/userManual.pdf" "$manual" || fail install "no manual, or not the shipped one, at $manual"
python3 -c 'import json, sys; r = json.load(open(sys.argv[1])); sys.exit(r["components"] != ["vst3", "manual", "max"])' \
    "$receipt" || fail install "no receipt at $receipt, or it does not list the three components"

#==============================================================================
before="$(listing "$vst3"; listing "$max"; ls "$data/data/backup")"
step "install again" 0 'r["result"] == "unchanged" and r["changed"] is False' \
    install --accept-licence --json "${folders[@]}"
[ "$(listing "$vst3"; listing "$max"; ls "$data/data/backup")" = "$before" ] ||
    fail "install again" "a file, a folder or a backup was written"

# The same folders given after "=", and a folder missing: the first is the same install, the second a usage error.
step "install again, the folders after '='" 0 'r["result"] == "unchanged"' \
    install --accept-licence --json "--vst3-folder=$vst3_w" "--max-folder=$max_w"
step "a folder missing" 2 'r["result"] == "usage error" and "--vst3-folder needs a folder" in r["message"]' \
    install --accept-licence --json --vst3-folder

step "verify intact" 0 'r["result"] == "intact" and "differences" not in r' verify --json

#==============================================================================
# One byte of the bundle's moduleinfo.json changed, its size kept.
python3 - "$damaged" <<'EOF'
import sys
with open(sys.argv[1], "r+b") as f:
    f.seek(10)
    byte = f.read(1)
    f.seek(10)
    f.write(bytes([byte[0] ^ 0xFF]))
EOF
cmp -s "$shipped/bundle/Contents/Resources/moduleinfo.json" "$damaged" && fail "verify damaged" "the byte was not changed"
step "verify damaged" 4 'r["result"] == "differs"
    and r["differences"] == ["changed " + environ["KORVID_DAMAGED_W"]]' verify --json

step "repair" 0 'r["command"] == "repair" and r["changed"] is True' repair --accept-licence --json
cmp -s "$shipped/bundle/Contents/Resources/moduleinfo.json" "$damaged" || fail repair "the changed byte is not back"
step "verify repaired" 0 'r["result"] == "intact" and "differences" not in r' verify --json

#==============================================================================
# Read-only files (FILE_ATTRIBUTE_READONLY, set through Windows' own attrib): repair and uninstall replace and remove
# them like any other, and leave neither a hidden copy of the old item nor the change's record behind.
readonly_files=("$bundle/Contents/MacOS/Korvid" "$bundle/Contents/Resources/RecentFilesMenuTemplate.nib" "$device")
make_readonly() {
    local file windows
    # One batch file for all of them: a wine process each would take a second or two each.
    : >"$run/readonly.bat"
    winepath -w "$@" | while IFS= read -r windows; do printf 'attrib +r "%s"\r\n' "$windows"; done >"$run/readonly.bat"
    wine cmd /c "$(winepath -w "$run/readonly.bat")" >/dev/null 2>&1
    for file in "$@"; do
        # Wine keeps the attribute as the file's missing write bits.
        [ -z "$(find "$file" -perm /222)" ] || fail "$label" "attrib +r did not make $file read-only"
    done
}
# Hidden items of a change (.NAME.korvid-PID-N-HEX.new or .old) and its record.
leftovers() { find "$vst3" "$max" "$data" \( -name '.*.korvid-*' -o -name install-pending.json \) -print; }

label="repair over read-only files"
make_readonly "${readonly_files[@]}"
step "$label" 0 'r["command"] == "repair" and r["result"] == "repaired"' repair --accept-licence --json
[ -z "$(leftovers)" ] || fail "$label" "left behind: $(leftovers | tr '\n' ' ')"
step "verify after repair over read-only files" 0 'r["result"] == "intact"' verify --json

#==============================================================================
label="uninstall with read-only files"
make_readonly "${readonly_files[@]}" "$manual"
step "$label" 0 'r["command"] == "uninstall" and r["changed"] is True' uninstall --yes --json
for gone in "$bundle" "$device" "$manual" "$receipt"; do
    [ -e "$gone" ] && fail "$label" "$gone is still there"
done
[ -z "$(leftovers)" ] || fail "$label" "left behind: $(leftovers | tr '\n' ' ')"
[ -f "$data/data/korvid.db" ] || fail uninstall "the product database went with the install"

step "verify after uninstall" 6 'r["command"] == "verify" and r["changed"] is False' verify --json

#==============================================================================
# Folder names that Windows would refuse or change: each install is refused (exit 1) with the name at fault in its
# message, and nothing is made, neither in the folders nor in the current folder (where C:name would have gone).
mkdir -p "$run/cwd"
cd "$run/cwd"
before="$(listing "$vst3"; listing "$max"; listing "$data"; listing "$run/cwd")"
while IFS='|' read -r option folder part <&3; do
    export KORVID_PART="$part"
    if [ "$option" = --vst3-folder ]; then
        named=(--vst3-folder "$folder" --max-folder "$max_w")
    else
        named=(--vst3-folder "$vst3_w" --max-folder "$folder")
    fi
    step "install into $folder" 1 'r["result"] == "failed" and r["changed"] is False
        and environ["KORVID_PART"] in r["message"]' install --accept-licence --json "${named[@]}"
    [ "$(listing "$vst3"; listing "$max"; listing "$data"; listing "$run/cwd")" = "$before" ] ||
        fail "install into $folder" "something was made"
done 3<<EOF_NAMES
--vst3-folder|$vst3_w\\Plug-Ins.|"Plug-Ins."
--vst3-folder|$vst3_w\\Plug-Ins |"Plug-Ins "
--vst3-folder|$vst3_w\\CON|"CON"
--vst3-folder|$vst3_w\\aux|"aux"
--max-folder|$max_w\\COM1|"COM1"
--max-folder|$max_w\\nul.txt|"nul.txt"
--vst3-folder|C:vst3|C:vst3
EOF_NAMES
cd - >/dev/null

#==============================================================================
# Documents redirected, as Windows does it for a Documents on another drive or a cloud-backed one (the shell's
# "Personal" under User Shell Folders): with the device found by default, it goes into Live's User Library in the
# redirected Documents, never into the profile's own Documents, which here has a User Library too. The data root goes
# first, so that no Max folder recorded by the installs above is offered instead.
label="install with Documents redirected"
rm -rf "$data"
redirected="$run/OneDrive/Documents"
default_max="Ableton/User Library/Presets/MIDI Effects/Max MIDI Effect"
profile_documents="$WINEPREFIX/drive_c/users/$(id -un)/Documents"
mkdir -p "$redirected/$default_max" "$profile_documents/$default_max"
redirected_w="$(winepath -w "$redirected")"
wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders' /v Personal \
    /t REG_EXPAND_SZ /d "$redirected_w" /f >/dev/null 2>&1
export KORVID_MAX_REDIRECTED_W="$redirected_w\\${default_max//\//\\}"
step "$label" 0 'r["result"] == "installed" and r["components"] == ["vst3", "manual", "max"]
    and r["folders"]["max"] == environ["KORVID_MAX_REDIRECTED_W"]' install --accept-licence --json --vst3-folder "$vst3_w"
cmp -s "$shipped/device/=(Korvid)=.amxd" "$redirected/$default_max/=(Korvid)=.amxd" ||
    fail "$label" "no device, or not the shipped one, in the redirected Documents"
[ -z "$(ls -A "$profile_documents/$default_max")" ] ||
    fail "$label" "the profile's own Documents got $(ls -A "$profile_documents/$default_max")"
echo "wine command line round: ok"
