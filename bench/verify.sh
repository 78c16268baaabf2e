#!/usr/bin/env bash
# Verifying the installed release (SHA-256 of every file the receipt lists, the bundle searched for extra files)
# against the same bytes hashed in memory on one core, and against sha256sum of the same files, side by side,
# median of N runs with the page cache warm. The goal is at most 1.25 times the one core's time; an unchanged
# install costs about one verify.
# Usage: bench/verify.sh [runs]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KORVID_BUILD_DIR:-$root/build}"
bash "$root/scripts/build" --target korvid_verify_bench >/dev/null
exec "$build/bench/korvid_verify_bench" "${1:-21}"
