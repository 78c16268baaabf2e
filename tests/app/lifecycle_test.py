#!/usr/bin/env python3
"""The lifecycle through the real program against what a hostile or unlucky home holds: a receipt or a record
edited to lead root elsewhere, homes whose names are not UTF-8, items nested in each other, an unfinished database
step, kills between the last swap and the receipt and inside an uninstall, unreadable receipts, odd paths and
scratch files a kill left, and the umask.

Usage: lifecycle_test.py PROGRAM [SCENARIO...]. Runs as root in a private mount namespace with its own /opt and /usr/local/lib,
so that the system plug-in folder is a scratch one and small file systems can be mounted."""
import hashlib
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
import product_data  # noqa: E402
from product_data import settings  # noqa: E402

PROGRAM = os.path.abspath(sys.argv[1])
USER, GROUP = 65534, 65534
SYSTEM_VST3 = "/usr/local/lib/vst3"
DATA_REL = ".config/Application Support/Tollbergworks/Korvid"
MAX_REL = "Music/Ableton/User Library/Presets/MIDI Effects/Max MIDI Effect"
ITEMS = ("Korvid.vst3", "=(Korvid)=.amxd", "Korvid_User_Manual_en.pdf")


def run(home, *args, prefix=(), as_user=False, cwd=None):
    env = dict(os.environ, HOME=home)
    env.pop("DISPLAY", None)
    if as_user:
        prefix = ["setpriv", "--reuid=%d" % USER, "--regid=%d" % GROUP, "--clear-groups"] + list(prefix)
    return subprocess.run(list(prefix) + [PROGRAM] + list(args), env=env, capture_output=True, timeout=300, cwd=cwd)


def result(done):
    """The one JSON object of a --json run, parsed strictly; None (and a failure) when it is not one."""
    try:
        return json.loads(done.stdout.decode("utf-8"))
    except ValueError:
        fail("stdout is not one JSON object: %r %r" % (done.stdout, done.stderr))
        return None


def digest(path):
    """What stands at path, links and modes included: equal digests mean nothing changed there."""
    if not os.path.lexists(path):
        return None
    st = os.lstat(path)
    if os.path.islink(path):
        return ("link", os.readlink(path))
    if os.path.isdir(path):
        return (st.st_mode, st.st_uid, {n: digest(os.path.join(path, n)) for n in sorted(os.listdir(path))})
    with open(path, "rb") as f:
        return (st.st_mode, st.st_uid, hashlib.sha256(f.read()).hexdigest())


def hidden_leftovers(*folders):
    found = []
    for folder in folders:
        if os.path.isdir(folder):
            found += [os.path.join(folder, n) for n in os.listdir(folder)
                      if ".korvid-" in n or n.startswith(".receipt.json-") or n.startswith(".install-pending.json-")]
    return found


def log_lines(data):
    try:
        with open(os.path.join(data, "log", "korvid.log"), "rb") as f:
            return f.read().decode("utf-8").splitlines()
    except OSError:
        return []


def make_home(root, name, owner=0):
    home = os.path.join(root, name)
    os.makedirs(os.path.join(home, MAX_REL))
    if owner:
        subprocess.run(["chown", "-R", "%d:%d" % (owner, owner), home], check=True)
    return home


def hostile_receipt(root):
    """Root runs for a user's home whose receipt the user edited to name root's own folders: nothing outside the
    home changes, and each command says which folder it refused."""
    home = make_home(root, "hostile", USER)
    # The user's own install: its receipt is in the home, the user's to edit.
    done = run(home, "install", "--accept-licence", "--current-user", "--json")
    if done.returncode != 0:
        fail("hostile: the first install failed: %r" % done.stderr)
        return
    secret = os.path.join(root, "root-only")
    targets = {"vst3": os.path.join(secret, "etc"), "max": os.path.join(secret, "root"),
               "data": os.path.join(secret, "var")}
    for key, folder in targets.items():
        os.makedirs(os.path.join(folder, "help"))
    os.makedirs(os.path.join(targets["vst3"], "Korvid.vst3", "Contents"))
    for path in (os.path.join(targets["vst3"], "Korvid.vst3", "Contents", "keep"),
                 os.path.join(targets["max"], "=(Korvid)=.amxd"),
                 os.path.join(targets["data"], "help", "Korvid_User_Manual_en.pdf")):
        with open(path, "wb") as f:
            f.write(b"root's own")
    os.chmod(secret, 0o700)
    receipt_path = os.path.join(home, DATA_REL, "receipt.json")
    with open(receipt_path, "rb") as f:
        receipt = json.loads(f.read())
    receipt["folders"] = dict(targets)
    with open(receipt_path, "w") as f:
        json.dump(receipt, f)
    os.chown(receipt_path, USER, GROUP)
    # A record of the user's too, naming root's bundle as a new item that has to leave again.
    record = {"items": [{"target": os.path.join(targets["vst3"], "Korvid.vst3"),
                         "staged": os.path.join(targets["vst3"], ".Korvid.vst3.korvid-1-1-1.new"),
                         "aside": os.path.join(targets["vst3"], ".Korvid.vst3.korvid-1-1-1.old"),
                         "hadOld": False, "fingerprint": "0-0"}], "removeWhenDone": []}
    before = digest(secret), digest(SYSTEM_VST3)
    for command in (["verify", "--json"], ["repair", "--accept-licence", "--json"], ["uninstall", "--yes", "--json"],
                    ["install", "--accept-licence", "--current-user", "--json"]):
        record_path = os.path.join(home, DATA_REL, "install-pending.json")
        with open(record_path, "w") as f:
            json.dump(record, f)
        os.chown(record_path, USER, GROUP)
        done = run(home, *command)
        out = result(done)
        label = "hostile %s" % command[0]
        # A receipt that may not be worked from is one that cannot be used (8); an install refuses to move its items.
        expected = 1 if command[0] == "install" else 8
        if done.returncode != expected or out is None or "outside" not in out.get("message", ""):
            fail("%s: exit %d, %r" % (label, done.returncode, done.stdout))
        if (digest(secret), digest(SYSTEM_VST3)) != before:
            fail("%s: something outside the home changed" % label)
        os.unlink(record_path)
    # With the user's own rights the same receipt reaches nothing either.
    done = run(home, "uninstall", "--yes", "--json", as_user=True)
    if done.returncode == 0 or digest(secret) != before[0]:
        fail("hostile as the user: exit %d" % done.returncode)


def non_utf8_homes(root):
    """Homes whose names are Latin-1, a lone 0xff or a cut sequence: refused with a word, never a crash, nothing
    made anywhere."""
    for name in (b"h\xe9me", b"h\xffme", b"h\xc3"):
        base = os.path.join(root.encode(), b"nonutf8-" + name.hex().encode())
        home = os.path.join(base, name)
        os.makedirs(home)
        vst3, maxf = os.path.join(base, b"vst3"), os.path.join(base, b"max")
        os.makedirs(maxf)
        before = sorted(os.listdir(base)), sorted(os.listdir(home))
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        env = {k.encode(): v.encode() for k, v in env.items()}
        env[b"HOME"] = home
        done = subprocess.run([PROGRAM.encode(), b"install", b"--accept-licence", b"--json", b"--vst3-folder", vst3,
                               b"--max-folder", maxf], env=env, capture_output=True, timeout=120)
        label = "home %r" % name
        if done.returncode not in (1, 2) or b"UTF-8" not in done.stdout + done.stderr:
            fail("%s: exit %d, %r %r" % (label, done.returncode, done.stdout, done.stderr))
        result(done)
        if (sorted(os.listdir(base)), sorted(os.listdir(home))) != before or os.listdir(maxf):
            fail("%s: something was made" % label)


def nested(root):
    """A Max folder inside the bundle, directly or through a link, is refused before anything is written."""
    home = make_home(root, "nested")
    vst3 = os.path.join(home, "vst3")
    done = run(home, "install", "--accept-licence", "--json", "--vst3-folder", vst3)
    if done.returncode != 0:
        fail("nested: the first install failed: %r" % done.stderr)
        return
    # Outside the home, where links are not refused as such.
    link = os.path.join(root, "nested-into-bundle")
    os.symlink(os.path.join(vst3, "Korvid.vst3", "Contents"), link)
    for label, maxf in (("inside", os.path.join(vst3, "Korvid.vst3", "Contents")), ("the bundle", os.path.join(
            vst3, "Korvid.vst3")), ("through a link", link)):
        before = digest(vst3), digest(os.path.join(home, DATA_REL, "receipt.json"))
        done = run(home, "install", "--accept-licence", "--json", "--vst3-folder", vst3, "--max-folder", maxf)
        out = result(done)
        if done.returncode != 1 or out is None or "inside" not in out["message"]:
            fail("nested %s: exit %d, %r" % (label, done.returncode, done.stdout))
        if (digest(vst3), digest(os.path.join(home, DATA_REL, "receipt.json"))) != before:
            fail("nested %s: something was written" % label)
    done = run(home, "verify", "--json")
    if done.returncode != 0:
        fail("nested: verify afterwards: exit %d" % done.returncode)


def next_install_does_the_step(label, home, vst3, data):
    """The next install is not "unchanged": it does the database step, and Settings records both folders."""
    done = run(home, "install", "--accept-licence", "--json", "--vst3-folder", vst3)
    out = result(done)
    if done.returncode != 0 or out is None or out["result"] == "unchanged":
        fail("%s: the next install: exit %d, %r" % (label, done.returncode, done.stdout))
    if settings(data).get("install_path_plugin") != vst3 or not settings(data).get("install_path_max"):
        fail("%s: the folders are not recorded: %s" % (label, settings(data)))


def unfinished_database_step(root):
    """Killed before the database step, or stopped by a full disk there: the next install does the step instead of
    calling the release unchanged."""
    # The kill: at the database step's first look at the database file.
    home = make_home(root, "db-kill")
    vst3, data = os.path.join(home, "vst3"), os.path.join(home, DATA_REL)
    db = os.path.join(data, "data", "korvid.db")
    killed = run(home, "install", "--accept-licence", "--vst3-folder", vst3,
                 prefix=["strace", "-f", "-o", "/dev/null", "-P", db, "-e", "inject=all:signal=KILL:when=1"])
    if killed.returncode == 0:
        fail("db kill: the install was not killed at the database")
    next_install_does_the_step("db kill", home, vst3, data)
    unchanged = result(run(home, "install", "--accept-licence", "--json", "--vst3-folder", vst3))
    if unchanged is None or unchanged["result"] != "unchanged":
        fail("db kill: a third install is not unchanged: %r" % unchanged)

    # The full disk: exit 7, then room, then the step is done.
    home = make_home(root, "db-full")
    vst3, data = os.path.join(home, "vst3"), os.path.join(home, DATA_REL)
    folder = os.path.join(data, "data")
    os.makedirs(folder)
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "none", folder], check=True)
    try:
        with open(os.path.join(folder, "filler"), "wb") as f:
            try:
                f.write(b"\0" * 1024 * 1024)
            except OSError:
                pass
        done = run(home, "install", "--accept-licence", "--json", "--vst3-folder", vst3)
        if done.returncode != 7:
            fail("db full: exit %d, %r %r" % (done.returncode, done.stdout, done.stderr))
        out = result(done)
        message = (out or {}).get("message", "")
        if "full" not in message or "no such table" in message:
            fail("db full: the message does not name the full disk: %r" % message)
        os.unlink(os.path.join(folder, "filler"))
        next_install_does_the_step("db full, then room", home, vst3, data)
    finally:
        subprocess.run(["umount", "-l", folder], check=True)


def truthful_after_kills(root):
    """A kill at every rename of an install (fresh, upgrade, and into another Max folder) and of an uninstall, and
    at its removals: the next command finds a receipt that tells the truth, and an uninstall leaves nothing."""
    def layout(home):
        return {"vst3": os.path.join(home, "vst3"), "a": os.path.join(home, "max-a"), "b": os.path.join(home, "max-b"),
                "help": os.path.join(home, DATA_REL, "help"), "data": os.path.join(home, DATA_REL)}

    def present(f):
        return {"bundle": os.path.lexists(os.path.join(f["vst3"], "Korvid.vst3")),
                "device a": os.path.lexists(os.path.join(f["a"], "=(Korvid)=.amxd")),
                "device b": os.path.lexists(os.path.join(f["b"], "=(Korvid)=.amxd")),
                "manual": os.path.lexists(os.path.join(f["help"], "Korvid_User_Manual_en.pdf"))}

    def settle(label, home, f):
        """The command after the kill: the receipt and what stands agree, nothing hidden is left, and a recovery
        is in the log with a version, even on a data root that had no log yet."""
        recovers = os.path.exists(os.path.join(f["data"], "install-pending.json"))
        done = run(home, "verify", "--json")
        if recovers:
            lines = log_lines(f["data"])
            if not any("An interrupted" in line for line in lines):
                fail("%s: the recovery wrote no log line: %r" % (label, lines))
            elif any(not line.split("|")[1][:1].isdigit() for line in lines):
                fail("%s: a log line without a version: %r" % (label, lines))
        out = result(done)
        items = present(f)
        if done.returncode == 0:
            if out and items["device a"] and items["device b"]:
                fail("%s: two devices stand: %s" % (label, items))
        elif done.returncode == 6:
            if any(items.values()):
                fail("%s: verify says not installed, but %s stand" % (label, [k for k, v in items.items() if v]))
        else:
            fail("%s: verify exit %d: %r" % (label, done.returncode, done.stdout))
        left = hidden_leftovers(f["vst3"], f["a"], f["b"], f["help"], f["data"])
        if left or os.path.exists(os.path.join(f["data"], "install-pending.json")):
            fail("%s: left behind: %s" % (label, left or "the record"))
        gone = run(home, "uninstall", "--yes", "--json")
        if gone.returncode not in (0, 6) or any(present(f).values()):
            fail("%s: uninstall afterwards: exit %d, left %s" % (label, gone.returncode, present(f)))

    scenarios = {
        "fresh": (None, ["--max-folder", "a"]),
        "upgrade": (["--max-folder", "a"], ["--max-folder", "a"]),
        "moved": (["--max-folder", "a"], ["--max-folder", "b"]),
        "uninstall": (["--max-folder", "a"], None),
    }
    def older_release(f):
        """Turns the installed release into an older one, with a receipt that describes it truly: a rollback
        then leaves an intact older release."""
        device = os.path.join(f["a"], "=(Korvid)=.amxd")
        with open(device, "ab") as fh:
            fh.write(b"older")
        with open(device, "rb") as fh:
            data = fh.read()
        path = os.path.join(f["data"], "receipt.json")
        with open(path, "rb") as fh:
            receipt = json.loads(fh.read())
        receipt["version"] = "1.3.28"
        for entry in receipt["files"]:
            if entry["item"] == "device":
                entry["size"], entry["sha256"] = len(data), hashlib.sha256(data).hexdigest()
        with open(path, "w") as fh:
            json.dump(receipt, fh)

    points = 0
    for name, (first, second) in scenarios.items():
        calls = [("rename", 9), ("renameat2", 6)] + ([("unlink", 4), ("unlinkat", 4), ("rmdir", 2)]
                                                    if name == "uninstall" else [])
        for syscall, most in calls:
            for n in range(1, most + 1):
                home = make_home(root, "%s-%s-%d" % (name, syscall, n))
                f = layout(home)
                os.makedirs(f["a"])
                os.makedirs(f["b"])
                folder_args = lambda extra: ["--vst3-folder", f["vst3"]] + [f[x] if x in ("a", "b") else x for x in
                                                                          extra]
                if first:
                    done = run(home, "install", "--accept-licence", *folder_args(first))
                    if done.returncode != 0:
                        fail("%s: the first install failed: %r" % (name, done.stderr))
                        break
                command = ["install", "--accept-licence"] + folder_args(second) if second else ["uninstall", "--yes"]
                if name == "upgrade":
                    older_release(f)
                killed = run(home, *command, prefix=["strace", "-f", "-o", "/dev/null", "-e",
                                                     "inject=%s:signal=KILL:when=%d" % (syscall, n)])
                settle("%s kill at %s %d" % (name, syscall, n), home, f)
                shutil.rmtree(home)
                if killed.returncode == 0:
                    break
                points += 1
    print("%d kill points" % points, flush=True)


def unreadable_receipts(root):
    """A receipt that is there but cannot be read is said to be so (exit 8), never taken for no receipt."""
    home = make_home(root, "unreadable")
    vst3 = os.path.join(home, "vst3")
    if run(home, "install", "--accept-licence", "--vst3-folder", vst3).returncode != 0:
        fail("unreadable: the first install failed")
        return
    path = os.path.join(home, DATA_REL, "receipt.json")
    with open(path, "rb") as f:
        good = f.read()

    def write(data):
        with open(path, "wb") as fh:
            fh.write(data)

    cases = {
        "too large": lambda: write(b" " * (2 * 1024 * 1024) + good),
        "not UTF-8": lambda: write(good.replace(b'"version"', b'"versi\xffn"')),
        "a FIFO": lambda: os.mkfifo(path),
        "a folder": lambda: os.mkdir(path),
        "a link": lambda: os.symlink(os.path.join(home, "elsewhere.json"), path),
        "wrong types": lambda: write(good.replace(b'"files":', b'"files":7,"x":')),
        "a lone surrogate in a folder": lambda: write(good.replace(b'/vst3"', b'/vst3\\udc80"', 1)),
    }
    for label, make in cases.items():
        os.rename(path, path + ".good") if os.path.lexists(path) else None
        make()
        for command in (["verify", "--json"], ["uninstall", "--yes", "--json"]):
            done = run(home, *command)
            out = result(done)
            if done.returncode != 8 or out is None or "cannot be read" not in out["message"]:
                fail("unreadable %s, %s: exit %d, %r" % (label, command[0], done.returncode, done.stdout))
        if not os.path.isdir(os.path.join(vst3, "Korvid.vst3")):
            fail("unreadable %s: the bundle went" % label)
        if os.path.isdir(path) and not os.path.islink(path):
            os.rmdir(path)
        else:
            os.unlink(path)
        os.rename(path + ".good", path)


def odd_paths_and_scratch(root):
    """"/../x" is "/x", as the kernel reads it; scratch copies of killed runs go at the next start."""
    home = make_home(root, "odd")
    cwd = os.path.join(root, "cwd")
    os.makedirs(cwd)
    vst3 = os.path.join(home, "vst3")
    done = run(home, "install", "--accept-licence", "--json", "--vst3-folder", "/.." + vst3, cwd=cwd)
    out = result(done)
    if done.returncode != 0 or out is None or out["folders"]["vst3"] != vst3:
        fail("/../: exit %d, %r" % (done.returncode, done.stdout))
    if not os.path.isdir(os.path.join(vst3, "Korvid.vst3")) or os.listdir(cwd):
        fail("/../: the bundle is not in %s, or the working folder got %s" % (vst3, os.listdir(cwd)))
    data = os.path.join(home, DATA_REL)
    dead = os.path.join(data, ".receipt.json-999999999")
    alive = os.path.join(data, ".install-pending.json-%d" % os.getpid())
    for path in (dead, alive, os.path.join(data, ".install-pending.json-999999998")):
        with open(path, "wb") as f:
            f.write(b"{")
    run(home, "verify")
    if os.path.exists(dead) or os.path.exists(os.path.join(data, ".install-pending.json-999999998")):
        fail("scratch: a dead run's copy stayed")
    if not os.path.exists(alive):
        fail("scratch: a running process's copy went")


def folder_modes(root):
    """Folder modes do not follow the umask: every folder of the bundle, and a system plug-in folder the install
    makes, is exactly 0755; no folder made in the home is writable by group or others."""
    cases = [(mask, user) for mask in ("077", "000", "022") for user in (False, True)]
    # As on a real machine, only root may make the system plug-in folder (a fresh tmpfs lets everyone).
    os.chmod(os.path.dirname(SYSTEM_VST3), 0o755)
    for mask, as_user in cases:
        label = "umask %s as %s" % (mask, "a user" if as_user else "root")
        home = make_home(root, "modes-%s-%s" % (mask, as_user), owner=USER if as_user else 0)
        before = {d for d, _, _ in os.walk(home)}
        shutil.rmtree(SYSTEM_VST3, ignore_errors=True)
        done = run(home, "install", "--accept-licence", "--json",
                   prefix=["sh", "-c", 'umask %s && exec "$@"' % mask, "sh"], as_user=as_user)
        out = result(done)
        if done.returncode != 0 or out is None:
            fail("%s: exit %d, %r" % (label, done.returncode, done.stderr))
            continue
        plugins = out["folders"]["vst3"]
        if plugins != (os.path.join(home, ".vst3") if as_user else SYSTEM_VST3):
            fail("%s: installed into %s" % (label, plugins))
            continue
        exact = [plugins] + [d for d, _, _ in os.walk(os.path.join(plugins, "Korvid.vst3"))]
        wrong = ["%s %o" % (d, os.stat(d).st_mode & 0o7777) for d in exact if os.stat(d).st_mode & 0o7777 != 0o755]
        if wrong:
            fail("%s: folders not 0755: %s" % (label, wrong))
        made = [d for d, _, _ in os.walk(home) if d not in before and not d.startswith(plugins)]
        if not any(d.endswith("Korvid") for d in made):
            fail("%s: the data root was not among the folders made: %s" % (label, made))
        loose = ["%s %o" % (d, os.stat(d).st_mode & 0o7777) for d in made if os.stat(d).st_mode & 0o022]
        if loose:
            fail("%s: folders writable by group or others: %s" % (label, loose))
        verified = run(home, "verify", as_user=as_user)
        if verified.returncode != 0:
            fail("%s: verify exit %d" % (label, verified.returncode))
        # Root's install is the machine's: its receipt is no other case's.
        shutil.rmtree(product_data.MACHINE_DATA, ignore_errors=True)


def scopes(root):
    """For all users or for the user alone: where each install goes and keeps its receipt, who may make and remove
    it, and that one user's install and uninstall leave the machine's alone."""
    machine_receipt = os.path.join(product_data.MACHINE_DATA, "receipt.json")
    shutil.rmtree(SYSTEM_VST3, ignore_errors=True)
    shutil.rmtree(product_data.MACHINE_DATA, ignore_errors=True)
    admin = make_home(root, "scope-admin")
    user = make_home(root, "scope-user", USER)
    system_bundle = os.path.join(SYSTEM_VST3, "Korvid.vst3")

    def expect(label, done, code, check=lambda r: True):
        out = result(done)
        if done.returncode != code or out is None or out.get("exit") != code or not check(out):
            fail("scopes, %s: exit %d, %r %r" % (label, done.returncode, done.stdout, done.stderr))
        return out

    # Root, as administrators install: for all users, and the receipt is the machine's.
    expect("root's install", run(admin, "install", "--accept-licence", "--json"), 0,
           lambda r: r["scope"] == "all-users" and r["folders"]["vst3"] == SYSTEM_VST3)
    if not os.path.isfile(machine_receipt) or os.path.exists(os.path.join(admin, DATA_REL, "receipt.json")):
        fail("scopes: the receipt of the install for all users is not the machine's")
    # Its database step is noted in the machine's receipt: the same install again changes nothing.
    expect("root's install again", run(admin, "install", "--accept-licence", "--json"), 0,
           lambda r: r["result"] == "unchanged" and not r["changed"])
    machine_before = digest(SYSTEM_VST3), digest(machine_receipt)

    # A user without one of their own sees the machine's install, and may not remove it.
    expect("a user's verify", run(user, "verify", "--json", as_user=True), 0, lambda r: r["scope"] == "all-users")
    expect("a user's uninstall of the machine's", run(user, "uninstall", "--yes", "--json", as_user=True), 1,
           lambda r: "administrator" in r["message"] and not r["changed"])
    expect("a user asks for all users", run(user, "install", "--accept-licence", "--all-users", "--json",
                                            as_user=True), 1,
           lambda r: "administrator" in r["message"] and "--current-user" in r["message"])
    if os.path.exists(os.path.join(user, DATA_REL)) or os.path.exists(os.path.join(user, ".vst3")):
        fail("scopes: a refused install for all users wrote into the user's home")
    expect("both scopes", run(user, "install", "--accept-licence", "--all-users", "--current-user", "--json",
                              as_user=True), 2)

    # The user's own install and uninstall: in the home, and the machine's install stays as it was.
    expect("a user's install", run(user, "install", "--accept-licence", "--json", as_user=True), 0,
           lambda r: r["scope"] == "current-user" and r["folders"]["vst3"] == os.path.join(user, ".vst3"))
    expect("a user's verify of their own", run(user, "verify", "--json", as_user=True), 0,
           lambda r: r["scope"] == "current-user")
    expect("a user's uninstall", run(user, "uninstall", "--yes", "--json", as_user=True), 0,
           lambda r: r["scope"] == "current-user")
    if os.path.exists(os.path.join(user, ".vst3", "Korvid.vst3")) or (digest(SYSTEM_VST3), digest(machine_receipt)) \
            != machine_before:
        fail("scopes: the user's uninstall left their bundle or changed the machine's install")

    # Root for itself alone, then the machine's install removed by root.
    expect("root for itself", run(admin, "install", "--accept-licence", "--current-user", "--json"), 0,
           lambda r: r["scope"] == "current-user" and r["folders"]["vst3"] == os.path.join(admin, ".vst3"))
    expect("root removes its own", run(admin, "uninstall", "--yes", "--current-user", "--json"), 0)
    if not os.path.isdir(system_bundle):
        fail("scopes: root's uninstall of its own install removed the machine's bundle")
    expect("root removes the machine's", run(admin, "uninstall", "--yes", "--json"), 0,
           lambda r: r["scope"] == "all-users")
    if os.path.exists(system_bundle) or os.path.exists(machine_receipt):
        fail("scopes: the machine's bundle or receipt stayed after its uninstall")


def main():
    private_mounts.enter()
    root = tempfile.mkdtemp(prefix="korvid-life-")
    os.chmod(root, 0o755)
    try:
        # Names after the program's run just those scenarios.
        for scenario in (hostile_receipt, non_utf8_homes, nested, unfinished_database_step, unreadable_receipts,
                         odd_paths_and_scratch, folder_modes, truthful_after_kills, scopes):
            if sys.argv[2:] and scenario.__name__ not in sys.argv[2:]:
                continue
            print("--", scenario.__name__, flush=True)
            scenario(root)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    checks.verdict()


main()
