# Shared helpers for driving the real installer under Xvfb. Source it, then call e2e_init "$@" first.
#
# e2e_init re-runs the calling script, if needed, inside a private mount namespace with an empty
# tmpfs over /opt (the common data folder, which HOME does not redirect) and over /usr/local/lib (where
# the system VST3 folder goes), and under its own Xvfb.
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

e2e_fail() { echo "[e2e] FAIL: $*" >&2; exit 1; }

e2e_init()
{
    if [ -z "${E2E_IN_NAMESPACE:-}" ] && [ "$(id -u)" -eq 0 ]; then
        export E2E_IN_NAMESPACE=1
        # A private, empty /opt, /usr/local/lib and /home: nothing reaches the machine's real folders,
        # and HOME has the same name in every run, so screenshots do not change from run to run.
        exec unshare -m --propagation private bash -c \
            'mount -t tmpfs -o size=64m,mode=755 none /opt && mount -t tmpfs -o size=64m,mode=755 none /usr/local/lib &&
             mount -t tmpfs -o size=64m,mode=755 none /home && exec bash "$0" "$@"' "$0" "$@"
    fi
    if [ -z "${DISPLAY:-}" ]; then
        # E2E_SCREEN: a wider screen for tests that show two windows side by side.
        exec xvfb-run -a -s "-screen 0 ${E2E_SCREEN:-1024x768x24}" bash "$0" "$@"
    fi
    if [ -n "${E2E_IN_NAMESPACE:-}" ]; then
        E2E_HOME=/home/korvid
        rm -rf "$E2E_HOME"
        mkdir -p "$E2E_HOME"
    else
        E2E_HOME="$(mktemp -d /tmp/korvid-e2e-home.XXXXXX)"
    fi
    chmod 755 "$E2E_HOME"
    export HOME="$E2E_HOME"
    E2E_DATA="$HOME/.config/Application Support/Tollbergworks/Korvid"
    # Where an install for all users (root's default, into the system folder) keeps its receipt: the machine's.
    E2E_MACHINE_DATA="/opt/Application Support/Tollbergworks/Korvid"
    E2E_MAX="$HOME/Music/Ableton/User Library/Presets/MIDI Effects/Max MIDI Effect"
    # The system VST3 folder, which root may write; an ordinary user's installer falls back to ~/.vst3.
    E2E_VST3=/usr/local/lib/vst3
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
    return 0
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

# Starts the installer; sets E2E_PID and E2E_WID to the new process and its window. Arguments, when
# given, are a command that starts it in turn (e2e_start e2e_as_user runs it as an ordinary user).
e2e_start()
{
    "$@" "$KORVID_APP" >"${E2E_HOME:-/tmp}/app-$$-${#E2E_PIDS[@]}.log" 2>&1 &
    E2E_PID=$!
    E2E_PIDS+=("$E2E_PID")
    e2e_wait_for '[ -n "$(e2e_window_of $E2E_PID)" ]' 20 || e2e_fail "no window for process $E2E_PID"
    E2E_WID="$(e2e_window_of "$E2E_PID")"
    # Clicks are for a painted window: under load the first paint can come well after the window maps. A window
    # that never shows the page's background (a box instead of the wizard) is the caller's to judge.
    e2e_wait_for 'e2e_painted' 5 || true
}

# Whether the current window (or window $1) shows the page's background at 5,300: it has been painted.
e2e_painted()
{
    local shot found=1
    shot="$(mktemp --suffix=.png)"
    if e2e_shot "$shot" "${1:-$E2E_WID}" 2>/dev/null && [ "$(e2e_pixel 5 300 "$shot")" = 303030 ]; then
        found=0
    fi
    rm -f "$shot"
    return $found
}

# Whether the current window (or window $1) shows the options page: Back is enabled there alone.
e2e_on_options_page()
{
    local shot found=1
    shot="$(mktemp --suffix=.png)"
    if e2e_shot "$shot" "${1:-$E2E_WID}" 2>/dev/null && [ "$(e2e_pixel 320 460 "$shot")" = A6A6A6 ]; then
        found=0
    fi
    rm -f "$shot"
    return $found
}

# Makes HOME an ordinary user's (nobody's) and fills E2E_AS_USER with the command prefix that runs a
# program as that user: e2e_start "${E2E_AS_USER[@]}". Xvfb's cookie file is root's, so the user gets a
# copy of it in HOME to reach the display.
E2E_USER=65534
e2e_user_setup()
{
    chown "$E2E_USER:$E2E_USER" "$HOME"
    E2E_AS_USER=(setpriv --reuid="$E2E_USER" --regid="$E2E_USER" --clear-groups)
    if [ -n "${XAUTHORITY:-}" ]; then
        install -o "$E2E_USER" -g "$E2E_USER" -m 600 "$XAUTHORITY" "$HOME/.Xauthority"
        E2E_AS_USER=(env "XAUTHORITY=$HOME/.Xauthority" "${E2E_AS_USER[@]}")
    fi
}

# Shows where each thread of a process waits: what a hung run needs to be understood from a CI log.
e2e_where()
{
    local task
    for task in /proc/"$1"/task/*; do
        echo "[e2e] thread ${task##*/} $(cut -d' ' -f2,3 "$task/stat" 2>/dev/null) in $(cat "$task/wchan" 2>/dev/null)" \
            "$(tr '\0' ' ' <"$task/syscall" 2>/dev/null | cut -d' ' -f1)" >&2
    done
    # A box or a second window in front of the wizard takes the clicks meant for it.
    local window
    for window in $(xdotool search --all --onlyvisible --pid "$1" 2>/dev/null); do
        echo "[e2e] window $window \"$(xdotool getwindowname "$window" 2>/dev/null)\" $(e2e_size "$window")" >&2
        import -window "$window" "${TMPDIR:-/tmp}/e2e-hung-$1-$window.png" 2>/dev/null &&
            echo "[e2e] its screenshot: ${TMPDIR:-/tmp}/e2e-hung-$1-$window.png" >&2
    done
    tail -n 20 "${E2E_HOME:-/tmp}"/app-$$-*.log 2>/dev/null | sed 's/^/[e2e] app: /' >&2 || true
    if command -v gdb >/dev/null; then
        gdb -p "$1" -batch -ex "thread apply all bt 12" 2>/dev/null | grep '^#\|^Thread' >&2 || true
    fi
}

e2e_alive() { kill -0 "${1:-$E2E_PID}" 2>/dev/null; }

# Waits up to $2 seconds (default 10) for process $1 to end; fails the test if it does not.
e2e_expect_exit()
{
    local pid="${1:-$E2E_PID}"
    e2e_wait_for "! kill -0 $pid 2>/dev/null" "${2:-10}" || { e2e_where "$pid"; e2e_fail "process $pid did not end"; }
}

# Clicks at $1 $2 of the current window (or of window $3) until the program ends: Finish, or Yes to "quit?". A
# window under load now and then loses a click; one more on a window that is already going does nothing.
e2e_click_to_exit()
{
    local attempt
    for attempt in 1 2 3; do
        [ "$attempt" = 1 ] || echo "[e2e] clicked again at $1 $2: the program did not end" >&2
        e2e_click "$1" "$2" "${3:-$E2E_WID}" 2>/dev/null || true
        e2e_wait_for "! kill -0 $E2E_PID 2>/dev/null" 10 && return 0
    done
    e2e_where "$E2E_PID"
    e2e_fail "process $E2E_PID did not end"
}

# Clicks at window coordinates of the current window (or of window $3).
e2e_click()
{
    xdotool mousemove --window "${3:-$E2E_WID}" "$1" "$2" click 1
    sleep 0.3
}

# Saves a screenshot of the current window (or of window $2) to $1.
# The window's rectangle cut from the screen: `import -window ID` can hang for good when the window goes away
# mid-shot, and a test would then wait for its time-out instead of saying what happened.
e2e_shot()
{
    local geometry
    geometry="$(xdotool getwindowgeometry --shell "${2:-$E2E_WID}" 2>/dev/null |
        awk -F= '/^X=/{x=$2} /^Y=/{y=$2} /^WIDTH/{w=$2} /^HEIGHT/{h=$2} END{if (w) print w "x" h "+" x "+" y}')"
    [ -n "$geometry" ] || return 1
    import -window root -crop "$geometry" +repage "$1"
}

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

# Asks a window to close, as a window manager's close button does, then wakes its event loop (tests/tools/xclose.c).
e2e_close()
{
    "$KORVID_XCLOSE" "${1:-$E2E_WID}"
    sleep 0.3
    "$KORVID_XCLOSE" --nudge "${1:-$E2E_WID}"
}

# Stops the current installer, first politely.
e2e_stop()
{
    e2e_close || true
    e2e_wait_for "! kill -0 $E2E_PID 2>/dev/null" 5 || kill "$E2E_PID" 2>/dev/null || true
}

# Prints the id of the visible window titled exactly $1 that belongs to the current process.
e2e_window_titled()
{
    xdotool search --all --onlyvisible --pid "$E2E_PID" --name "^$1\$" 2>/dev/null | grep -v "^$E2E_WID\$" | head -n 1
}

# Waits for a second window titled $1 of the current process (a message box or a dialog); prints its id.
e2e_wait_window()
{
    E2E_WANTED="$1"
    e2e_wait_for '[ -n "$(e2e_window_titled "$E2E_WANTED")" ]' 10 || e2e_fail "no window titled '$1'"
    sleep 0.3 # let it paint and take input
    e2e_window_titled "$1"
}

# Clicks at $1 $2 of the current window until a second window titled $3 appears; prints its id. A window under load
# now and then loses a click, most often its first. Only for a click whose window is modal: a click that was only
# late then lands on the window behind the box, which takes none.
e2e_click_for_window()
{
    local attempt
    E2E_WANTED="$3"
    for attempt in 1 2 3; do
        e2e_click "$1" "$2"
        e2e_wait_for '[ -n "$(e2e_window_titled "$E2E_WANTED")" ]' 10 && break
        echo "[e2e] clicked again at $1 $2: no window titled '$3' yet" >&2
    done
    e2e_wait_window "$3"
}

# The navigation buttons and the folder chooser, in window coordinates.
E2E_BACK="360 462"
E2E_NEXT="448 462"
E2E_CANCEL="552 462"
# The box of "Install the Max for Live device" on the options page.
E2E_INSTALL_MAX="348 263"
E2E_CHOOSER="549 285"

# Saves a screenshot for the README: metadata stripped, so unchanged pixels give an unchanged file.
e2e_doc_shot()
{
    local dir="$E2E_ROOT/docs/screenshots" tmp
    mkdir -p "$dir"
    tmp="$(mktemp --suffix=.png)"
    e2e_shot "$tmp"
    "$E2E_CONVERT" "$tmp" -strip -define png:exclude-chunks=date,time "$dir/$1"
    rm -f "$tmp"
}

# Runs a query on a database file with the sqlite3 tool.
e2e_sql() { sqlite3 -batch -noheader "$1" "$2"; }

e2e_expect_eq()
{
    [ "$1" = "$2" ] || e2e_fail "${3:-value}: got '$1', expected '$2'"
}

# Whether the image $1 holds at least one pixel of colour $2 (RRGGBB) inside the rectangle $3 (WxH+X+Y).
e2e_has_colour()
{
    # grep reads to the end: with -q it could stop early, and pipefail would count convert's SIGPIPE.
    "$E2E_CONVERT" "$1" -crop "$3" +repage -format %c histogram:info:- | grep -i "#$2" >/dev/null
}

# Clicks Install on the options page and waits until the finish page shows an outcome line.
e2e_install()
{
    e2e_click $E2E_NEXT
    e2e_wait_for 'e2e_outcome_shown' 60 || e2e_fail "the finish page did not appear"
}

e2e_outcome_shown()
{
    local shot
    shot="$(mktemp --suffix=.png)"
    e2e_shot "$shot" 2>/dev/null || true
    local found=1
    if e2e_has_colour "$shot" 52FF67 576x22+12+154 || e2e_has_colour "$shot" FF5252 576x22+12+154; then
        found=0
    fi
    rm -f "$shot"
    return $found
}

# Checks that a finished run left the whole product on disk, byte for byte as shipped.
e2e_expect_installed()
{
    local max="${1:-$E2E_MAX}" shipped
    shipped="$(mktemp -d)"
    unzip -q "$E2E_ROOT/resources/payload/linux/pluginBundle.zip" -d "$shipped/bundle"
    unzip -q "$E2E_ROOT/resources/embed/device.zip" -d "$shipped/device"
    diff -r "$shipped/bundle" "$E2E_VST3/Korvid.vst3" >/dev/null || e2e_fail "bundle differs from the archive"
    [ -x "$E2E_VST3/Korvid.vst3/Contents/x86_64-linux/Korvid.so" ] || e2e_fail "plug-in is not executable"
    cmp -s "$shipped/device/=(Korvid)=.amxd" "$max/=(Korvid)=.amxd" || e2e_fail "device differs or is missing in $max"
    cmp -s "$E2E_ROOT/resources/embed/userManual.pdf" "$E2E_DATA/help/Korvid_User_Manual_en.pdf" \
        || e2e_fail "manual differs"
    rm -rf "$shipped"
    e2e_expect_host_finds
}

# Checks that a host finds and loads what was installed: the test host scans the host's default VST3 folders (never
# one it is handed), as the owner of HOME when the bundle went into ~/.vst3, and otherwise, as root, as an ordinary
# user with a HOME of its own; it must find exactly one KORVID of this release and pass a block through it.
e2e_expect_host_finds()
{
    local host="$E2E_BUILD/tests/korvid_vst3_host" release home user out status=0
    release="$(sed -n 's/^project([A-Za-z_]* VERSION \([0-9.]*\).*/\1/p' "$E2E_ROOT/CMakeLists.txt")"
    local run=(env -u DISPLAY)
    case "$E2E_VST3" in
        "$HOME"/*) home="$HOME"; user="$(stat -c %u "$HOME")" ;;
        *) home="$(mktemp -d /tmp/korvid-e2e-host.XXXXXX)"; user=65534 ;;
    esac
    if [ "$(id -u)" -eq 0 ]; then
        [ "$home" = "$HOME" ] || chown "$user:$user" "$home"
        run=(setpriv --reuid="$user" --regid="$(stat -c %g "$home")" --clear-groups "${run[@]}")
    fi
    out="$("${run[@]}" HOME="$home" "$host" --release "$release")" || status=$?
    [ "$home" = "$HOME" ] || rm -rf "$home"
    [ "$status" -eq 0 ] || e2e_fail "the host did not find and load KORVID $release (exit $status): $out"
}

# Saves a screenshot for the README of the current window's rectangle cut from the whole screen, so
# that a message box over the window shows too.
e2e_doc_shot_screen()
{
    local dir="$E2E_ROOT/docs/screenshots" tmp geometry
    mkdir -p "$dir"
    tmp="$(mktemp --suffix=.png)"
    geometry="$(xdotool getwindowgeometry --shell "$E2E_WID" | awk -F= '/^X=/{x=$2} /^Y=/{y=$2} /^WIDTH/{w=$2} /^HEIGHT/{h=$2} END{print w "x" h "+" x "+" y}')"
    import -window root -crop "$geometry" +repage "$tmp"
    "$E2E_CONVERT" "$tmp" -strip -define png:exclude-chunks=date,time "$dir/$1"
    rm -f "$tmp"
}

# Gives the current window (or window $2) the keyboard and presses key $1.
e2e_key()
{
    xdotool windowfocus --sync "${2:-$E2E_WID}" 2>/dev/null || xdotool windowfocus "${2:-$E2E_WID}"
    xdotool key "$1"
    sleep 0.3
}

# Clicks x y in the box window $3, titled $4, until it is gone for good (at most five clicks). Under
# Xvfb without a window manager, a box that a nested modal loop shows sometimes lets its first click
# pass, or vanishes for a moment and comes back.
e2e_click_box()
{
    local i
    E2E_WANTED="$4"
    for i in 1 2 3 4 5; do
        e2e_click "$1" "$2" "$3" 2>/dev/null || true
        if e2e_wait_for '[ -z "$(e2e_window_titled "$E2E_WANTED")" ]' 2; then
            sleep 0.5
            [ -z "$(e2e_window_titled "$E2E_WANTED")" ] && return 0
        fi
    done
    e2e_fail "the box '$4' did not close"
}

# A CPU group that grants its processes QUOTA (per cent of one processor, default 2), which stretches an
# install to seconds. e2e_throttle PID puts a process in it; e2e_release_group (also run on exit) lets all go.
e2e_slow_group()
{
    E2E_GROUP=/sys/fs/cgroup/cpu/korvid-e2e-$$
    [ -w /sys/fs/cgroup/cpu ] || e2e_fail "this test needs the cpu cgroup (run as root)"
    mkdir "$E2E_GROUP"
    trap 'e2e_release_group; e2e_cleanup' EXIT
    echo 100000 >"$E2E_GROUP/cpu.cfs_period_us"
    echo "$((${1:-2} * 1000))" >"$E2E_GROUP/cpu.cfs_quota_us"
}

e2e_throttle() { echo "$1" >"$E2E_GROUP/cgroup.procs"; }

e2e_release_group()
{
    e2e_let_install_go
    [ -n "${E2E_GROUP:-}" ] && [ -d "$E2E_GROUP" ] || return 0
    while read -r pid; do echo "$pid" >/sys/fs/cgroup/cpu/cgroup.procs 2>/dev/null || true; done <"$E2E_GROUP/cgroup.procs"
    rmdir "$E2E_GROUP" 2>/dev/null || true
}

# The thread ids of process $1, one per line.
e2e_threads() { ls "/proc/$1/task" 2>/dev/null | sort; }

# Starts the installer with the device's folder in place, turns to the options page and presses Install on QUOTA
# per cent of one processor (default 2): the install then runs for seconds, for a test to act in its middle.
e2e_start_starved_install()
{
    mkdir -p "$E2E_MAX"
    e2e_slow_group "${1:-2}"
    e2e_start
    # Install is pressed on the options page alone, or the test would wait for an install that never began.
    e2e_to_options_page || { e2e_where "$E2E_PID"; e2e_fail "the options page did not appear"; }
    e2e_note_threads "$E2E_PID"
    e2e_throttle "$E2E_PID"
    xdotool mousemove --window "$E2E_WID" $E2E_NEXT click 1
}

# Turns the current window (or window $1) from the licence to the options page; fails when three clicks of Next did
# not. Under load a window now and then loses a click, most often its first. A click it only holds back is not
# repeated early: a second Next would press Install.
e2e_to_options_page()
{
    local wid="${1:-$E2E_WID}" attempt
    for attempt in 1 2 3; do
        [ "$attempt" = 1 ] || echo "[e2e] Next again on window $wid: the click did not turn the page" >&2
        e2e_click $E2E_NEXT "$wid"
        e2e_wait_for "e2e_on_options_page $wid" 20 && return 0
    done
    return 1
}

# Notes the threads processes $@ have now: those they start later are an install's, for e2e_hold_install.
e2e_note_threads() { E2E_KNOWN_THREADS="$(for pid; do e2e_threads "$pid"; done)"; }

# Holds the installs that pressing Install in windows $@ (default E2E_WID) starts, to be let on together or in
# steps: the threads each window's process starts after e2e_note_threads are caught as they appear and frozen, and
# the processes' window threads leave the starved group. A window then reads what it is sent at full speed while its
# install cannot move, so a test knows the order of the two. An install that ended before it could be caught counts
# as held. e2e_let_install_go (also run on exit: a frozen thread cannot even be killed) thaws them.
e2e_hold_install()
{
    local wid pid tid task waiting
    local -A known=() caught=() pids=() pressed=() looked=()
    [ $# -gt 0 ] || set -- "$E2E_WID"
    for wid; do pids[$wid]="$(xdotool getwindowpid "$wid")" pressed[$wid]=$SECONDS; done
    E2E_FROZEN=/sys/fs/cgroup/freezer/korvid-e2e-$$
    [ -w /sys/fs/cgroup/freezer ] || e2e_fail "this test needs the freezer cgroup (run as root)"
    mkdir "$E2E_FROZEN"
    # A thread that joins a frozen group freezes at once.
    echo FROZEN >"$E2E_FROZEN/freezer.state"
    for tid in $E2E_KNOWN_THREADS; do known[$tid]=1; done
    local start=$SECONDS
    while [ $((SECONDS - start)) -lt 60 ]; do
        waiting=0
        for wid; do
            pid="${pids[$wid]}"
            for task in /proc/"$pid"/task/*; do
                tid="${task##*/}"
                [ -n "${known[$tid]:-}" ] && continue
                echo "$tid" >"$E2E_FROZEN/tasks" 2>/dev/null && known[$tid]=1 caught[$pid]=1
            done
            [ -n "${caught[$pid]:-}" ] && continue
            # An install that ended at once, before it was caught (another held the lock), shows a box of its own.
            if [ "${looked[$wid]:-}" != $SECONDS ]; then
                looked[$wid]=$SECONDS
                [ -n "$(xdotool search --all --onlyvisible --pid "$pid" --name "$E2E_TITLE" 2>/dev/null | sed -n 2p)" ] \
                    && caught[$pid]=1 && continue
            fi
            waiting=1
            # A starved window now and then loses a press. Pressing Install again is safe: one that is already
            # installing ignores it.
            if [ $((SECONDS - pressed[$wid])) -ge 15 ]; then
                echo "[e2e] Install again in window $wid: its install did not start" >&2
                pressed[$wid]=$SECONDS
                xdotool mousemove --window "$wid" $E2E_NEXT click 1
            fi
        done
        [ "$waiting" = 0 ] && break
    done
    if [ "$waiting" = 1 ]; then
        for wid; do [ -n "${caught[${pids[$wid]}]:-}" ] || e2e_where "${pids[$wid]}"; done
        e2e_fail "an install did not start"
    fi
    e2e_wait_frozen
    for wid; do echo "${pids[$wid]}" >/sys/fs/cgroup/cpu/tasks; done
}

# Waits until every thread of the held install has stopped: the freezer stops them one by one.
e2e_wait_frozen()
{
    e2e_wait_for '[ "$(cat "$E2E_FROZEN/freezer.state")" = FROZEN ]' 30 || e2e_fail "the install's threads did not freeze"
}

# Lets a held install run for a moment ($1 seconds, default 0.1) and holds it again. Threads it starts meanwhile
# belong to the held group already.
e2e_step_install()
{
    echo THAWED >"$E2E_FROZEN/freezer.state"
    sleep "${1:-0.1}"
    echo FROZEN >"$E2E_FROZEN/freezer.state"
    e2e_wait_frozen
}

# Whether the held install still has a thread: once its last one ends, it is over.
e2e_install_held() { [ -n "$(cat "$E2E_FROZEN/tasks" 2>/dev/null)" ]; }

# Lets a held install on in steps until the progress bar shows a part done, in screenshot $1; fails when the install
# ended first. The window paints the bar's progress at its own pace, hence the pause after each step.
e2e_step_until_progress()
{
    while e2e_install_held; do
        e2e_step_install 0.1
        sleep 0.1
        e2e_shot "$1" && e2e_has_colour "$1" E28515 100x18+12+414 && return 0
    done
    return 1
}

e2e_let_install_go()
{
    [ -n "${E2E_FROZEN:-}" ] && [ -d "$E2E_FROZEN" ] || return 0
    echo THAWED >"$E2E_FROZEN/freezer.state"
    while read -r tid; do echo "$tid" >/sys/fs/cgroup/freezer/tasks 2>/dev/null || true; done <"$E2E_FROZEN/tasks"
    rmdir "$E2E_FROZEN" 2>/dev/null || true
}
