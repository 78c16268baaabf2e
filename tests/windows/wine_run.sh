#!/usr/bin/env bash
# Runs one of the build's Windows programs under wine: CTest's emulator for the Windows build. It runs only inside a
# wine prefix made for the run (scripts/test-windows makes one with a temporary HOME): a prefix's Documents, Music and
# Desktop are links into HOME, and the default prefix is the user's own ~/.wine.
set -eu

if [ -z "${WINEPREFIX:-}" ] || [ "$WINEPREFIX" = "${HOME:-}/.wine" ] || [ ! -d "$WINEPREFIX" ]; then
    echo "wine_run.sh: no wine prefix of this run's own (WINEPREFIX); run the tests through scripts/test-windows" >&2
    exit 2
fi

export WINEDEBUG=-all
exec wine "$@"
