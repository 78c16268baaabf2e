#!/usr/bin/env python3
"""The installer run as root for an ordinary user's home (HOME kept, as sudo often does), over what that user
could have planted there. After each case: no file outside the chosen folders changed, nothing in the home
belongs to root, every log entry is one whole line, and the outcome says what was refused.

Usage: planted_home_test.py INSTALL_ONCE. Runs as root in a private mount namespace with its own /opt and
/usr/local/lib."""
import hashlib
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import private_mounts  # noqa: E402
from checks import fail  # noqa: E402
import checks  # noqa: E402
import threading

INSTALL_ONCE = os.path.abspath(sys.argv[1])
USER, GROUP = 65534, 65534  # nobody, nogroup
MAX_REL = "Music/Ableton/User Library/Presets/MIDI Effects/Max MIDI Effect"
DATA_REL = ".config/Application Support/Tollbergworks/Korvid"
ENTRY = re.compile(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\|[^|]*\|(\+\+|  )\|[^\r\n]* \([^()\r\n]*\)$")

def digest(path):
    if os.path.isdir(path):
        return {name: digest(os.path.join(path, name)) for name in sorted(os.listdir(path))}
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class Case:
    def __init__(self, root, name):
        self.name = name
        self.base = os.path.join(root, name)
        self.home = os.path.join(self.base, "home")
        self.secret = os.path.join(self.base, "root-only")  # root's own things, outside the home
        # The system plug-in folder (a scratch one in this mount namespace): the one folder outside the home that
        # root writes with its own rights. Each case starts with it empty.
        self.vst3 = "/usr/local/lib/vst3"
        shutil.rmtree(self.vst3, ignore_errors=True)
        os.makedirs(self.secret, mode=0o700)
        os.makedirs(self.vst3)
        os.makedirs(self.home, mode=0o755)
        os.chown(self.home, USER, GROUP)
        self.as_user(lambda: os.makedirs(os.path.join(self.home, MAX_REL)))
        self.data = os.path.join(self.home, DATA_REL)
        self.planted = []

    def as_user(self, step):
        """Runs step in a child with the user's identity: what the user plants is the user's."""
        pid = os.fork()
        if pid == 0:
            try:
                os.setgroups([])
                os.setgid(GROUP)
                os.setuid(USER)
                os.umask(0o022)
                step()
                os._exit(0)
            except BaseException as e:
                print(e, file=sys.stderr)
                os._exit(1)
        _, status = os.waitpid(pid, 0)
        assert status == 0, "planting failed in " + self.name

    def secret_file(self, name, content=b"root's secret", mode=0o600):
        path = os.path.join(self.secret, name)
        with open(path, "wb") as f:
            f.write(content)
        os.chmod(path, mode)
        self.planted.append(path)
        return path

    def secret_folder(self, name):
        path = os.path.join(self.secret, name)
        os.makedirs(path, mode=0o700)
        with open(os.path.join(path, "keep"), "wb") as f:
            f.write(b"root's")
        self.planted.append(path)
        return path

    def link(self, rel, target):
        path = os.path.join(self.home, rel)
        self.as_user(lambda: (os.makedirs(os.path.dirname(path), exist_ok=True), os.symlink(target, path)))

    def run(self, env_home=None):
        env = dict(os.environ, HOME=env_home or self.home)
        env.pop("DISPLAY", None)
        before = {path: digest(path) for path in self.planted}
        done = subprocess.run([INSTALL_ONCE, "--vst3", self.vst3, "--max", os.path.join(self.home, MAX_REL)], env=env,
                              capture_output=True, text=True, timeout=300)
        self.output = done.stdout + done.stderr
        self.code = done.returncode
        for path in self.planted:
            if digest(path) != before[path]:
                fail("%s: %s changed" % (self.name, path))
        return self

    def check_home(self):
        for folder, dirs, files in os.walk(self.home):
            for name in dirs + files:
                path = os.path.join(folder, name)
                if os.lstat(path).st_uid == 0:
                    fail("%s: %s belongs to root" % (self.name, path))
        log = os.path.join(self.data, "log", "korvid.log")
        if os.path.isfile(log) and not os.path.islink(log):
            with open(log, "rb") as f:
                for line in f.read().split(b"\r\n"):
                    if line and not ENTRY.match(line.decode("utf-8", "replace")):
                        fail("%s: a log line is not a whole entry: %r" % (self.name, line))
        for folder, _, files in os.walk(self.home):
            for name in files:
                path = os.path.join(folder, name)
                if name.endswith(".bak") and not os.path.islink(path):
                    with open(path, "rb") as f:
                        if b"root's secret" in f.read():
                            fail("%s: root's secret was copied to %s" % (self.name, path))
        return self

    def expect(self, code, *words):
        if self.code != code:
            fail("%s: exit %d, expected %d: %s" % (self.name, self.code, code, self.output))
        for word in words:
            if word not in self.output:
                fail("%s: the outcome does not say %r: %s" % (self.name, word, self.output))
        return self


def product_database(case, trigger=False):
    """A database of the user's, as the product left it; with a trigger whose error message holds a line break."""
    def make():
        os.makedirs(os.path.join(case.data, "data"), exist_ok=True)
        con = sqlite3.connect(os.path.join(case.data, "data", "korvid.db"))
        con.execute("create table Settings (Name text primary key, Value text)")
        if trigger:
            con.execute("create trigger Planted before insert on Settings begin select raise(abort, "
                        "'planted\necho owned >> /tmp/owned'); end")
        con.commit()
        con.close()
    case.as_user(make)


def main():
    private_mounts.enter()
    root = tempfile.mkdtemp(prefix="korvid-home-")
    os.chmod(root, 0o755)
    try:
        # Nothing planted: everything in the home is the user's, and the user can change the database.
        c = Case(root, "nothing").run().check_home().expect(0, "installed")
        db = os.path.join(c.data, "data", "korvid.db")
        if os.stat(db).st_uid != USER:
            fail("nothing: the database is not the user's")
        if not os.path.isfile(os.path.join(c.vst3, "Korvid.vst3", "Contents", "Resources", "moduleinfo.json")):
            fail("nothing: the bundle is not in the system folder")
        elif os.stat(os.path.join(c.vst3, "Korvid.vst3")).st_uid != 0:
            fail("nothing: the bundle in the system folder is not root's")

        # korvid.db as a link to root's own database.
        c = Case(root, "database-link")
        secret = c.secret_file("root.db", b"")
        con = sqlite3.connect(secret)
        con.execute("create table Secret (Value text)")
        con.execute("insert into Secret values ('root''s secret')")
        con.commit()
        con.close()
        c.planted = [secret]
        c.link(DATA_REL + "/data/korvid.db", secret)
        # Refused before the first write: no database can be opened there, so nothing is installed either.
        c.run().check_home().expect(1, "is a link, not a file")

        c = Case(root, "backup-folder-link")
        product_database(c)
        c.link(DATA_REL + "/data/backup", c.secret_folder("backups"))
        c.run().check_home().expect(7, "link")

        c = Case(root, "data-folder-link")
        c.link(DATA_REL + "/data", c.secret_folder("data"))
        c.run().check_home().expect(7, "link")

        c = Case(root, "max-folder-link")
        former = c.secret_folder("max")
        with open(os.path.join(former, "-=(KORVID)=-.amxd"), "wb") as f:
            f.write(b"root's device")
        c.planted = [former]
        c.as_user(lambda: os.rmdir(os.path.join(c.home, MAX_REL)))
        c.link(MAX_REL, former)
        c.run().check_home().expect(1, "link")

        c = Case(root, "help-folder-link")
        c.link(DATA_REL + "/help", c.secret_folder("help"))
        c.run().check_home().expect(1, "link")

        # The log as a link to root's shell start-up file, and a database whose trigger fails with a line break.
        c = Case(root, "log-link")
        bashrc = c.secret_file(".bashrc", b"# root's shell\n", 0o644)
        product_database(c, trigger=True)
        c.link(DATA_REL + "/log/korvid.log", bashrc)
        c.run().check_home().expect(7)
        c = Case(root, "log-lines")
        product_database(c, trigger=True)
        c.run().check_home().expect(7)
        with open(os.path.join(c.data, "log", "korvid.log"), "rb") as f:
            if b"\necho owned" in f.read():
                fail("log-lines: a message started a line of its own")

        # Bytes that are not UTF-8 in the installed bundle's description: unreadable, no crash.
        c = Case(root, "invalid-description")
        os.makedirs(os.path.join(c.vst3, "Korvid.vst3", "Contents", "Resources"))
        with open(os.path.join(c.vst3, "Korvid.vst3", "Contents", "Resources", "moduleinfo.json"), "wb") as f:
            f.write(b'{"Name": "Korvid", "Version": "\xff\xff1.0\xff", "Classes": [{"Version": "\xc0\xaf"}]}')
        c.run().check_home().expect(0, "installed")

        # A home that is a link itself is refused before anything is touched.
        c = Case(root, "home-link")
        linked = os.path.join(c.base, "home-link")
        os.symlink(c.home, linked)
        os.lchown(linked, USER, GROUP)
        c.run(env_home=linked).expect(1, "link")
        if os.path.exists(c.data):
            fail("home-link: the refused run wrote into the home")

        # A link that appears while installing, again and again, from a second process of the user's.
        c = Case(root, "racing-link")
        target = c.secret_folder("race")
        c.planted = [target]
        stop = threading.Event()
        racer_pid = os.fork()
        if racer_pid == 0:
            os.setgroups([])
            os.setgid(GROUP)
            os.setuid(USER)
            help_folder = os.path.join(c.home, DATA_REL, "help")
            while True:
                try:
                    if os.path.isdir(help_folder) and not os.path.islink(help_folder):
                        shutil.rmtree(help_folder, ignore_errors=True)
                    os.makedirs(os.path.dirname(help_folder), exist_ok=True)
                    os.symlink(target, help_folder)
                except OSError:
                    pass
                try:
                    os.unlink(help_folder)
                except OSError:
                    pass
        try:
            for _ in range(3):
                c.run()
        finally:
            os.kill(racer_pid, 9)
            os.waitpid(racer_pid, 0)
        c.check_home()

        # An ordinary user still installs as before, into folders of their own.
        c = Case(root, "ordinary")
        c.as_user(lambda: os.makedirs(os.path.join(c.home, ".vst3")))
        env = dict(os.environ, HOME=c.home)
        env.pop("DISPLAY", None)
        done = subprocess.run(["setpriv", "--reuid=%d" % USER, "--regid=%d" % GROUP, "--clear-groups", INSTALL_ONCE,
                               "--vst3", os.path.join(c.home, ".vst3"), "--max", os.path.join(c.home, MAX_REL)],
                              env=env, capture_output=True, text=True, timeout=300)
        if done.returncode != 0:
            fail("ordinary: exit %d: %s" % (done.returncode, done.stdout + done.stderr))
        c.check_home()
    finally:
        shutil.rmtree(root, ignore_errors=True)
    checks.verdict()


main()
