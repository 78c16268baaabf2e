#!/usr/bin/env bash
# The Windows wizard under wine in Xvfb: licence, options, Install, finish, driven with xdotool, with the outcome
# checked on disk in the prefix and a screenshot of each page under docs/screenshots/.
#
#     bash tests/windows/wizard_wine_test.sh "build-windows/KorvidInstaller_artefacts/Release/KORVID Installer.exe" \
#         [korvid_vst3_host.exe RELEASE]
#
# With the test host (tests/tools/korvid_vst3_host.cpp, built with mingw) and the release, the host then scans the
# prefix's default VST3 folders and must find, load and run exactly one KORVID of that release.
#
# The run has a wine prefix and a HOME of its own (a prefix's Documents and Music are links into HOME), a wineserver
# that stays up while it runs, and its own X server. wine now and then loses the first click into a new window, so
# every click is repeated until its effect shows.
set -euo pipefail

exe="$(realpath "$1")"
host="${2:+$(realpath "$2")}"
release="${3:-}"
root="$(cd "$(dirname "$0")/../.." && pwd)"
convert=/usr/bin/convert
title='^KORVID Installer$'
# The navigation buttons, in window coordinates (as on Linux: the window is 600x480 at a scale of 1).
next=(448 462)
cancel=(552 462)

fail() { echo "[wine-wizard] FAIL: $*" >&2; exit 1; }
say() { echo "[wine-wizard] $*" >&2; }

if [ -z "${KORVID_WINE_WIZARD_INNER:-}" ]; then
    export KORVID_WINE_WIZARD_INNER=1
    exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$@"
fi

run="$(mktemp -d /tmp/korvid-wine-wizard.XXXXXX)"
export HOME="$run/home" WINEPREFIX="$run/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
mkdir -p "$HOME" "$WINEPREFIX"
app=""

cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null || true
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$run"
}
trap cleanup EXIT

started=$(date +%s.%N)
wineserver -p
wineboot --init >/dev/null 2>&1
say "prefix ready in $(echo "$(date +%s.%N) - $started" | bc) s"

# Waits until the command $1 succeeds, at most $2 seconds.
wait_for() {
    local i
    for i in $(seq $(($2 * 10))); do
        eval "$1" && return 0
        sleep 0.1
    done
    return 1
}

window() { xdotool search --onlyvisible --name "$title" 2>/dev/null | head -n 1; }

# The window's rectangle cut from the whole screen (import -window can hang when a window goes away mid-shot).
shot() {
    local geometry
    geometry="$(xdotool getwindowgeometry --shell "$wid" |
        awk -F= '/^X=/{x=$2} /^Y=/{y=$2} /^WIDTH/{w=$2} /^HEIGHT/{h=$2} END{print w "x" h "+" x "+" y}')"
    import -window root -crop "$geometry" +repage "$1"
}

# Whether the image $1 has the colour $2 (RRGGBB) inside the rectangle $3 (WxH+X+Y).
has_colour() {
    "$convert" "$1" -crop "$3" +repage -format %c histogram:info:- | grep -i "#$2" >/dev/null
}

# A digest of the page's title and body, which changes when the page does.
page() {
    local tmp
    tmp="$(mktemp --suffix=.png)"
    shot "$tmp"
    "$convert" "$tmp" -crop 576x340+12+90 +repage rgb:- | md5sum | cut -d' ' -f1
    rm -f "$tmp"
}

doc_shot() {
    local tmp
    tmp="$(mktemp --suffix=.png)"
    shot "$tmp"
    mkdir -p "$root/docs/screenshots"
    "$convert" "$tmp" -strip -define png:exclude-chunks=date,time "$root/docs/screenshots/$1"
    rm -f "$tmp"
}

# Clicks at $1 $2 until the page changes (at most $3 tries, a second apart); prints how many clicks it took.
click_until_page_changes() {
    local before tries
    before="$(page)"
    for tries in $(seq "$3"); do
        xdotool mousemove --window "$wid" "$1" "$2" click 1
        if wait_for '[ "$(page)" != "$before" ]' 1; then
            echo "$tries"
            return 0
        fi
    done
    return 1
}

outcome_shown() {
    local tmp found=1
    tmp="$(mktemp --suffix=.png)"
    shot "$tmp"
    if has_colour "$tmp" 52FF67 576x22+12+154 || has_colour "$tmp" FF5252 576x22+12+154; then
        found=0
    fi
    rm -f "$tmp"
    return $found
}

#==============================================================================
# The command line first: nothing is installed yet (exit 6), and it names Windows' own data root.
user="$(id -un)"
set +e
verify="$(wine "$exe" verify --json 2>/dev/null)"
code=$?
set -e
[ "$code" = 6 ] || fail "verify before any install exited with $code, not 6: $verify"
reported="$(printf '%s' "$verify" | python3 -c 'import json, sys; print(json.load(sys.stdin)["folders"]["data"])')"
expected="C:\\users\\$user\\AppData\\Roaming\\Tollbergworks\\Korvid"
[ "$reported" = "$expected" ] || fail "the data root is $reported, not $expected"

started=$(date +%s.%N)
wine "$exe" >"$run/app.log" 2>&1 &
app=$!
wait_for '[ -n "$(window)" ]' 60 || fail "no window titled KORVID Installer"
wid="$(window)"
say "window mapped in $(echo "$(date +%s.%N) - $started" | bc) s"
read -r width height < <(xdotool getwindowgeometry --shell "$wid" | awk -F= '/^WIDTH/{w=$2} /^HEIGHT/{h=$2} END{print w, h}')
[ "$width" = 600 ] && [ "$height" = 480 ] || fail "the window is ${width}x${height}, not 600x480"

# The first paint, then the licence page in the theme's colours.
tmp="$run/licence.png"
wait_for 'shot "$tmp" && has_colour "$tmp" E28515 576x20+12+96' 15 || fail "the licence page's title never showed"
has_colour "$tmp" 262626 20x20+220+60 || fail "no header band"
doc_shot windows-1-licence.png

tries="$(click_until_page_changes "${next[@]}" 5)" || fail "Next did not lead to the options page"
say "options page after $tries click(s)"
sleep 0.5
doc_shot windows-2-options.png

tries="$(click_until_page_changes "${next[@]}" 5)" || fail "Install did not start"
say "install started after $tries click(s)"
wait_for outcome_shown 120 || fail "the finish page showed no outcome line"
sleep 0.3
doc_shot windows-3-finish.png
shot "$run/finish.png"
if ! has_colour "$run/finish.png" 52FF67 576x22+12+154; then
    say "the finish page's outcome is a failure; the app's log:"
    sed 's/^/[wine-wizard] app: /' "$run/app.log" >&2 || true
    find "$WINEPREFIX/drive_c/users" -name '*.log' -path '*Korvid*' -exec tail -n 20 {} + >&2 2>/dev/null || true
    fail "no success line on the finish page (screenshot: docs/screenshots/windows-3-finish.png)"
fi

# Cancel closes the wizard once it has finished; repeated until the process ends.
for tries in $(seq 5); do
    xdotool mousemove --window "$wid" "${cancel[@]}" click 1
    wait_for '! kill -0 $app 2>/dev/null' 2 && break
done
kill -0 "$app" 2>/dev/null && fail "the wizard did not close from the finish page"
wait "$app" || fail "the wizard exited with $?"
app=""

#==============================================================================
# On disk, in the prefix: the bundle byte for byte as shipped, in the system VST3 folder or the user's fallback,
# the manual in the data root, and the product database with its tables.
drive="$WINEPREFIX/drive_c"
shipped="$run/shipped"
mkdir -p "$shipped"
unzip -q "$root/resources/payload/windows/pluginBundle.zip" -d "$shipped/bundle"

bundle=""
for vst3 in "$drive/Program Files/Common Files/VST3" "$drive/users/$user/AppData/Local/Programs/Common/VST3"; do
    [ -d "$vst3/Korvid.vst3" ] && bundle="$vst3/Korvid.vst3" && break
done
[ -n "$bundle" ] || { find "$drive" -iname 'Korvid*' >&2; fail "no Korvid.vst3 in either VST3 folder"; }
diff -r "$shipped/bundle" "$bundle" >/dev/null || fail "$bundle differs from the archive"
say "bundle: ${bundle#"$drive/"}"

data="$drive/users/$user/AppData/Roaming/Tollbergworks/Korvid"
[ -d "$data" ] || { find "$drive/users" -iname 'Korvid' >&2; fail "no data root at ${data#"$drive/"}"; }
cmp -s "$root/resources/embed/userManual.pdf" "$data/help/Korvid_User_Manual_en.pdf" || fail "manual differs"
tables="$(sqlite3 -batch -noheader "$data/data/korvid.db" \
    "select group_concat(name, ',') from (select name from sqlite_master where type='table' order by name)")"
[ "$tables" = "MidiTargetDevices,MidiTargetParameters,Settings,_health_check" ] || fail "tables: $tables"

# A host finds what the wizard installed where hosts look, loads it and passes a block through it.
if [ -n "$host" ]; then
    wine "$host" --release "$release" >"$run/host.out" 2>"$run/host.err" \
        || { cat "$run/host.out" "$run/host.err" >&2; fail "the test host did not find and load KORVID $release"; }
    say "host: $(tail -n 1 "$run/host.out" | tr -d '\r')"
fi

#==============================================================================
# Without an administrator's rights (wine is always elevated: the elevation seam plays a standard user): the page
# offers only for me, and all users carries the shield. A declined prompt comes back to the page with a message
# and changes nothing; an accepted one installs for all users in one elevated run, into the user's own folders.
wine "$exe" uninstall --yes --all-users >/dev/null 2>&1 || fail "the uninstall before the elevation runs failed"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tollbergworks KORVID'
system_bundle="$drive/Program Files/Common Files/VST3/Korvid.vst3"

# start_unelevated ANSWER: the wizard as a standard user whose prompts end as ANSWER says, on its options page with
# all users chosen by keyboard (the first control takes the first Tab; Up picks the entry above "Only for me").
start_unelevated() {
    KORVID_TEST_ELEVATION="$1" wine "$exe" >"$run/app.log" 2>&1 &
    app=$!
    wait_for '[ -n "$(window)" ]' 60 || fail "$1: no window"
    wid="$(window)"
    wait_for 'shot "$run/p.png" && has_colour "$run/p.png" E28515 576x20+12+96' 15 || fail "$1: no licence page"
    click_until_page_changes "${next[@]}" 5 >/dev/null || fail "$1: Next did not lead to the options page"
    sleep 0.5
    shot "$run/only-for-me.png"
    has_colour "$run/only-for-me.png" 2A6FDB 100x26+405+449 && fail "$1: a shield on Install for only me"
    xdotool key --window "$wid" Tab
    sleep 0.3
    xdotool key --window "$wid" Up
    wait_for 'shot "$run/all.png" && has_colour "$run/all.png" 2A6FDB 100x26+405+449' 5 \
        || fail "$1: all users chosen, but no shield on Install"
}

start_unelevated declined
doc_shot windows-2b-options-all-users-shield.png
xdotool mousemove --window "$wid" "${next[@]}" click 1
wait_for '[ "$(xdotool search --onlyvisible --name "$title" | wc -l)" -ge 2 ]' 20 || fail "declined: no message"
sleep 0.5
doc_shot windows-2c-declined.png
[ ! -e "$system_bundle" ] || fail "declined: the bundle was installed"
wine reg query "$key" >/dev/null 2>&1 && fail "declined: an entry was written"
# The message answered, the options page is back as it was, with all users still chosen.
xdotool key Return
wait_for '[ "$(xdotool search --onlyvisible --name "$title" | wc -l)" -eq 1 ]' 10 || fail "declined: the message stayed"
sleep 0.5
shot "$run/back.png"
has_colour "$run/back.png" 2A6FDB 100x26+405+449 || fail "declined: not back on the options page with all users chosen"
outcome_shown && fail "declined: the finish page showed"
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true
app=""

start_unelevated standard
tries="$(click_until_page_changes "${next[@]}" 5)" || fail "granted: Install did not start"
wait_for outcome_shown 120 || fail "granted: the finish page showed no outcome line"
shot "$run/granted.png"
has_colour "$run/granted.png" 52FF67 576x22+12+154 || { cat "$run/app.log" >&2; fail "granted: no success line"; }
[ -d "$system_bundle/Contents" ] || fail "granted: no bundle in the shared VST3 folder"
[ -f "$drive/ProgramData/Tollbergworks/Korvid/receipt.json" ] || fail "granted: the receipt is not the machine's"
wine reg query "$key" /v DisplayVersion >/dev/null 2>&1 || fail "granted: no entry in HKLM"
cmp -s "$root/resources/embed/userManual.pdf" "$data/help/Korvid_User_Manual_en.pdf" || fail "granted: no manual in the user's data folder"
settings="$(sqlite3 -batch -noheader "$data/data/korvid.db" "select Value from Settings where Name='install_path_plugin'")"
[ "$settings" = 'C:\Program Files\Common Files\VST3' ] || fail "granted: the user's database records '$settings'"
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true
app=""
echo "wine wizard: ok"
