# Sourced by the wine tests that need a prefix of their own: wine_prefix_up NAME makes a temporary folder ($run) with
# a HOME and a prefix in it (a prefix's Documents and Music are links into HOME), starts a wineserver, and keeps the
# prefix's desktop and services up between the program's runs, as a logged-in session does: once the last process
# ends wine stops them, and restarting them for the next run (which loads user32) waits 10 s for RpcSs now and then.
# Everything goes when the script exits.

wine_prefix_up() {
    run="$(mktemp -d "/tmp/korvid-wine-$1.XXXXXX")"
    export HOME="$run/home" WINEPREFIX="$run/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
    mkdir -p "$HOME" "$WINEPREFIX"
    wine_keeper=""
    trap wine_prefix_down EXIT

    wineserver -p
    wineboot --init >/dev/null 2>&1
    # A process that waits on a pipe until the end.
    mkfifo "$run/keep"
    exec 8<>"$run/keep"
    wine cmd /c pause <&8 >/dev/null 2>&1 &
    wine_keeper=$!
}

wine_prefix_down() {
    if [ -n "${wine_keeper:-}" ]; then kill "$wine_keeper" 2>/dev/null || true; fi
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$run"
}
