#!/usr/bin/env python3
"""An installation cut off at every point where it could be, then started again: one release afterwards,
the database commit kept, no backup lost, nothing hidden left behind.

Usage:
  cut_install_test.py powercut INSTALL_ONCE POWERCUT   a power cut after each point where the durable state
                                                       changes (the tree korvid_powercut rebuilds)
  cut_install_test.py kill INSTALL_ONCE                a kill -9 at each rename of the install (strace)
  cut_install_test.py apart INSTALL_ONCE               two installs at once into separate folders and homes

Runs as root in a private mount namespace with its own /opt and /usr/local/lib, so nothing of the machine's is
touched."""
import glob
import json
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import private_mounts  # noqa: E402
from checks import fail  # noqa: E402
import checks  # noqa: E402

MODE, INSTALL_ONCE = sys.argv[1], os.path.abspath(sys.argv[2])
POWERCUT = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else None
MAX_REL = "home/Music/Ableton/User Library/Presets/MIDI Effects/Max MIDI Effect"
DATA_REL = "home/.config/Application Support/Tollbergworks/Korvid"
# Every file an install puts down, as the payload's manifest lists them.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources", "payload", "linux",
                       "manifest.json"), "rb") as manifest:
    SHIPPED_FILES = len(json.loads(manifest.read())["files"])
OLD_VST3, OLD_MAX = "/old/vst3", "/old/max"
# The test host (tests/tools/korvid_vst3_host), when given: after each kill or power cut a host must find exactly one
# loadable KORVID, the earlier or the new one (none, when there was none before and the new one does not stand).
HOST = os.environ.get("KORVID_VST3_HOST")

def env_for(base):
    env = dict(os.environ, HOME=os.path.join(base, "home"))
    env.pop("DISPLAY", None)
    return env


def install(base, *extra, prefix=()):
    args = list(prefix) + [INSTALL_ONCE, "--vst3", os.path.join(base, "vst3"), "--max", os.path.join(base, MAX_REL)]
    return subprocess.run(args + list(extra), env=env_for(base), capture_output=True, text=True, timeout=300)


def recover(base):
    return subprocess.run([INSTALL_ONCE, "--recover-only"], env=env_for(base), capture_output=True, text=True,
                          timeout=120)


def item_paths(base):
    return {
        "device": os.path.join(base, MAX_REL, "=(Korvid)=.amxd"),
        "bundle": os.path.join(base, "vst3", "Korvid.vst3"),
        "manual": os.path.join(base, DATA_REL, "help", "Korvid_User_Manual_en.pdf"),
    }


def snapshot(path):
    """The bytes of a file, or of every file below a folder; None when nothing is there."""
    if not os.path.lexists(path):
        return None
    if os.path.isfile(path):
        with open(path, "rb") as f:
            return f.read()
    found = {}
    for folder, _, files in os.walk(path):
        for name in files:
            full = os.path.join(folder, name)
            with open(full, "rb") as f:
                found[os.path.relpath(full, path)] = f.read()
    return found


def release(base):
    return {name: snapshot(path) for name, path in item_paths(base).items()}


def rows(db):
    # Read-write, as the product opens it: a hot journal a kill left is rolled back first.
    con = sqlite3.connect(db)
    try:
        if con.execute("pragma integrity_check").fetchone()[0] != "ok":
            return "corrupt"
        try:
            found = dict(con.execute("select Name, Value from Settings where Name like 'install_path_%'").fetchall())
        except sqlite3.OperationalError:
            return (None, None)  # a new database cut off before its tables
        return (found.get("install_path_plugin"), found.get("install_path_max"))
    finally:
        con.close()


def whole(db):
    try:
        con = sqlite3.connect("file:%s?mode=ro" % db, uri=True)
        ok = con.execute("pragma integrity_check").fetchone()[0] == "ok"
        con.close()
        return ok
    except sqlite3.Error:
        return False


def older_release(base):
    """Turns what an install left into an older release with the old folders recorded."""
    items = item_paths(base)
    with open(items["device"], "ab") as f:
        f.write(b"older")
    with open(items["manual"], "ab") as f:
        f.write(b"older")
    # Other bytes, the same description: white space after the bundle's moduleinfo.json.
    with open(os.path.join(items["bundle"], "Contents", "Resources", "moduleinfo.json"), "ab") as f:
        f.write(b"\n \n")
    with open(os.path.join(items["bundle"], "Contents", "Older.txt"), "wb") as f:
        f.write(b"older")
    # A release from before receipts: the one the install left describes the new bytes.
    os.remove(os.path.join(base, DATA_REL, "receipt.json"))
    con = sqlite3.connect(os.path.join(base, DATA_REL, "data", "korvid.db"))
    con.execute("update Settings set Value = ? where Name = 'install_path_plugin'", (OLD_VST3,))
    con.execute("update Settings set Value = ? where Name = 'install_path_max'", (OLD_MAX,))
    con.commit()
    con.close()


def prepare(base, upgrade):
    os.makedirs(os.path.join(base, MAX_REL))
    os.makedirs(os.path.join(base, "vst3"))
    if upgrade:
        done = install(base)
        assert done.returncode == 0, done.stdout + done.stderr
        older_release(base)


def check(base, label, old, new, last, upgrade):
    """What a start after the cut must find."""
    mine = (os.path.join(base, "vst3"), os.path.join(base, MAX_REL))
    now = release(base)
    if now != old and now != new:
        mixed = {name: ("old" if now[name] == old[name] else "new" if now[name] == new[name] else "other")
                 for name in now}
        fail("%s: the items are of more than one release: %s" % (label, mixed))
    if last and now != new:
        fail("%s: after success the new release must stand" % label)
    for folder in (os.path.join(base, "vst3"), os.path.join(base, MAX_REL), os.path.join(base, DATA_REL, "help")):
        hidden = [n for n in (os.listdir(folder) if os.path.isdir(folder) else []) if ".korvid-" in n]
        if hidden:
            fail("%s: hidden leftovers in %s: %s" % (label, folder, hidden))
    data = os.path.join(base, DATA_REL)
    if os.path.exists(os.path.join(data, "install-pending.json")):
        fail("%s: the install record outlived the start" % label)
    # The receipt is whole or absent, never names a release before it stands, and is there after success.
    receipt = os.path.join(data, "receipt.json")
    if os.path.exists(receipt):
        try:
            with open(receipt, "rb") as f:
                listed = json.loads(f.read().decode("utf-8"))["files"]
        except (ValueError, KeyError) as e:
            fail("%s: the receipt is not whole: %s" % (label, e))
            listed = None
        if listed is not None and len(listed) != SHIPPED_FILES:
            fail("%s: the receipt lists %d files" % (label, len(listed)))
        if now != new:
            fail("%s: a receipt stands before the new release does" % label)
    elif last:
        fail("%s: no receipt after success" % label)
    db = os.path.join(data, "data", "korvid.db")
    if os.path.exists(db):
        found = rows(db)
        allowed = [mine] + ([(OLD_VST3, OLD_MAX)] if upgrade else [(None, None)])
        if found not in allowed:
            fail("%s: database rows %s" % (label, found))
        if last and found != mine:
            fail("%s: after success the new rows must be kept, found %s" % (label, found))
    elif upgrade or last:
        fail("%s: the product database is gone" % label)
    backups = sorted(glob.glob(os.path.join(data, "data", "backup", "*.bak")))
    for backup in backups:
        if not whole(backup):
            fail("%s: backup %s is not whole" % (label, os.path.basename(backup)))
    value = os.path.join(data, "data", "last_backup_no.val")
    if os.path.exists(value):
        with open(value, "rb") as f:
            text = f.read().decode(errors="replace").strip()
        number = "".join(c for c in text if c.isdigit())
        named = os.path.join(data, "data", "backup", "Korvid_%s.bak" % number)
        if number and number != "0" and not os.path.exists(named) and last:
            fail("%s: the value file names backup %s, which is missing" % (label, number))
    if last and not backups and upgrade:
        fail("%s: no backup after success" % label)


def scenario_powercut(root, upgrade):
    name = "upgrade" if upgrade else "fresh"
    backing, mnt, journal = (os.path.join(root, name, x) for x in ("backing", "mnt", "journal"))
    os.makedirs(mnt)
    # The items' paths are fixed by where the installer ran, so the backing tree is prepared at the mount's
    # path and moved underneath it.
    prepare(mnt, upgrade)
    os.rename(mnt, backing)
    os.makedirs(mnt)
    old = release(backing)
    subprocess.run([POWERCUT, "mount", backing, mnt, journal], check=True)
    try:
        done = install(mnt)
    finally:
        subprocess.run(["fusermount3", "-u", mnt], check=True)
    if done.returncode != 0:
        fail("%s: the install under the simulator failed: %s" % (name, done.stdout + done.stderr))
        return 0
    new = release(backing)
    points = int(subprocess.run([POWERCUT, "points", journal], check=True, capture_output=True,
                                text=True).stdout.split()[0])
    for k in range(points + 1):
        shutil.rmtree(mnt)
        subprocess.run([POWERCUT, "rebuild", journal, str(k), mnt], check=True)
        started = recover(mnt)
        if started.returncode != 0:
            fail("%s point %d: the start failed: %s" % (name, k, started.stdout + started.stderr))
        label = "%s point %d/%d" % (name, k, points)
        check(mnt, label, old, new, k == points, upgrade)
        host_check(mnt, label)
    print("%s: %d cut points checked" % (name, points + 1), flush=True)
    return points + 1


def scenario_kill(root, upgrade):
    name = "upgrade" if upgrade else "fresh"
    base = os.path.join(root, name, "reference")
    os.makedirs(base)
    prepare(base, upgrade)
    old = release(base)
    reference = install(base)
    assert reference.returncode == 0, reference.stdout
    new = release(base)
    # Every rename of the run, one by one (the record's and the swaps among them), and the first removals
    # (the old items', the record's and the database journal's).
    for syscall, most in (("rename", 99), ("renameat2", 99), ("unlink", 6), ("unlinkat", 6)):
        n = 1
        while n <= most:
            base = os.path.join(root, name, "%s%d" % (syscall, n))
            os.makedirs(base)
            prepare(base, upgrade)
            killed = install(base, prefix=["strace", "-f", "-o", "/dev/null", "-e",
                                           "inject=%s:signal=KILL:when=%d" % (syscall, n)])
            if killed.returncode == 0:
                break
            started = recover(base)
            label = "%s kill at %s %d" % (name, syscall, n)
            if started.returncode != 0:
                fail("%s: the start failed: %s" % (label, started.stdout + started.stderr))
            # Snapshots hold relative paths and bytes, so trees in other folders compare.
            check(base, label, old, new, False, upgrade)
            host_check(base, label)
            shutil.rmtree(base)
            n += 1
        print("%s: killed at each of %d calls of %s" % (name, n - 1, syscall), flush=True)


def host_check(base, label):
    """The host scans its default folders, its ~/.vst3 leading to the folder installed into, and loads what it
    finds there."""
    if not HOST:
        return
    home = base + "-host"
    os.makedirs(home)
    os.symlink(os.path.join(base, "vst3"), os.path.join(home, ".vst3"))
    done = subprocess.run([HOST], env={"HOME": home, "PATH": os.environ.get("PATH", "/usr/bin:/bin")},
                          capture_output=True, text=True, timeout=120)
    shutil.rmtree(home)
    expected = 1 if release(base)["bundle"] is None else 0
    if done.returncode != expected:
        fail("%s: the host exited %d, expected %d: %s %s" % (label, done.returncode, expected, done.stdout,
                                                            done.stderr[-1000:]))


def scenario_apart(root):
    """Installs that share nothing take separate locks: both run at once and both install."""
    bases = [os.path.join(root, "apart%d" % i) for i in (1, 2)]
    for base in bases:
        prepare(base, False)
    args = lambda base: [INSTALL_ONCE, "--vst3", os.path.join(base, "vst3"), "--max", os.path.join(base, MAX_REL)]
    runs = [subprocess.Popen(args(base), env=env_for(base), stdout=subprocess.PIPE, text=True) for base in bases]
    for base, run in zip(bases, runs):
        out, _ = run.communicate(timeout=300)
        if run.returncode != 0:
            fail("install into %s: exit %d, %s" % (base, run.returncode, out))
        elif any(snapshot(p) is None for p in item_paths(base).values()):
            fail("install into %s left an item out" % base)


def main():
    private_mounts.enter()
    root = tempfile.mkdtemp(prefix="korvid-cut-")
    try:
        for upgrade in ((True, False) if MODE != "apart" else ()):
            if MODE == "powercut":
                scenario_powercut(root, upgrade)
            else:
                scenario_kill(root, upgrade)
        if MODE == "apart":
            scenario_apart(root)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    checks.verdict()


main()
