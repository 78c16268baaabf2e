#!/usr/bin/env bash
# Start-up time of the installer against a bare JUCE window built in the same tree: from process
# start until the window is on screen and painted (the page background, #303030, shows at 5,300).
# Usage: bench/startup.sh [runs]   (runs under its own Xvfb when there is no display)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-9}"
build="${KORVID_BUILD_DIR:-$root/build}"

if [ -z "${BENCH_INNER:-}" ]; then
    bash "$root/scripts/build" --target KorvidInstaller BareWindow korvid_first_paint >/dev/null
    export BENCH_INNER=1
    if [ "$(id -u)" -eq 0 ]; then
        # The installer creates its default plug-in folder, /usr/local/lib/vst3, and may write below /opt; keep
        # both private.
        exec unshare -m --propagation private bash -c \
            'mount -t tmpfs none /opt && mount -t tmpfs none /usr/local/lib && exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$1"' "$0" "$runs"
    fi
    exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$runs"
fi

export HOME="$(mktemp -d)"
trap 'rm -rf "$HOME"' EXIT
installer="$build/KorvidInstaller_artefacts/Release/KORVID Installer"
bare="$build/bench/BareWindow_artefacts/Release/Bare Window"

# Prints milliseconds from start to first painted window of "$1" titled "$2".
time_one() { "$build/bench/korvid_first_paint" 303030 5 300 "$2" "$1"; }

median() { sort -n | awk '{a[NR]=$1} END{print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

time_one "$bare" "Bare Window" >/dev/null # warm the caches once
inst=() base=()
for i in $(seq "$runs"); do
    base+=("$(time_one "$bare" "Bare Window")")
    inst+=("$(time_one "$installer" "KORVID Installer")")
done
mi=$(printf '%s\n' "${inst[@]}" | median)
mb=$(printf '%s\n' "${base[@]}" | median)
echo "installer runs (ms): ${inst[*]}"
echo "bare window runs (ms): ${base[*]}"
echo "median installer ${mi} ms, bare window ${mb} ms, ratio $(awk -v a="$mi" -v b="$mb" 'BEGIN{printf "%.2f", a/b}')"
