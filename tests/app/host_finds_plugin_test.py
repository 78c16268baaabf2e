#!/usr/bin/env python3
"""A host finds KORVID where the command line installed it, and loads it: the test host (tests/tools/
korvid_vst3_host.cpp, JUCE's VST3 hosting) scans the host's default VST3 folders and must find exactly one KORVID by
Tollbergworks of the installed release, create it and pass one block of audio and MIDI through it; after an
uninstall it must find none.

- root installs into the system folder (/usr/local/lib/vst3); the host then runs as an ordinary user (nobody) with a
  HOME of its own;
- an ordinary user installs into ~/.vst3; the host runs as that user with that HOME;
each under the umasks 077, 000 and 022.

Usage: host_finds_plugin_test.py PROGRAM HOST RELEASE. Runs as root in a private mount namespace with its own /opt,
/usr/local/lib and /usr/lib/vst3, so that the host and the installer see the same, scratch, system folders."""
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import private_mounts  # noqa: E402
from checks import fail  # noqa: E402
import checks  # noqa: E402

PROGRAM = os.path.abspath(sys.argv[1])
HOST = os.path.abspath(sys.argv[2])
RELEASE = sys.argv[3]
USER, GROUP = 65534, 65534
SYSTEM_VST3 = "/usr/local/lib/vst3"


def run(command, home, as_user, mask="022"):
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "LANG": "C.UTF-8"}
    prefix = ["sh", "-c", 'umask %s && exec "$@"' % mask, "sh"]
    if as_user:
        prefix = ["setpriv", "--reuid=%d" % USER, "--regid=%d" % GROUP, "--clear-groups"] + prefix
    return subprocess.run(prefix + command, env=env, capture_output=True, timeout=300)


def one_json(done, label):
    try:
        return json.loads(done.stdout.decode("utf-8"))
    except ValueError:
        fail("%s: stdout is not one JSON object: %r %r" % (label, done.stdout, done.stderr[-2000:]))
        return None


def make_home(root, name, owner):
    home = os.path.join(root, name)
    os.makedirs(home)
    os.chown(home, owner, owner)
    return home


def host_finds(label, home, as_user, folder):
    """The host, run with home and rights given, finds the one installed KORVID in folder and passes a block."""
    done = run([HOST, "--release", RELEASE], home, as_user)
    report = one_json(done, label)
    if report is None:
        return
    plugins = report.get("plugins") or [{}]
    expected = {"exit": 0, "found": 1, "loaded": True, "audioPassedThrough": True, "midiPassedThrough": True,
                "vendor": "Tollbergworks", "version": RELEASE, "name": "Korvid",
                "file": os.path.join(folder, "Korvid.vst3")}
    got = {key: report.get(key) for key in ("exit", "found", "loaded", "audioPassedThrough", "midiPassedThrough")}
    got.update({key: plugins[0].get(key) for key in ("vendor", "version", "name", "file")})
    if done.returncode != 0 or got != expected:
        fail("%s: the host exited %d and found %r, expected %r (stderr %r)"
             % (label, done.returncode, got, expected, done.stderr[-2000:]))


def host_finds_none(label, home, as_user):
    done = run([HOST], home, as_user)
    report = one_json(done, label)
    if report is not None and (done.returncode != 1 or report.get("found") != 0):
        fail("%s: after the uninstall the host exited %d and found %r" % (label, done.returncode, report))


def install_then_host(root, as_user, mask):
    label = "%s, umask %s" % ("a user into ~/.vst3" if as_user else "root into the system folder", mask)
    shutil.rmtree(SYSTEM_VST3, ignore_errors=True)
    installer_home = make_home(root, "installer-%s-%s" % (as_user, mask), USER if as_user else 0)
    done = run([PROGRAM, "install", "--accept-licence", "--no-max-device", "--json"], installer_home, as_user, mask)
    out = one_json(done, label + " install")
    if done.returncode != 0 or out is None:
        fail("%s: install exit %d: %r" % (label, done.returncode, done.stderr[-2000:]))
        return
    folder = os.path.join(installer_home, ".vst3") if as_user else SYSTEM_VST3
    if out["folders"]["vst3"] != folder:
        fail("%s: installed into %s, not %s" % (label, out["folders"]["vst3"], folder))
        return

    # Root's install is found by an ordinary user in a home of their own; a user's by that user.
    host_home = installer_home if as_user else make_home(root, "host-%s" % mask, USER)
    host_finds(label, host_home, True, folder)

    done = run([PROGRAM, "uninstall", "--yes", "--json"], installer_home, as_user, mask)
    if done.returncode != 0:
        fail("%s: uninstall exit %d: %r" % (label, done.returncode, done.stderr[-2000:]))
    host_finds_none(label + ", uninstalled", host_home, True)


def main():
    private_mounts.enter()
    # The hosts' third default folder, when the machine has one, is empty here too; and, as on a real machine, only
    # root may make the system plug-in folder (a fresh tmpfs lets everyone).
    if os.path.isdir("/usr/lib/vst3"):
        subprocess.run(["mount", "-t", "tmpfs", "-o", "mode=0755", "none", "/usr/lib/vst3"], check=True)
    os.chmod(os.path.dirname(SYSTEM_VST3), 0o755)

    root = tempfile.mkdtemp(prefix="korvid-host-")
    os.chmod(root, 0o755)
    try:
        # Nothing installed: nothing found.
        host_finds_none("nothing installed", make_home(root, "empty", USER), True)
        for as_user in (False, True):
            for mask in ("077", "000", "022"):
                install_then_host(root, as_user, mask)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    checks.verdict()


main()
