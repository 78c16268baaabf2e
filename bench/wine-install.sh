#!/usr/bin/env bash
# The Windows build's install against a durable copy written with the same Windows calls, under wine: builds
# korvid_wine_install_bench in build-windows/ and runs it in a wine prefix and a HOME of its own, so the installs
# go into the prefix's temporary folder and nothing of the user's is touched.
# Usage: bench/wine-install.sh [runs]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/lib.sh"
build="${KORVID_WINDOWS_BUILD_DIR:-$root/build-windows}"
cache="${KORVID_WINDOWS_CACHE:-/var/cache/korvid-windows}"
runs="${1:-11}"

KORVID_WINDOWS_CACHE="$cache" bash "$root/scripts/setup-windows" >/dev/null

(
    korvid_lock_builds
    korvid_configure_windows "$root" "$build" "$cache"
    nice -n 10 cmake --build "$build" -j2 --target korvid_wine_install_bench >/dev/null
)

run="$(mktemp -d /tmp/korvid-wine-bench.XXXXXX)"
export HOME="$run/home" WINEPREFIX="$run/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
mkdir -p "$HOME" "$WINEPREFIX"
quiet=""

cleanup() {
    [ -n "$quiet" ] && rm -f /tmp/korvid-quiet
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$run"
}
trap cleanup EXIT

wineserver -p
wineboot --init >/dev/null 2>&1

# While it measures, builds and test runs that start wait (and no build runs: it holds the build lock).
korvid_lock_builds
if ( set -o noclobber; : >/tmp/korvid-quiet ) 2>/dev/null; then
    quiet=1
fi
echo "wine $(wine --version), prefix on $(df -T "$run" | awk 'NR == 2 {print $2}')"
wine "$build/korvid_wine_install_bench.exe" "$runs"
