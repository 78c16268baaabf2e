#!/usr/bin/env bash
# The real window run as root for an ordinary user's home (HOME kept, as sudo often does): a link the user
# planted where the Max folder goes is refused and root's folder stays as it was; without one, the install
# succeeds and nothing in the home belongs to root.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
shot="$(mktemp --suffix=.png)"
as_user() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
chown 65534:65534 "$HOME"

# Root's own folder, with a former device of root's, and the user's link to it where the Max folder goes.
secret="$(mktemp -d /tmp/korvid-root-only.XXXXXX)"
chmod 700 "$secret"
echo "root's device" >"$secret/-=(KORVID)=-.amxd"
before="$(cd "$secret" && ls -lA --time-style=+ && sha256sum -- *)"
as_user mkdir -p "$(dirname "$E2E_MAX")"
as_user ln -s "$secret" "$E2E_MAX"

e2e_start
e2e_click $E2E_NEXT
e2e_install
e2e_shot "$shot"
e2e_has_colour "$shot" FF5252 576x22+12+154 || e2e_fail "no failure line for the planted link"
e2e_stop
e2e_expect_eq "$(cd "$secret" && ls -lA --time-style=+ && sha256sum -- *)" "$before" "root's folder"
# (The test's own record of the program's output, app-*.log, is root's by design.)
rooted() { find "$HOME" -user root ! -name 'app-*.log'; }
[ -z "$(rooted)" ] || e2e_fail "root's files in the home: $(rooted)"

# Without the link, the install succeeds, and everything it made in the home is the user's.
as_user rm "$E2E_MAX"
as_user mkdir -p "$E2E_MAX"
e2e_start
e2e_click $E2E_NEXT
e2e_install
e2e_shot "$shot"
e2e_has_colour "$shot" 52FF67 576x22+12+154 || e2e_fail "no success line"
e2e_stop
e2e_expect_installed
[ -z "$(rooted)" ] || e2e_fail "root's files in the home: $(rooted)"
[ "$(stat -c %u "$E2E_DATA/data/korvid.db")" = 65534 ] || e2e_fail "the database is not the user's"
rm -rf "$secret" "$shot"
echo "wizard planted home: ok"
