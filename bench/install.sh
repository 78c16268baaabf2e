#!/usr/bin/env bash
# Installing the embedded payload into empty temp folders, against a durable copy (raw inflation plus
# writing and fsyncing the same bytes in the same layout), raw zlib inflation of the same
# entries, bsdtar and unzip of the same archives (plus a copy of the manual), and the installer's
# peak memory against an idle process.
# Usage: bench/install.sh [runs]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KORVID_BUILD_DIR:-$root/build}"
bash "$root/scripts/build" --target korvid_install_bench >/dev/null
exec "$build/bench/korvid_install_bench" "${1:-11}"
