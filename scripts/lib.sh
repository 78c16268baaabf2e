# Sourced by the scripts of scripts/, bench/ and resources/plugin/: what each of them needs from the machine, said
# once.

# korvid_packages PACKAGE...: installs the Debian packages that are missing, as root or through sudo. Quiet when all
# are there; otherwise one line names what it installs.
korvid_packages() {
    local missing=() p
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    echo "Installing: ${missing[*]}" >&2
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get update -qq >/dev/null
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Another developer's timings: nothing starts while /tmp/korvid-quiet is there (bench/wine-install.sh makes it).
korvid_wait_until_quiet() {
    while [ -e /tmp/korvid-quiet ]; do sleep 5; done
}

# korvid_lock_builds: waits for quiet, then holds the machine's build lock on descriptor 9 until it is closed or the
# shell ends. One build at a time on this machine, across build trees too: it has two cores.
korvid_lock_builds() {
    korvid_wait_until_quiet
    exec 9>/tmp/korvid-build.lock
    flock 9
}

# korvid_configure_windows ROOT BUILD CACHE: configures BUILD for Windows with mingw-w64, once, against the SQLite
# amalgamation in CACHE (scripts/setup-windows makes it). Call it holding the build lock.
korvid_configure_windows() {
    [ -f "$2/CMakeCache.txt" ] && return 0
    nice -n 10 cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$1/cmake/mingw-w64-x86_64.cmake" \
        -DKORVID_SQLITE_AMALGAMATION="$3/sqlite" >/dev/null
}

# korvid_cache_folder DIR: makes DIR (below /var/cache, say) and gives it to the user who runs the script.
korvid_cache_folder() {
    [ -d "$1" ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        mkdir -p "$1"
    else
        sudo mkdir -p "$1"
        sudo chown "$(id -u):$(id -g)" "$1"
    fi
}
