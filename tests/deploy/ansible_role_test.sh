#!/usr/bin/env bash
# The Ansible role over three "machines" (ansible_connection=local, each with its own HOME and folders): the
# first run changes all three, the second changes none, korvid_max_device=false takes the device out, and
# korvid_state=absent removes the rest again.
# Usage: ansible_role_test.sh INSTALLER. Runs in a private mount namespace with its own /opt and /usr/local/lib.
set -euo pipefail
installer="$(realpath "$1")"
root="$(cd "$(dirname "$0")/../.." && pwd)"
if [ -z "${KORVID_PRIVATE_MOUNTS:-}" ] && [ "$(id -u)" -eq 0 ]; then
    export KORVID_PRIVATE_MOUNTS=1
    exec unshare -m --propagation private bash -c \
        'mount -t tmpfs none /opt && mount -t tmpfs none /usr/local/lib && exec bash "$0" "$@"' "$0" "$@"
fi
fail() { echo "FAIL: $*" >&2; exit 1; }
work="$(mktemp -d /tmp/korvid-ansible.XXXXXX)"
trap 'rm -rf "$work"' EXIT
export ANSIBLE_LOCAL_TEMP="$work/ansible-local" ANSIBLE_HOME="$work/ansible-home" ANSIBLE_NOCOLOR=1
unset DISPLAY

{
    echo "[korvid]"
    for h in one two three; do
        mkdir -p "$work/$h/home" "$work/$h/max"
        echo "$h ansible_connection=local ansible_python_interpreter=$(command -v python3)" \
             "korvid_vst3_folder=$work/$h/vst3 korvid_max_folder=$work/$h/max korvid_remote_installer=$work/$h/installer" \
             "korvid_environment='{\"HOME\": \"$work/$h/home\"}'"
    done
} >"$work/inventory"

play()
{
    ansible-playbook -i "$work/inventory" -f 3 "$root/deploy/ansible/site.yml" \
        -e "{\"korvid_installer\": \"$installer\"}" "$@" | tee "$work/last.log" | tail -n 30
}
recap() { grep -E "^$1 +:" "$work/last.log" | sed -E 's/.*changed=([0-9]+).*failed=([0-9]+).*/\1 \2/'; }

play
for h in one two three; do
    [ "$(recap $h)" = "2 0" ] || fail "first run on $h: changed/failed $(recap $h), expected the copy and the install"
    [ -f "$work/$h/max/=(Korvid)=.amxd" ] || fail "no device on $h"
    [ -d "$work/$h/vst3/Korvid.vst3" ] || fail "no bundle on $h"
done

play
for h in one two three; do
    [ "$(recap $h)" = "0 0" ] || fail "second run on $h: changed/failed $(recap $h), expected nothing changed"
done

# The device switched off: it leaves, the plug-in stays; a second such run changes nothing.
play -e korvid_max_device=false -e korvid_max_folder=
for h in one two three; do
    [ "$(recap $h)" = "1 0" ] || fail "device off on $h: changed/failed $(recap $h), expected the install"
    [ ! -e "$work/$h/max/=(Korvid)=.amxd" ] || fail "the device stayed on $h with korvid_max_device=false"
    [ -d "$work/$h/vst3/Korvid.vst3" ] || fail "no bundle on $h after the device was switched off"
done
play -e korvid_max_device=false -e korvid_max_folder=
for h in one two three; do
    [ "$(recap $h)" = "0 0" ] || fail "device off again on $h: changed/failed $(recap $h), expected nothing changed"
done

play -e korvid_state=absent
for h in one two three; do
    [ "$(recap $h)" = "1 0" ] || fail "absent on $h: changed/failed $(recap $h), expected the removal"
    [ ! -e "$work/$h/max/=(Korvid)=.amxd" ] || fail "the device stayed on $h"
    [ ! -e "$work/$h/vst3/Korvid.vst3" ] || fail "the bundle stayed on $h"
done
echo "ansible role: ok"
