#!/usr/bin/env python3
"""What a user, another user or a signal can do to an install through the real program: a pipe or a folder
where the product database goes, a folder inside the installed bundle, a receipt that cannot be written, root's
rights for another home, and Ctrl-C, SIGTERM and SIGHUP in the middle of a change. Each case ends in time, with
the documented exit code, one JSON object, and the installed release as it was or as the command says.

Usage: hostile_test.py PROGRAM. Runs as root in a private mount namespace with its own /opt and /usr/local/lib."""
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

PROGRAM = os.path.abspath(sys.argv[1])
USER = 65534  # nobody
DATA_REL = ".config/Application Support/Tollbergworks/Korvid"


def run(home, *args, prefix=(), as_user=False, timeout=60):
    env = dict(os.environ, HOME=home)
    env.pop("DISPLAY", None)
    if as_user:
        prefix = ["setpriv", "--reuid=%d" % USER, "--regid=%d" % USER, "--clear-groups"] + list(prefix)
    try:
        return subprocess.run(list(prefix) + [PROGRAM] + list(args), env=env, capture_output=True, text=True,
                              timeout=timeout)
    except subprocess.TimeoutExpired:
        return None


def outcome(label, done, expected_exit, result=None, said=None):
    """The command ended in time with the exit code and, under --json, one object that says result."""
    if done is None:
        fail("%s: still running after a minute" % label)
        return {}
    try:
        shown = json.loads(done.stdout)
    except ValueError:
        fail("%s: stdout is not one JSON object: %r %r" % (label, done.stdout, done.stderr))
        return {}
    if done.returncode != expected_exit or shown.get("exit") != expected_exit:
        fail("%s: exit %d, expected %d: %s %s" % (label, done.returncode, expected_exit, done.stdout, done.stderr))
    if result is not None and shown.get("result") != result:
        fail("%s: result %r, expected %r" % (label, shown.get("result"), result))
    if said is not None and said not in shown.get("message", ""):
        fail("%s: the message does not say %r: %r" % (label, said, shown.get("message")))
    return shown


def tree(folder):
    """Every entry below folder with its content's digest: equal trees are byte-identical."""
    found = {}
    for base, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(base, name)
            digest = ""
            if os.path.isfile(path) and not os.path.islink(path):
                with open(path, "rb") as f:
                    digest = hashlib.sha256(f.read()).hexdigest()
            found[os.path.relpath(path, folder)] = digest
    return found


def new_home(root, name, owner=None):
    home = os.path.join(root, name)
    os.makedirs(os.path.join(home, "vst3"))
    os.makedirs(os.path.join(home, "max"))
    if owner is not None:
        for base, dirs, _ in os.walk(home):
            os.chown(base, owner, owner)
    return home, os.path.join(home, "vst3"), os.path.join(home, "max"), os.path.join(home, DATA_REL)


def database_cases(root):
    # Something other than a file where the product database goes: every command comes back, and an install
    # refuses before it writes anything.
    for what, make, said in (("a pipe", os.mkfifo, "is a pipe, socket or device, not a file"),
                             ("a folder", os.makedirs, "is a folder, not a file")):
        home, vst3, maxf, data = new_home(root, "db-" + what.replace(" ", "-"))
        os.makedirs(os.path.join(data, "data"))
        make(os.path.join(data, "data", "korvid.db"))
        args = ("--json", "--vst3-folder", vst3, "--max-folder", maxf)
        outcome("install over " + what, run(home, "install", "--accept-licence", *args), 1, "failed", said)
        if os.listdir(vst3) or os.listdir(maxf):
            fail("install over %s: something was written: %s %s" % (what, os.listdir(vst3), os.listdir(maxf)))
        for command in (("verify", "--json"), ("uninstall", "--yes", "--json"), ("repair", "--accept-licence",
                                                                                   "--json")):
            outcome(command[0] + " beside " + what, run(home, *command), 6, "not installed")

        # Put in after an install: verify and uninstall do not need the database and are not held up by it.
        home, vst3, maxf, data = new_home(root, "db-after-" + what.replace(" ", "-"))
        outcome("install before " + what, run(home, "install", "--accept-licence", *args), 0, "installed")
        db = os.path.join(data, "data", "korvid.db")
        os.unlink(db)
        make(db)
        outcome("verify beside " + what, run(home, "verify", "--json"), 0, "intact")
        outcome("uninstall beside " + what, run(home, "uninstall", "--yes", "--json"), 0, "removed")

    # A database the product step cannot open: the files are installed, exit 7, and the cause is named, not a
    # damaged database.
    home, vst3, maxf, data = new_home(root, "db-closed", owner=USER)
    os.makedirs(os.path.join(data, "data"))
    for base, dirs, _ in os.walk(os.path.join(home, ".config")):
        os.chown(base, USER, USER)
    db = os.path.join(data, "data", "korvid.db")
    with open(db, "wb"):
        pass
    os.chmod(db, 0)
    shown = outcome("database the user cannot open",
                    run(home, "install", "--accept-licence", "--json", "--vst3-folder", vst3, "--max-folder", maxf,
                        as_user=True), 7, "installed, database step failed", "Permission denied")
    if "integrity" in shown.get("message", ""):
        fail("database the user cannot open: called damaged: %r" % shown.get("message"))


def nesting_and_receipt_cases(root):
    home, vst3, maxf, data = new_home(root, "nested")
    args = ("--json", "--max-folder", maxf)
    outcome("install", run(home, "install", "--accept-licence", "--vst3-folder", vst3, *args), 0, "installed")
    before = tree(home)
    inside = os.path.join(vst3, "Korvid.vst3", "Contents", "VST3")
    outcome("a VST3 folder inside the installed bundle",
            run(home, "install", "--accept-licence", "--vst3-folder", inside, *args), 1, "failed", "lies inside")
    after = {k: v for k, v in tree(home).items() if not k.endswith("korvid.log")}
    if after != {k: v for k, v in before.items() if not k.endswith("korvid.log")}:
        fail("a VST3 folder inside the installed bundle: the install changed: %s" % sorted(set(after) ^ set(before)))
    outcome("verify after the refusal", run(home, "verify", "--json"), 0, "intact")

    # A destination that is not a folder: refused before the first write, the data folder not even made.
    home, vst3, maxf, data = new_home(root, "not-folders")
    pipe, plain = os.path.join(home, "pipe-vst3"), os.path.join(home, "plain-max")
    os.mkfifo(pipe)
    open(plain, "w").close()
    for label, folders in (("a pipe as the VST3 folder", ("--vst3-folder", pipe, "--max-folder", maxf)),
                           ("a file as the Max folder", ("--vst3-folder", vst3, "--max-folder", plain))):
        outcome(label, run(home, "install", "--accept-licence", "--json", *folders), 1, "failed", "Not a folder")
        if os.path.exists(data) or os.listdir(vst3) or os.listdir(maxf):
            fail("%s: something was written" % label)

    home, vst3, maxf, data = new_home(root, "receipt-folder")
    os.makedirs(os.path.join(data, "receipt.json"))
    outcome("a folder where the receipt goes",
            run(home, "install", "--accept-licence", "--vst3-folder", vst3, *args), 1, "failed",
            "Couldn't write the receipt")
    if os.listdir(vst3) or os.listdir(maxf):
        fail("a folder where the receipt goes: something was installed")


def root_cases(root):
    # Root for another user's home works in that home and in the system plug-in folder itself: one rule for the
    # install and for the receipt every later command reads.
    home, vst3, maxf, data = new_home(root, "for-another", owner=USER)
    below = "/usr/local/lib/vst3/sub"
    os.makedirs("/usr/local/lib/vst3", exist_ok=True)
    outcome("root: a folder below the system folder",
            run(home, "install", "--accept-licence", "--json", "--vst3-folder", below, "--max-folder", maxf), 1,
            "failed", "works only in that home and in the system plug-in folder")
    if os.path.lexists(below):
        fail("root: a folder below the system folder was created")
    outcome("root: the system folder itself",
            run(home, "install", "--accept-licence", "--json", "--vst3-folder", "/usr/local/lib/vst3",
                "--max-folder", maxf), 0, "installed")
    # An install for all users: its receipt is the machine's, and names the system folder.
    if os.path.exists(os.path.join(data, "receipt.json")):
        fail("root: the receipt of an install for all users is in the user's home")
    receipt = os.path.join(product_data.MACHINE_DATA, "receipt.json")
    with open(receipt) as f:
        edited = json.load(f)
    edited["folders"]["vst3"] = below
    with open(receipt, "w") as f:
        json.dump(edited, f)
    for command in (("verify", "--json"), ("uninstall", "--yes", "--json")):
        outcome("root: " + command[0] + " of a receipt naming a folder below it", run(home, *command), 8,
                "receipt unreadable", below)
    if not os.path.isdir("/usr/local/lib/vst3/Korvid.vst3"):
        fail("root: the refused uninstall removed the bundle")


def signal_cases(root):
    # The signal arrives at the first flush the command makes: the install is staging, and rolls back.
    for signal, code in (("INT", 130), ("TERM", 143), ("HUP", 129)):
        home, vst3, maxf, data = new_home(root, "signal-" + signal)
        args = ("--json", "--vst3-folder", vst3, "--max-folder", maxf)
        outcome("install", run(home, "install", "--accept-licence", *args), 0, "installed")
        before = tree(home)
        # The next install has work to do: one item differs.
        os.unlink(os.path.join(maxf, "=(Korvid)=.amxd"))
        before.pop("max/=(Korvid)=.amxd")
        strace = ["strace", "-f", "-o", "/dev/null", "-e", "inject=fsync:signal=%s:when=1" % signal]
        outcome("SIG%s while installing" % signal, run(home, "install", "--accept-licence", *args, prefix=strace),
                code, "stopped", "Nothing was changed")
        after = tree(home)
        changed = sorted(k for k in set(after) | set(before)
                         if after.get(k) != before.get(k) and not k.endswith("korvid.log"))
        if changed:
            fail("SIG%s while installing: left changed %s" % (signal, changed))

        # An uninstall that has begun finishes: all of it goes, and it says so.
        strace = ["strace", "-f", "-o", "/dev/null", "-e", "inject=rename,renameat,renameat2:signal=%s:when=1" % signal]
        outcome("SIG%s while uninstalling" % signal, run(home, "uninstall", "--yes", "--json", prefix=strace), 0,
                "removed")
        if os.path.lexists(os.path.join(vst3, "Korvid.vst3")) or [n for n in os.listdir(vst3) if n.startswith(".")]:
            fail("SIG%s while uninstalling: left %s" % (signal, os.listdir(vst3)))
        if os.path.exists(os.path.join(data, "install-pending.json")):
            fail("SIG%s while uninstalling: the record stayed" % signal)


def main():
    private_mounts.enter()
    root = tempfile.mkdtemp(prefix="korvid-hostile-")
    os.chmod(root, 0o755)
    try:
        database_cases(root)
        nesting_and_receipt_cases(root)
        root_cases(root)
        signal_cases(root)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    checks.verdict()


main()
