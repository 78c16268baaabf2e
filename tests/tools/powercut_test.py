#!/usr/bin/env python3
"""Checks korvid_powercut: it passes every call through to its backing folder, and its rebuilds give back
what a power cut would leave under the strict model (bytes durable at a file's fsync, names at its
folder's fsync).

Usage: powercut_test.py PATH/TO/korvid_powercut. Needs root and /dev/fuse; when it cannot mount, it fails."""
import ctypes
import errno
import fcntl
import mmap
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

TOOL = os.path.abspath(sys.argv[1])
RENAME_NOREPLACE, RENAME_EXCHANGE = 1, 2
AT_FDCWD = -100
libc = ctypes.CDLL(None, use_errno=True)


def renameat2(old, new, flags):
    if libc.renameat2(AT_FDCWD, old.encode(), AT_FDCWD, new.encode(), flags) != 0:
        e = ctypes.get_errno()
        raise OSError(e, os.strerror(e), old)


def write(path, data, sync=False, mode=0o644):
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, mode)
    try:
        os.write(fd, data)
        if sync:
            os.fsync(fd)
    finally:
        os.close(fd)


def sync_file(path):
    fd = os.open(path, os.O_RDONLY)
    try:
        os.fsync(fd)
    finally:
        os.close(fd)


def sync_dir(path):
    fd = os.open(path, os.O_RDONLY | os.O_DIRECTORY)
    try:
        os.fsync(fd)
    finally:
        os.close(fd)


def tree(root):
    """Everything under root: path -> bytes for a file, 'dir', or ('link', target)."""
    found = {}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            key = os.path.relpath(path, root)
            if os.path.islink(path):
                found[key] = ('link', os.readlink(path))
            elif os.path.isdir(path):
                found[key] = 'dir'
            else:
                with open(path, 'rb') as f:
                    found[key] = f.read()
    return found


class Mount:
    """A mount of the simulator over a fresh backing folder, in a temporary place of its own."""

    def __init__(self, prepare=None):
        self.place = tempfile.mkdtemp(prefix='korvid-powercut-')
        self.backing = os.path.join(self.place, 'backing')
        self.mnt = os.path.join(self.place, 'mnt')
        self.journal = os.path.join(self.place, 'journal')
        self.process = None
        self.rebuilds = 0
        os.mkdir(self.backing)
        os.mkdir(self.mnt)
        if prepare:
            prepare(self.backing)
        try:
            self.process = subprocess.Popen([TOOL, 'mount', self.backing, self.mnt, self.journal, '-f'],
                                            stderr=subprocess.PIPE)
            deadline = time.monotonic() + 10
            while not os.path.ismount(self.mnt):
                if self.process.poll() is not None:
                    raise RuntimeError('korvid_powercut could not mount (exit code %d): %s'
                                       % (self.process.returncode, self.process.stderr.read().decode().strip()))
                if time.monotonic() > deadline:
                    raise RuntimeError('korvid_powercut did not mount within 10 s')
                time.sleep(0.01)
        except BaseException:
            self.close()
            raise

    def path(self, *parts):
        return os.path.join(self.mnt, *parts)

    def points(self):
        return int(subprocess.run([TOOL, 'points', self.journal], check=True, capture_output=True).stdout)

    def rebuild(self, k):
        self.rebuilds += 1
        out = os.path.join(self.place, f'rebuild-{self.rebuilds}-at-{k}')
        subprocess.run([TOOL, 'rebuild', self.journal, str(k), out], check=True)
        return out

    def state(self, k=None):
        return tree(self.rebuild(self.points() if k is None else k))

    def unmount(self):
        if self.process and self.process.poll() is None:
            subprocess.run(['fusermount3', '-u', self.mnt], check=True)
            if self.process.wait(timeout=10) != 0:
                raise RuntimeError('korvid_powercut exited with %d' % self.process.returncode)

    def close(self):
        try:
            if self.process and self.process.poll() is None:
                subprocess.run(['fusermount3', '-u', '-z', self.mnt])
                try:
                    self.process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    self.process.kill()
                    self.process.wait()
        finally:
            if not os.path.ismount(self.mnt):
                shutil.rmtree(self.place, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def expect(actual, wanted, what):
    if actual != wanted:
        raise AssertionError(f'{what}:\n  got    {actual!r}\n  wanted {wanted!r}')


TESTS = []


def test(fn):
    TESTS.append(fn)
    return fn


@test
def unsynced_bytes_and_names_are_lost():
    def prepare(b):
        write(os.path.join(b, 'old'), b'at mount')

    with Mount(prepare) as m:
        expect(m.points(), 0, 'points at mount')
        write(m.path('old'), b'changed, never synced')
        write(m.path('keep'), b'kept', sync=True)
        sync_dir(m.mnt)
        write(m.path('keep'), b'rewritten, never synced')
        write(m.path('lost'), b'never synced')
        write(m.path('half'), b'synced, folder not', sync=True)
        expect(m.state(), {'old': b'at mount', 'keep': b'kept'}, 'after the file fsyncs')
        sync_dir(m.mnt)
        expect(m.state(), {'old': b'at mount', 'keep': b'kept', 'lost': b'', 'half': b'synced, folder not'},
               'after the folder fsync')
        expect(m.state(0), {'old': b'at mount'}, 'point 0')
        # The live mount has it all, and so does the backing folder.
        with open(m.path('keep'), 'rb') as f:
            expect(f.read(), b'rewritten, never synced', 'live bytes')
        m.unmount()
        expect(tree(m.backing)['old'], b'changed, never synced', 'backing bytes')


@test
def each_changing_fsync_is_one_point():
    with Mount() as m:
        write(m.path('f'), b'one', sync=True)
        expect(m.points(), 1, 'points after the first fsync')
        sync_file(m.path('f'))
        sync_dir(m.mnt)
        sync_dir(m.mnt)
        expect(m.points(), 2, 'points after an fsync that changed nothing and a folder fsync twice')
        write(m.path('f'), b'two', sync=True)
        expect([m.state(k).get('f') for k in range(4)], [None, None, b'one', b'two'], 'f at each point')
        m.unmount()
        expect(m.points(), 3, 'points after unmounting')
        refused = subprocess.run([TOOL, 'rebuild', m.journal, '4', os.path.join(m.place, 'out')],
                                 capture_output=True)
        expect(refused.returncode != 0, True, 'rebuild at a point past the last')
        full = m.rebuild(3)
        refused = subprocess.run([TOOL, 'rebuild', m.journal, '3', full], capture_output=True)
        expect(refused.returncode != 0, True, 'rebuild into a folder that is not empty')


@test
def renames_are_durable_at_folder_fsyncs():
    def prepare(b):
        for d in ('x', 'y'):
            os.mkdir(os.path.join(b, d))
        write(os.path.join(b, 'a'), b'A')
        write(os.path.join(b, 'x', 'f'), b'F')

    with Mount(prepare) as m:
        os.rename(m.path('a'), m.path('b'))
        os.rename(m.path('x', 'f'), m.path('y', 'f'))
        expect(sorted(os.listdir(m.mnt)), ['b', 'x', 'y'], 'live names')
        expect(m.points(), 0, 'points after renames alone')
        sync_dir(m.mnt)
        sync_dir(m.path('y'))
        # The source folder was not synced: the file is durable under both names.
        expect(m.state(), {'b': b'A', 'x': 'dir', 'x/f': b'F', 'y': 'dir', 'y/f': b'F'}, 'after the target fsyncs')
        sync_dir(m.path('x'))
        expect(m.state(), {'b': b'A', 'x': 'dir', 'y': 'dir', 'y/f': b'F'}, 'after the source fsync')
        expect(m.state(1), {'b': b'A', 'x': 'dir', 'x/f': b'F', 'y': 'dir'}, 'point 1')


@test
def exchange_and_noreplace_pass_through():
    def prepare(b):
        for d in ('A', 'B'):
            os.mkdir(os.path.join(b, d))
            write(os.path.join(b, d, 'in' + d), d.encode())

    with Mount(prepare) as m:
        renameat2(m.path('A'), m.path('B'), RENAME_EXCHANGE)
        expect(os.listdir(m.path('A')), ['inB'], 'live A after the exchange')
        expect(os.listdir(m.path('B')), ['inA'], 'live B after the exchange')
        try:
            renameat2(m.path('A'), m.path('B'), RENAME_NOREPLACE)
            raise AssertionError('RENAME_NOREPLACE over an existing folder succeeded')
        except OSError as e:
            expect(e.errno, errno.EEXIST, 'RENAME_NOREPLACE error')
        renameat2(m.path('A'), m.path('C'), RENAME_NOREPLACE)
        renameat2(m.path('C'), m.path('A'), 0)
        before = {'A': 'dir', 'A/inA': b'A', 'B': 'dir', 'B/inB': b'B'}
        expect(m.state(), before, 'durable view before the folder fsync')
        sync_dir(m.mnt)
        expect(m.state(), {'A': 'dir', 'A/inB': b'B', 'B': 'dir', 'B/inA': b'A'}, 'durable view after it')
        m.unmount()
        expect(sorted(os.listdir(m.backing)), ['A', 'B'], 'backing names')
        expect(os.listdir(os.path.join(m.backing, 'A')), ['inB'], 'backing A')


@test
def a_folder_not_synced_in_its_parent_vanishes_with_its_contents():
    with Mount() as m:
        os.makedirs(m.path('d', 'e'))
        write(m.path('d', 'e', 'f'), b'deep', sync=True)
        sync_dir(m.path('d', 'e'))
        sync_dir(m.path('d'))
        expect(m.points(), 3, 'points')
        expect(m.state(), {}, 'before the root fsync')
        sync_dir(m.mnt)
        expect(m.state(), {'d': 'dir', 'd/e': 'dir', 'd/e/f': b'deep'}, 'after the root fsync')
        # A new folder made durable in its parent, whose own entries never were, is empty.
        os.mkdir(m.path('g'))
        write(m.path('g', 'h'), b'H', sync=True)
        sync_dir(m.mnt)
        expect(m.state()['g'], 'dir', 'g')
        expect('g/h' in m.state(), False, 'g/h durable without its folder fsync')


@test
def unlinks_are_durable_at_folder_fsyncs():
    def prepare(b):
        write(os.path.join(b, 'f'), b'F')

    with Mount(prepare) as m:
        os.unlink(m.path('f'))
        write(m.path('g'), b'G', sync=True)
        os.unlink(m.path('g'))
        expect(m.state(), {'f': b'F'}, 'after the unlinks, before the folder fsync')
        sync_dir(m.mnt)
        expect(m.state(), {}, 'after the folder fsync')
        expect(m.points(), 2, 'points')


@test
def a_file_unlinked_while_open_keeps_its_identity():
    def prepare(b):
        write(os.path.join(b, 'f'), b'F')

    with Mount(prepare) as m:
        fd = os.open(m.path('f'), os.O_RDWR)
        try:
            os.unlink(m.path('f'))
            os.pwrite(fd, b'written after the unlink', 0)
            os.fsync(fd)
            # The unlink is not durable yet: the name still holds the file, with what its fsync made durable.
            expect(m.state(), {'f': b'written after the unlink'}, 'before the folder fsync')
            sync_dir(m.mnt)
            expect(os.listdir(m.backing), [], 'backing entries while the file is open')
        finally:
            os.close(fd)
        expect(m.state(), {}, 'after the folder fsync')


@test
def a_reused_inode_number_gets_a_new_identity():
    with Mount() as m:
        write(m.path('old'), b'old bytes', sync=True)
        sync_dir(m.mnt)
        old_ino = os.stat(m.path('old')).st_ino
        os.unlink(m.path('old'))
        # The backing file system hands the freed number out again; keep creating until it does.
        spare = []
        for i in range(200):
            name = m.path(f'new{i}')
            write(name, b'')
            if os.stat(name).st_ino == old_ino:
                break
            spare.append(name)
        else:
            raise AssertionError('the backing file system never reused the inode number')
        for s in spare:
            os.unlink(s)
        write(name, b'new bytes', sync=True)
        expect(m.state(), {'old': b'old bytes'}, 'the unlinked name keeps its own bytes')
        sync_dir(m.mnt)
        expect(m.state(), {os.path.basename(name): b'new bytes'}, 'after the folder fsync')


@test
def hard_links_symlinks_and_modes_are_rebuilt():
    with Mount() as m:
        write(m.path('f'), b'F', sync=True, mode=0o640)
        os.link(m.path('f'), m.path('g'))
        os.symlink('f', m.path('s'))
        os.mkdir(m.path('ro'), 0o555)
        odd = 'a name with spaces,\nnewline, %41 and \u00e9'
        write(m.path(odd), b'odd', sync=True)
        os.symlink('target with space/%20', m.path('s2'))
        sync_dir(m.mnt)
        out = m.rebuild(m.points())
        expect(tree(out), {'f': b'F', 'g': b'F', 's': ('link', 'f'), 'ro': 'dir', odd: b'odd',
                           's2': ('link', 'target with space/%20')}, 'tree')
        expect(os.stat(os.path.join(out, 'f')).st_ino, os.stat(os.path.join(out, 'g')).st_ino, 'one inode')
        expect(os.stat(os.path.join(out, 'f')).st_mode & 0o7777, 0o640, 'file mode')
        expect(os.stat(os.path.join(out, 'ro')).st_mode & 0o7777, 0o555, 'folder mode')
        # A mode change is durable at the file's fsync.
        os.chmod(m.path('f'), 0o600)
        expect(os.stat(os.path.join(m.rebuild(m.points()), 'f')).st_mode & 0o7777, 0o640, 'mode before fsync')
        sync_file(m.path('f'))
        expect(os.stat(os.path.join(m.rebuild(m.points()), 'f')).st_mode & 0o7777, 0o600, 'mode after fsync')


@test
def live_calls_pass_through():
    with Mount() as m:
        f = m.path('f')
        write(f, b'0123456789')
        os.truncate(f, 4)
        os.chmod(f, 0o600)
        os.chown(f, 65534, 65534)
        os.utime(f, (1000000000, 1000000000))
        st = os.stat(os.path.join(m.backing, 'f'))
        expect((st.st_size, st.st_mode & 0o7777, st.st_uid, st.st_mtime), (4, 0o600, 65534, 1000000000), 'backing')
        fd = os.open(f, os.O_RDWR)
        os.posix_fallocate(fd, 0, 8192)
        with mmap.mmap(fd, 8192) as mem:  # shared, writable: what SQLite does with its -shm file
            mem[0:4] = b'mmap'
            mem.flush()
        os.close(fd)
        with open(os.path.join(m.backing, 'f'), 'rb') as r:
            expect(r.read(4), b'mmap', 'bytes written through the mapping')
        os.symlink('f', m.path('s'))
        expect(os.readlink(m.path('s')), 'f', 'readlink')
        try:
            os.open(m.path('s'), os.O_RDONLY | os.O_NOFOLLOW)
            raise AssertionError('O_NOFOLLOW opened a symlink')
        except OSError as e:
            expect(e.errno, errno.ELOOP, 'O_NOFOLLOW error')
        expect(os.statvfs(m.mnt).f_bsize > 0, True, 'statfs')
        try:
            os.setxattr(f, 'user.k', b'v')
            raise AssertionError('setxattr succeeded')
        except OSError as e:
            expect(e.errno in (errno.ENOTSUP, errno.ENOSYS), True, 'setxattr error')
        # Locks are kept by the kernel: a second open file description cannot take a held flock.
        with open(f, 'rb') as a, open(f, 'rb') as b:
            fcntl.flock(a, fcntl.LOCK_EX)
            try:
                fcntl.flock(b, fcntl.LOCK_EX | fcntl.LOCK_NB)
                raise AssertionError('a second flock was granted')
            except BlockingIOError:
                pass
        # An unprivileged user reaches the mount, owns what it creates, and is held to the folders' modes.
        os.chmod(m.place, 0o755)
        os.mkdir(m.path('shared'))
        os.chmod(m.path('shared'), 0o777)  # past the umask

        def as_nobody(path):
            return subprocess.run(['setpriv', '--reuid=65534', '--regid=65534', '--clear-groups', 'dd', 'of=' + path,
                                   'conv=fsync', 'status=none'], input=b'user', capture_output=True).returncode

        expect(as_nobody(m.path('shared', 'u')), 0, 'exit code of the write as nobody')
        st = os.stat(os.path.join(m.backing, 'shared', 'u'))
        expect((st.st_uid, st.st_gid), (65534, 65534), 'owner of the file nobody made')
        expect(as_nobody(m.path('denied')) != 0, True, 'nobody writing into a folder of root\'s')
        expect(os.path.exists(os.path.join(m.backing, 'denied')), False, 'file nobody could not make')


def sqlite(db, sql):
    return subprocess.run(['sqlite3', '-batch', '-bail', db], input=sql, capture_output=True, text=True,
                          check=True).stdout.strip()


@test
def sqlite_commit_survives_a_cut_at_every_point():
    def prepare(b):
        sqlite(os.path.join(b, 'app.db'), "create table t(x text); insert into t values('before');")

    with Mount(prepare) as m:
        sqlite(m.path('app.db'), "pragma journal_mode=delete; pragma synchronous=extra; "
                                 "begin; insert into t values('committed'); commit;")
        m.unmount()
        n = m.points()
        if n < 3:
            raise AssertionError(f'only {n} points for a committed transaction')
        for k in range(n + 1):
            db = os.path.join(m.rebuild(k), 'app.db')
            expect(sqlite(db, 'pragma integrity_check;'), 'ok', f'integrity at point {k}')
            rows = sqlite(db, 'select group_concat(x) from t;')
            wanted = ('before', 'before,committed') if k < n else ('before,committed',)
            if rows not in wanted:
                raise AssertionError(f'rows at point {k}: {rows!r}')


@test
def sqlite_wal_works_on_the_mount():
    with Mount() as m:
        db = m.path('wal.db')
        sqlite(db, "pragma journal_mode=wal; create table t(x text);")
        sync_dir(m.mnt)  # SQLite syncs no folder when it creates the database itself
        sqlite(db, "pragma synchronous=extra; insert into t values('walrow');")
        expect(sqlite(db, 'select x from t;'), 'walrow', 'live row')
        out = m.rebuild(m.points())
        expect(sqlite(os.path.join(out, 'wal.db'), 'pragma integrity_check; select x from t;'), 'ok\nwalrow',
               'rebuilt at the last point')


def main():
    if os.geteuid() != 0:
        print('powercut_test.py: must run as root (it mounts a FUSE file system)', file=sys.stderr)
        return 1
    # ctest stops a test with SIGTERM: unwind, so that every mount is taken down.
    signal.signal(signal.SIGTERM, lambda *a: sys.exit(1))
    os.environ['HOME'] = tempfile.mkdtemp(prefix='korvid-powercut-home-')
    passed = failed = 0
    try:
        for fn in TESTS:
            started = time.monotonic()
            try:
                fn()
                passed += 1
                print(f'PASS {fn.__name__} ({time.monotonic() - started:.2f} s)', flush=True)
            except Exception as e:
                failed += 1
                print(f'FAIL {fn.__name__}: {type(e).__name__}: {e}', flush=True)
    finally:
        shutil.rmtree(os.environ['HOME'], ignore_errors=True)
    print(f'powercut: {passed} passed, {failed} failed')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
