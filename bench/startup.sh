#!/usr/bin/env bash
# Start-up time of the installer against a bare JUCE window built in the same tree: from process
# start until the window is on screen and painted (the page background, #303030, shows at 5,300).
# Usage: bench/startup.sh [--fresh] [runs]   (runs under its own Xvfb when there is no display)
#   --fresh: a user's first start. Every run of either side gets a new HOME and, as root, empty system folders
#            (/opt and /usr/local/lib), so that nothing has started there before.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
fresh=""
if [ "${1:-}" = "--fresh" ]; then
    fresh="--fresh"
    shift
fi
runs="${1:-9}"
build="${KORVID_BUILD_DIR:-$root/build}"

if [ -z "${BENCH_INNER:-}" ]; then
    bash "$root/scripts/build" --target KorvidInstaller BareWindow korvid_first_paint >/dev/null
    export BENCH_INNER=1
    if [ "$(id -u)" -eq 0 ]; then
        # The installer creates its default plug-in folder, /usr/local/lib/vst3, and may write below /opt; keep
        # both private.
        exec unshare -m --propagation private bash -c \
            'mount -t tmpfs none /opt && mount -t tmpfs none /usr/local/lib && exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" $1 "$2"' "$0" "$fresh" "$runs"
    fi
    exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" $fresh "$runs"
fi

homes="$(mktemp -d)"
trap 'rm -rf "$homes"' EXIT
export HOME="$homes/warm"
mkdir "$HOME"
private_system=""
if [ "$(id -u)" -eq 0 ] && [ "$(findmnt -n -o FSTYPE /usr/local/lib)" = tmpfs ]; then
    private_system=1
fi

# A home (and system folders) that nothing has started in, for the next run.
next_home() {
    [ -n "$fresh" ] || return 0
    export HOME="$(mktemp -d "$homes/home.XXXXXX")"
    if [ -n "$private_system" ]; then
        find /opt /usr/local/lib -mindepth 1 -delete
    fi
}
installer="$build/KorvidInstaller_artefacts/Release/KORVID Installer"
bare="$build/bench/BareWindow_artefacts/Release/Bare Window"

# Prints milliseconds from start to first painted window of "$1" titled "$2".
time_one() { "$build/bench/korvid_first_paint" 303030 5 300 "$2" "$1"; }

median() { sort -n | awk '{a[NR]=$1} END{print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

# Warm the page cache once: a first start is a new home, not a machine that has not read the programs.
time_one "$bare" "Bare Window" >/dev/null
time_one "$installer" "KORVID Installer" >/dev/null
inst=() base=()
for i in $(seq "$runs"); do
    next_home
    base+=("$(time_one "$bare" "Bare Window")")
    next_home
    inst+=("$(time_one "$installer" "KORVID Installer")")
done
mi=$(printf '%s\n' "${inst[@]}" | median)
mb=$(printf '%s\n' "${base[@]}" | median)
spread() { sort -n | awk 'NR==1{lo=$1} {hi=$1} END{print lo "-" hi}'; }
echo "${fresh:+first start in a fresh home, }${runs} runs each"
echo "installer runs (ms): ${inst[*]}"
echo "bare window runs (ms): ${base[*]}"
echo "spread: installer $(printf '%s\n' "${inst[@]}" | spread) ms, bare window $(printf '%s\n' "${base[@]}" | spread) ms"
echo "median installer ${mi} ms, bare window ${mb} ms, ratio $(awk -v a="$mi" -v b="$mb" 'BEGIN{printf "%.2f", a/b}')"
