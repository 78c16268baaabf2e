# Shared helpers for driving the real installer under Xvfb. Source it, then call e2e_init "$@" first.
#
# e2e_init re-runs the calling script, if needed, inside a private mount namespace with an empty
# tmpfs over /opt (the common data folder, which HOME does not redirect) and under its own Xvfb.
# Every test gets a fresh temporary HOME. Every process started here is ended on exit.

E2E_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
E2E_BUILD="${KORVID_BUILD_DIR:-$E2E_ROOT/build}"
: "${KORVID_APP:=$E2E_BUILD/KorvidInstaller_artefacts/Release/KORVID Installer}"
: "${KORVID_XCLOSE:=$E2E_BUILD/tests/korvid_xclose}"
export KORVID_APP KORVID_XCLOSE
E2E_CONVERT=/usr/bin/convert
E2E_PIDS=()
E2E_PID=""
E2E_WID=""
E2E_TITLE='^KORVID Installer$'

e2e_log() { echo "[e2e] $*" >&2; }
e2e_fail() { echo "[e2e] FAIL: $*" >&2; exit 1; }

e2e_init()
{
    if [ -z "${E2E_IN_NAMESPACE:-}" ] && [ "$(id -u)" -eq 0 ]; then
        export E2E_IN_NAMESPACE=1
        exec unshare -m --propagation private bash -c \
            'mount -t tmpfs -o size=64m,mode=755 none /opt && exec bash "$0" "$@"' "$0" "$@"
    fi
    if [ -z "${DISPLAY:-}" ]; then
        exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$@"
    fi
    E2E_HOME="$(mktemp -d /tmp/korvid-e2e-home.XXXXXX)"
    chmod 755 "$E2E_HOME"
    export HOME="$E2E_HOME"
    trap e2e_cleanup EXIT
    "$KORVID_XCLOSE" --hold &
    E2E_PIDS+=("$!")
    sleep 0.1
}

e2e_cleanup()
{
    local pid
    for pid in "${E2E_PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${E2E_PIDS[@]}"; do
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
        kill -9 "$pid" 2>/dev/null || true
    done
    [ -n "${E2E_HOME:-}" ] && rm -rf "$E2E_HOME"
    [ -n "${E2E_KEEP_HOME:-}" ] || true
}

# Waits until $1 succeeds, at most $2 seconds (default 10).
e2e_wait_for()
{
    local cond="$1" limit="${2:-10}" i
    for i in $(seq $((limit * 20))); do
        eval "$cond" && return 0
        sleep 0.05
    done
    return 1
}

# Finds the visible installer window of process $1; prints its id.
e2e_window_of()
{
    xdotool search --all --onlyvisible --pid "$1" --name "$E2E_TITLE" 2>/dev/null | head -n 1
}

# Starts the installer; sets E2E_PID and E2E_WID to the new process and its window.
e2e_start()
{
    "$KORVID_APP" >"${E2E_HOME:-/tmp}/app-$$-${#E2E_PIDS[@]}.log" 2>&1 &
    E2E_PID=$!
    E2E_PIDS+=("$E2E_PID")
    e2e_wait_for '[ -n "$(e2e_window_of $E2E_PID)" ]' 20 || e2e_fail "no window for process $E2E_PID"
    E2E_WID="$(e2e_window_of "$E2E_PID")"
    sleep 0.3 # let the first paint land
}

e2e_alive() { kill -0 "${1:-$E2E_PID}" 2>/dev/null; }

# Waits up to $2 seconds (default 10) for process $1 to end; fails the test if it does not.
e2e_expect_exit()
{
    local pid="${1:-$E2E_PID}"
    e2e_wait_for "! kill -0 $pid 2>/dev/null" "${2:-10}" || e2e_fail "process $pid did not end"
}

# Clicks at window coordinates of the current window (or of window $3).
e2e_click()
{
    xdotool mousemove --window "${3:-$E2E_WID}" "$1" "$2" click 1
    sleep 0.3
}

# Saves a screenshot of the current window (or of window $2) to $1.
e2e_shot() { import -window "${2:-$E2E_WID}" "$1"; }

# Prints the colour at x y of the image $3 as RRGGBB (upper case).
e2e_pixel()
{
    "$E2E_CONVERT" "$3" -format "%[hex:p{$1,$2}]" info: | cut -c1-6 | tr 'a-f' 'A-F'
}

e2e_expect_pixel()
{
    local got
    got="$(e2e_pixel "$1" "$2" "$3")"
    [ "$got" = "$4" ] || e2e_fail "pixel $1,$2 of $3 is $got, expected $4${5:+ ($5)}"
}

# Width and height of a window, "W H".
e2e_size()
{
    xdotool getwindowgeometry --shell "${1:-$E2E_WID}" | awk -F= '/^WIDTH/{w=$2} /^HEIGHT/{h=$2} END{print w, h}'
}

# Asks a window to close, as a window manager's close button does.
e2e_close() { "$KORVID_XCLOSE" "${1:-$E2E_WID}"; sleep 0.3; }

# Stops the current installer, first politely.
e2e_stop()
{
    e2e_close || true
    e2e_wait_for "! kill -0 $E2E_PID 2>/dev/null" 5 || kill "$E2E_PID" 2>/dev/null || true
}
