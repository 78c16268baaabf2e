#!/usr/bin/env bash
# Installing plug-in bundles of 32, 128 and 512 MiB from memory-mapped files through the installer's
# engine, against raw zlib inflation of the same entries, with peak memory and cost per MiB.
# Usage: bench/scale.sh [runs] [sizes in MiB...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KORVID_BUILD_DIR:-$root/build}"
bash "$root/scripts/build" --target korvid_scale_bench >/dev/null

runs="${1:-3}"
shift || true
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(32 128 512)

work="$(mktemp -d /tmp/korvid-scale.XXXXXX)"
trap 'rm -rf "$work"' EXIT
archives=()
for size in "${sizes[@]}"; do
    python3 "$root/bench/make_scale_payload.py" "$size" "$work/${size}MiB.zip"
    archives+=("$work/${size}MiB.zip")
done
"$build/bench/korvid_scale_bench" --runs "$runs" "${archives[@]}"
