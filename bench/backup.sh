#!/usr/bin/env bash
# Backing up a 64 MiB product database (the installer's online backup, made durable) against cp of the
# same file and cp followed by a sync of the copy, side by side in one run, on the Release build.
# Usage: bench/backup.sh [runs] [folder]   (folder: where the files go, default /tmp)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KORVID_BUILD_DIR:-$root/build}"
bash "$root/scripts/build" --target korvid_backup_bench >/dev/null
exec "$build/bench/korvid_backup_bench" "${1:-7}" "${2:-/tmp}"
