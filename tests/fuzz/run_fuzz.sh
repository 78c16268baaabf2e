#!/usr/bin/env bash
# Runs one fuzz target for a bounded time on a copy of its seed corpus, so that the tree stays as committed.
# Fails on any report (crash, sanitizer finding, leak, time-out); the input that caused it is shown in the log.
# Usage: run_fuzz.sh TARGET_BINARY CORPUS_DIR SECONDS
set -euo pipefail
binary="$1"
corpus="$2"
seconds="$3"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$work/artifacts"
cp -r "$corpus"/. "$work/corpus/"

status=0
ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1}" \
UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}" \
    "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/" "$work/corpus" || status=$?

for artifact in "$work"/artifacts/*; do
    [ -e "$artifact" ] || continue
    echo "input that caused the report ($(basename "$artifact")):"
    od -A d -t x1z "$artifact" | head -n 40
    status=${status:-1}
    [ "$status" -ne 0 ] || status=1
done

exit "$status"
