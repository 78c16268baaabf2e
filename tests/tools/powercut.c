/* korvid_powercut: a pass-through FUSE file system that records what a power cut would leave behind.
 *
 *   korvid_powercut mount BACKING MOUNTPOINT JOURNAL [fuse options]
 *   korvid_powercut points JOURNAL
 *   korvid_powercut rebuild JOURNAL K OUT
 *
 * "mount" returns once the mount is ready, leaving a daemon whose pid is in JOURNAL/pid ("-f" keeps it in
 * the foreground instead); "fusermount3 -u MOUNTPOINT" ends it. Run as root, it lets other users in.
 *
 * Every call goes through to BACKING. Beside it, JOURNAL records the durable state under a strict model:
 * a file's bytes (and mode) become durable only at an fsync of that file, a folder's entries only at an
 * fsync of that folder. Point 0 is BACKING at mount; every fsync that changes the durable state is the
 * next point. "rebuild" writes the tree a power cut right after point K leaves.
 *
 * JOURNAL/log holds one record a line; JOURNAL/blobs/N holds file contents (blob 0 is the empty file):
 *   new ID f MODE BLOB | new ID d MODE | new ID l TARGET   an object first seen, with its state before any fsync
 *   point N                                               the records up to the next point make point N
 *   file ID MODE BLOB | dir ID MODE [NAME ID]...          the durable bytes or entries of an object
 * Names and targets are %XX-escaped. Object 1 is the root. The mount runs single-threaded, so the
 * bookkeeping needs no locks. BACKING is expected to be one file system (inode numbers identify objects). */
#define FUSE_USE_VERSION 31
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <limits.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

struct entry
{
    char* name;
    long id;
};

struct object
{
    char type; /* 'f', 'd' or 'l'; 0 for an id not declared */
    mode_t mode;
    long blob;             /* file: its durable bytes */
    char* target;          /* symlink */
    struct entry* entries; /* folder: its durable entries, sorted by name */
    size_t count;
};

static struct object* objects; /* indexed by id */
static long object_count;      /* highest id so far */
static long point_count;

static struct object* object (long id)
{
    static long capacity;
    if (id >= capacity)
    {
        long grown = capacity ? capacity : 1024;
        while (grown <= id)
            grown *= 2;
        objects = realloc (objects, grown * sizeof *objects);
        memset (objects + capacity, 0, (grown - capacity) * sizeof *objects);
        capacity = grown;
    }
    if (id > object_count)
        object_count = id;
    return &objects[id];
}

static void put_escaped (FILE* f, const char* s)
{
    for (; *s; s++)
    {
        unsigned char c = (unsigned char) *s;
        if (c <= ' ' || c >= 0x7f || c == '%')
            fprintf (f, "%%%02x", c);
        else
            fputc (c, f);
    }
}

static char* unescape (char* s)
{
    char* out = s;
    for (char* in = s; *in; in++)
    {
        unsigned int c;
        if (*in == '%' && sscanf (in + 1, "%2x", &c) == 1)
        {
            *out++ = (char) c;
            in += 2;
        }
        else
            *out++ = *in;
    }
    *out = 0;
    return s;
}

static int by_name (const void* a, const void* b)
{
    return strcmp (((const struct entry*) a)->name, ((const struct entry*) b)->name);
}

static void free_entries (struct entry* e, size_t n)
{
    for (size_t i = 0; i < n; i++)
        free (e[i].name);
    free (e);
}

/* Applies one record to the in-memory state; the mount and the rebuild share it, so both read the
 * journal the same way. Returns the point number for a "point" record, else -1. */
static long apply (char* line)
{
    char* save;
    char* kind = strtok_r (line, " \n", &save);
    char* f[3] = { 0 };
    if (! kind)
        return -1;
    if (strcmp (kind, "point") == 0)
        return strtol (strtok_r (NULL, " \n", &save), NULL, 10);
    long id = strtol (strtok_r (NULL, " \n", &save), NULL, 10);
    struct object* o = object (id);
    if (strcmp (kind, "dir") == 0)
    {
        o->mode = strtol (strtok_r (NULL, " \n", &save), NULL, 8);
        free_entries (o->entries, o->count);
        o->entries = NULL;
        o->count = 0;
        char* name;
        while ((name = strtok_r (NULL, " \n", &save)))
        {
            o->entries = realloc (o->entries, (o->count + 1) * sizeof *o->entries);
            o->entries[o->count].name = strdup (unescape (name));
            o->entries[o->count++].id = strtol (strtok_r (NULL, " \n", &save), NULL, 10);
        }
        return -1;
    }
    for (int i = 0; i < 3; i++)
        f[i] = strtok_r (NULL, " \n", &save);
    if (strcmp (kind, "file") == 0)
    {
        o->mode = strtol (f[0], NULL, 8);
        o->blob = strtol (f[1], NULL, 10);
    }
    else if (strcmp (kind, "new") == 0)
    {
        o->type = f[0][0];
        if (o->type == 'l')
            o->target = strdup (unescape (f[1]));
        else
            o->mode = strtol (f[1], NULL, 8);
        if (o->type == 'f')
            o->blob = strtol (f[2], NULL, 10);
    }
    return -1;
}

/*==============================================================================
 * Recording, while mounted */

static int backing = -1;
static int journal = -1;
static int blobs = -1;
static FILE* log_file;
static long blob_count;

struct inode_id
{
    ino_t ino;
    long id;
    struct inode_id* next;
};
static struct inode_id* inode_ids[4096];

static struct inode_id** inode_slot (ino_t ino)
{
    struct inode_id** p = &inode_ids[ino % 4096];
    while (*p && (*p)->ino != ino)
        p = &(*p)->next;
    return p;
}

/* Once an inode loses its last name its number can be handed to a new file: that one must get a new
 * identity. Handles still open keep the old identity in their own record. */
static void forget_inode (ino_t ino)
{
    struct inode_id** p = inode_slot (ino);
    if (*p)
    {
        struct inode_id* gone = *p;
        *p = gone->next;
        free (gone);
    }
}

/* Writes a record to the journal, flushed before the caller is answered, and applies it. */
static int record (const char* format, ...)
{
    char* text;
    va_list args;
    va_start (args, format);
    int n = vasprintf (&text, format, args);
    va_end (args);
    if (n < 0)
        return -ENOMEM;
    int ok = fprintf (log_file, "%s\n", text) >= 0 && fflush (log_file) == 0;
    apply (text);
    free (text);
    return ok ? 0 : -EIO;
}

/* Copies what fd holds into a new blob; returns its number, 0 for an empty file, or -errno. */
static long save_blob (int fd)
{
    char buffer[65536];
    ssize_t got = pread (fd, buffer, sizeof buffer, 0);
    if (got <= 0)
        return got < 0 ? -errno : 0;
    long number = ++blob_count;
    char name[32];
    snprintf (name, sizeof name, "%ld", number);
    int out = openat (blobs, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0)
        return -errno;
    off_t at = 0;
    while (got > 0)
    {
        if (write (out, buffer, got) != got)
            break;
        at += got;
        got = pread (fd, buffer, sizeof buffer, at);
    }
    int failed = got != 0 || close (out) != 0;
    return failed ? -EIO : number;
}

static int open_blob (int dir, long number)
{
    char name[32];
    snprintf (name, sizeof name, "%ld", number);
    return number ? openat (dir, name, O_RDONLY | O_CLOEXEC) : open ("/dev/null", O_RDONLY | O_CLOEXEC);
}

static int same_blob (long a, long b)
{
    if (a == b)
        return 1;
    int fa = open_blob (blobs, a), fb = open_blob (blobs, b);
    char ba[65536], bb[65536];
    ssize_t na = 0, nb = 0;
    int same = fa >= 0 && fb >= 0;
    while (same && (na = read (fa, ba, sizeof ba)) == (nb = read (fb, bb, sizeof bb)) && na > 0)
        same = memcmp (ba, bb, na) == 0;
    same = same && na == 0 && nb == 0;
    close (fa);
    close (fb);
    return same;
}

/* The identity of the object at dir/name, declaring a new one the first time its inode is seen. A new
 * file is durable as empty until fsynced; at mount (with_content) it is durable as it is. */
static long identify (int dir, const char* name, const struct stat* st, int with_content)
{
    struct inode_id** slot = inode_slot (st->st_ino);
    if (*slot)
        return (*slot)->id;
    long id = object_count + 1;
    int err = 0;
    mode_t mode = st->st_mode & 07777;
    if (S_ISDIR (st->st_mode))
        err = record ("new %ld d %o", id, mode);
    else if (S_ISLNK (st->st_mode))
    {
        char target[PATH_MAX + 1];
        ssize_t n = readlinkat (dir, name, target, PATH_MAX);
        if (n < 0)
            return -errno;
        target[n] = 0;
        char* escaped;
        size_t size;
        FILE* f = open_memstream (&escaped, &size);
        put_escaped (f, target);
        fclose (f);
        err = record ("new %ld l %s", id, escaped);
        free (escaped);
    }
    else
    {
        long blob = 0;
        if (with_content)
        {
            int fd = openat (dir, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            blob = fd < 0 ? -errno : save_blob (fd);
            if (fd >= 0)
                close (fd);
        }
        err = blob < 0 ? (int) blob : record ("new %ld f %o %ld", id, mode, blob);
    }
    if (err)
        return err;
    *slot = calloc (1, sizeof **slot);
    (*slot)->ino = st->st_ino;
    (*slot)->id = id;
    return id;
}

/* The folder's entries as they are now, with their identities, sorted by name. Other kinds of files
 * (fifos, sockets, devices) are outside the model. */
static int read_entries (int fd, int with_content, struct entry** out, size_t* count)
{
    *out = NULL;
    *count = 0;
    int d = openat (fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = d < 0 ? NULL : fdopendir (d);
    if (! dir)
        return -errno;
    struct dirent* de;
    struct stat st;
    int err = 0;
    while (! err && (de = readdir (dir)))
    {
        if (strcmp (de->d_name, ".") == 0 || strcmp (de->d_name, "..") == 0)
            continue;
        if (fstatat (d, de->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0
            || ! (S_ISREG (st.st_mode) || S_ISDIR (st.st_mode) || S_ISLNK (st.st_mode)))
            continue;
        long id = identify (d, de->d_name, &st, with_content);
        if (id < 0)
        {
            err = (int) id;
            break;
        }
        *out = realloc (*out, (*count + 1) * sizeof **out);
        (*out)[*count].name = strdup (de->d_name);
        (*out)[(*count)++].id = id;
    }
    closedir (dir);
    qsort (*out, *count, sizeof **out, by_name);
    return err;
}

static char* dir_record (long id, mode_t mode, const struct entry* e, size_t n)
{
    char* text;
    size_t size;
    FILE* f = open_memstream (&text, &size);
    fprintf (f, "dir %ld %o", id, mode);
    for (size_t i = 0; i < n; i++)
    {
        fputc (' ', f);
        put_escaped (f, e[i].name);
        fprintf (f, " %ld", e[i].id);
    }
    fclose (f);
    return text;
}

/* Makes the folder's current entries durable; a new point when they differ from the durable ones. */
static int sync_dir (int fd, long id, int with_content)
{
    struct entry* e;
    size_t n;
    struct stat st;
    if (fstat (fd, &st) != 0)
        return -errno;
    int err = read_entries (fd, with_content, &e, &n);
    for (size_t i = 0; with_content && ! err && i < n; i++)
    {
        int sub =
            objects[e[i].id].type == 'd' ? openat (fd, e[i].name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
        if (sub >= 0)
            err = sync_dir (sub, e[i].id, 1);
        if (sub >= 0)
            close (sub);
    }
    struct object* o = object (id);
    char* now = dir_record (id, st.st_mode & 07777, e, n);
    char* before = dir_record (id, o->mode, o->entries, o->count);
    if (! err && strcmp (now, before) != 0)
    {
        if (! with_content)
            err = record ("point %ld", ++point_count);
        err = err ? err : record ("%s", now);
    }
    free (now);
    free (before);
    free_entries (e, n);
    return err;
}

/* Makes the file's current bytes and mode durable; a new point when they differ from the durable ones. */
static int sync_file (int fd, long id)
{
    char path[64];
    snprintf (path, sizeof path, "/proc/self/fd/%d", fd);
    int r = open (path, O_RDONLY | O_CLOEXEC); /* the handle may be write-only, or its name gone */
    struct stat st;
    if (r < 0)
        return -errno;
    long blob = fstat (r, &st) == 0 ? save_blob (r) : -errno;
    close (r);
    if (blob < 0)
        return (int) blob;
    struct object* o = object (id);
    mode_t mode = st.st_mode & 07777;
    if (mode == o->mode && same_blob (blob, o->blob))
    {
        char name[32];
        snprintf (name, sizeof name, "%ld", blob);
        if (blob)
            unlinkat (blobs, name, 0);
        return 0;
    }
    int err = record ("point %ld", ++point_count);
    return err ? err : record ("file %ld %o %ld", id, mode, blob);
}

/*==============================================================================
 * The pass-through file system */

struct handle
{
    int fd;
    long id;
    DIR* dir;
};

#define HANDLE(fi) ((struct handle*) (uintptr_t) (fi)->fh)

/* Paths from FUSE start with '/'; every call works relative to the BACKING folder's descriptor. */
static const char* rel (const char* path) { return path[1] ? path + 1 : "."; }

static int fail (int result) { return result < 0 ? -errno : result; }

/* The daemon runs as root: new files belong to the caller, as they would on a local file system. */
static void give_to_caller (const char* path)
{
    if (geteuid() == 0)
        fchownat (backing, rel (path), fuse_get_context()->uid, fuse_get_context()->gid, AT_SYMLINK_NOFOLLOW);
}

static int declare (const char* path)
{
    struct stat st;
    if (fstatat (backing, rel (path), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return -errno;
    long id = identify (backing, rel (path), &st, 0);
    return id < 0 ? (int) id : 0;
}

static int open_handle (int fd, struct fuse_file_info* fi, DIR* dir)
{
    struct stat st;
    long id = fstat (fd, &st) == 0 ? identify (fd, "", &st, 0) : -errno;
    if (id < 0)
    {
        dir ? closedir (dir) : close (fd);
        return (int) id;
    }
    struct handle* h = malloc (sizeof *h);
    *h = (struct handle){ fd, id, dir };
    fi->fh = (uintptr_t) h;
    return 0;
}

static void* pc_init (struct fuse_conn_info* conn, struct fuse_config* cfg)
{
    (void) conn;
    cfg->use_ino = 1;     /* st_ino as in BACKING, so programs comparing inodes see real ones */
    cfg->hard_remove = 1; /* no .fuse_hidden files in BACKING for unlinked open files */
    cfg->nullpath_ok = 1;
    /* The daemon's pid, so that a script can wait for it after unmounting. */
    FILE* f = fdopen (openat (journal, "pid", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644), "w");
    if (f)
    {
        fprintf (f, "%d\n", (int) getpid());
        fclose (f);
    }
    return NULL;
}

static int pc_getattr (const char* path, struct stat* st, struct fuse_file_info* fi)
{
    return fail (fi ? fstat (HANDLE (fi)->fd, st) : fstatat (backing, rel (path), st, AT_SYMLINK_NOFOLLOW));
}

static int pc_readlink (const char* path, char* buf, size_t size)
{
    ssize_t n = readlinkat (backing, rel (path), buf, size - 1);
    if (n < 0)
        return -errno;
    buf[n] = 0;
    return 0;
}

static int pc_mkdir (const char* path, mode_t mode)
{
    if (mkdirat (backing, rel (path), mode) != 0)
        return -errno;
    give_to_caller (path);
    return declare (path);
}

static int pc_symlink (const char* target, const char* path)
{
    if (symlinkat (target, backing, rel (path)) != 0)
        return -errno;
    give_to_caller (path);
    return declare (path);
}

static int pc_unlink (const char* path)
{
    struct stat st;
    int known = fstatat (backing, rel (path), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (unlinkat (backing, rel (path), 0) != 0)
        return -errno;
    if (known && st.st_nlink <= 1)
        forget_inode (st.st_ino);
    return 0;
}

static int pc_rmdir (const char* path)
{
    struct stat st;
    int known = fstatat (backing, rel (path), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (unlinkat (backing, rel (path), AT_REMOVEDIR) != 0)
        return -errno;
    if (known)
        forget_inode (st.st_ino);
    return 0;
}

static int pc_rename (const char* from, const char* to, unsigned int flags)
{
    struct stat source, victim;
    int replaces = ! (flags & RENAME_EXCHANGE) && fstatat (backing, rel (to), &victim, AT_SYMLINK_NOFOLLOW) == 0
                   && fstatat (backing, rel (from), &source, AT_SYMLINK_NOFOLLOW) == 0;
    if (renameat2 (backing, rel (from), backing, rel (to), flags) != 0)
        return -errno;
    if (replaces && victim.st_ino != source.st_ino && (S_ISDIR (victim.st_mode) || victim.st_nlink <= 1))
        forget_inode (victim.st_ino);
    return 0;
}

static int pc_link (const char* from, const char* to)
{
    return fail (linkat (backing, rel (from), backing, rel (to), 0));
}

static int pc_chmod (const char* path, mode_t mode, struct fuse_file_info* fi)
{
    return fail (fi ? fchmod (HANDLE (fi)->fd, mode) : fchmodat (backing, rel (path), mode, 0));
}

static int pc_chown (const char* path, uid_t uid, gid_t gid, struct fuse_file_info* fi)
{
    return fail (fi ? fchown (HANDLE (fi)->fd, uid, gid)
                    : fchownat (backing, rel (path), uid, gid, AT_SYMLINK_NOFOLLOW));
}

static int pc_truncate (const char* path, off_t size, struct fuse_file_info* fi)
{
    if (fi)
        return fail (ftruncate (HANDLE (fi)->fd, size));
    int fd = openat (backing, rel (path), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    int result = fail (ftruncate (fd, size));
    close (fd);
    return result;
}

static int pc_utimens (const char* path, const struct timespec tv[2], struct fuse_file_info* fi)
{
    return fail (fi ? futimens (HANDLE (fi)->fd, tv) : utimensat (backing, rel (path), tv, AT_SYMLINK_NOFOLLOW));
}

/* The kernel has already followed (or refused, for O_NOFOLLOW) any symlink on the way: the name that
 * reaches us is never one to follow. */
static int pc_open (const char* path, struct fuse_file_info* fi)
{
    int fd = openat (backing, rel (path), fi->flags | O_NOFOLLOW | O_CLOEXEC);
    return fd < 0 ? -errno : open_handle (fd, fi, NULL);
}

static int pc_create (const char* path, mode_t mode, struct fuse_file_info* fi)
{
    int fd = openat (backing, rel (path), fi->flags | O_CREAT | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        return -errno;
    give_to_caller (path);
    return open_handle (fd, fi, NULL);
}

static int pc_read (const char* path, char* buf, size_t size, off_t off, struct fuse_file_info* fi)
{
    (void) path;
    return fail (pread (HANDLE (fi)->fd, buf, size, off));
}

static int pc_write (const char* path, const char* buf, size_t size, off_t off, struct fuse_file_info* fi)
{
    (void) path;
    return fail (pwrite (HANDLE (fi)->fd, buf, size, off));
}

static int pc_statfs (const char* path, struct statvfs* st)
{
    (void) path;
    return fail (fstatvfs (backing, st));
}

static int pc_release (const char* path, struct fuse_file_info* fi)
{
    (void) path;
    close (HANDLE (fi)->fd);
    free (HANDLE (fi));
    return 0;
}

static int pc_fsync (const char* path, int datasync, struct fuse_file_info* fi)
{
    (void) path;
    struct handle* h = HANDLE (fi);
    if ((datasync ? fdatasync (h->fd) : fsync (h->fd)) != 0)
        return -errno;
    return sync_file (h->fd, h->id);
}

static int pc_fallocate (const char* path, int mode, off_t off, off_t len, struct fuse_file_info* fi)
{
    (void) path;
    return fail (fallocate (HANDLE (fi)->fd, mode, off, len));
}

static int pc_opendir (const char* path, struct fuse_file_info* fi)
{
    int fd = openat (backing, rel (path), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR* dir = fd < 0 ? NULL : fdopendir (fd);
    if (! dir)
    {
        int err = -errno;
        if (fd >= 0)
            close (fd);
        return err;
    }
    return open_handle (fd, fi, dir);
}

static int pc_readdir (const char* path, void* buf, fuse_fill_dir_t fill, off_t off, struct fuse_file_info* fi,
                       enum fuse_readdir_flags flags)
{
    (void) path;
    (void) off;
    (void) flags;
    DIR* dir = HANDLE (fi)->dir;
    struct dirent* de;
    rewinddir (dir); /* offset 0 to every entry: libfuse keeps the whole listing */
    while ((de = readdir (dir)))
    {
        struct stat st = { .st_ino = de->d_ino, .st_mode = (mode_t) DTTOIF (de->d_type) };
        if (fill (buf, de->d_name, &st, 0, 0))
            break;
    }
    return 0;
}

static int pc_releasedir (const char* path, struct fuse_file_info* fi)
{
    (void) path;
    closedir (HANDLE (fi)->dir);
    free (HANDLE (fi));
    return 0;
}

static int pc_fsyncdir (const char* path, int datasync, struct fuse_file_info* fi)
{
    (void) path;
    (void) datasync;
    struct handle* h = HANDLE (fi);
    if (fsync (h->fd) != 0)
        return -errno;
    return sync_dir (h->fd, h->id, 0);
}

/* No lock or flock operations: the kernel then keeps POSIX and flock locks itself, which is all that
 * processes sharing this one mount need. No xattr operations: callers get ENOTSUP. */
static const struct fuse_operations operations = {
    .init = pc_init,
    .getattr = pc_getattr,
    .readlink = pc_readlink,
    .mkdir = pc_mkdir,
    .symlink = pc_symlink,
    .unlink = pc_unlink,
    .rmdir = pc_rmdir,
    .rename = pc_rename,
    .link = pc_link,
    .chmod = pc_chmod,
    .chown = pc_chown,
    .truncate = pc_truncate,
    .utimens = pc_utimens,
    .open = pc_open,
    .create = pc_create,
    .read = pc_read,
    .write = pc_write,
    .statfs = pc_statfs,
    .release = pc_release,
    .fsync = pc_fsync,
    .fallocate = pc_fallocate,
    .opendir = pc_opendir,
    .readdir = pc_readdir,
    .releasedir = pc_releasedir,
    .fsyncdir = pc_fsyncdir,
};

static int mount_command (int argc, char** argv)
{
    umask (0); /* modes arrive with the caller's umask applied */
    backing = open (argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (backing < 0)
        return perror (argv[2]), 1;
    mkdir (argv[4], 0755);
    journal = open (argv[4], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (journal < 0 || mkdirat (journal, "blobs", 0755) != 0)
        return fprintf (stderr, "%s: cannot start a journal there (it must be new or empty)\n", argv[4]), 1;
    blobs = openat (journal, "blobs", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    log_file = fdopen (openat (journal, "log", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644), "w");
    struct stat root;
    int err = ! log_file || blobs < 0 || fstat (backing, &root) != 0 ? -EIO : record ("point 0");
    if (! err)
    {
        long id = identify (backing, ".", &root, 1);
        err = id < 0 ? (int) id : sync_dir (backing, id, 1);
    }
    if (err)
        return fprintf (stderr, "%s: cannot record the starting state: %s\n", argv[2], strerror (-err)), 1;

    char options[] = "default_permissions,fsname=korvid_powercut,subtype=korvid_powercut";
    char* args[64] = { argv[0], argv[3], "-s", "-o", options };
    int n = 5;
    if (geteuid() == 0)
        args[n++] = "-oallow_other"; /* so that steps run as another user can reach the mount */
    for (int i = 5; i < argc && n < 63; i++)
        args[n++] = argv[i];
    return fuse_main (n, args, &operations, NULL);
}

/*==============================================================================
 * Reading a journal back */

/* Replays the journal up to point k (all of it for LONG_MAX); returns the last point replayed. */
static long replay (const char* dir, long k)
{
    char path[PATH_MAX];
    snprintf (path, sizeof path, "%s/log", dir);
    FILE* f = fopen (path, "r");
    if (! f)
        return perror (path), -1;
    char* line = NULL;
    size_t size = 0;
    long last = -1;
    while (getline (&line, &size, f) > 0)
    {
        long point = apply (line);
        if (point > k)
            break;
        if (point >= 0)
            last = point;
    }
    free (line);
    fclose (f);
    return last;
}

static char** first_path; /* where a file was first written, for its further hard links */
static char* written;     /* folders already written, so that a durable cycle cannot recurse forever */

static int write_tree (int out, const char* at, int from, long id)
{
    struct object* o = &objects[id];
    int err = 0;
    for (size_t i = 0; ! err && i < o->count; i++)
    {
        const char* name = o->entries[i].name;
        long child = o->entries[i].id;
        struct object* c = &objects[child];
        char path[PATH_MAX];
        snprintf (path, sizeof path, "%s%s%s", at, *at ? "/" : "", name);
        if (c->type == 'l')
            err = symlinkat (c->target, from, name);
        else if (c->type == 'f' && first_path[child])
            err = linkat (out, first_path[child], out, path, 0);
        else if (c->type == 'f')
        {
            int src = open_blob (blobs, c->blob);
            int dst = openat (from, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            char buffer[65536];
            ssize_t n = 0;
            while (src >= 0 && dst >= 0 && (n = read (src, buffer, sizeof buffer)) > 0 && write (dst, buffer, n) == n)
                ;
            err = src < 0 || dst < 0 || n != 0 || fchmod (dst, c->mode) != 0 || close (dst) != 0 ? -1 : 0;
            close (src);
            first_path[child] = strdup (path);
        }
        else if (c->type == 'd' && written[child])
            fprintf (stderr, "%s: this folder is durable in two places; written once\n", path);
        else if (c->type == 'd')
        {
            written[child] = 1;
            int sub = mkdirat (from, name, 0700) == 0 ? openat (from, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
            /* The folder's mode comes last: a read-only folder must still be filled. */
            err = sub < 0 || write_tree (out, path, sub, child) != 0 || fchmod (sub, c->mode) != 0 ? -1 : 0;
            close (sub);
        }
        if (err)
            perror (path);
    }
    return err;
}

static int rebuild_command (char** argv)
{
    char* end;
    long k = strtol (argv[3], &end, 10);
    if (*end || k < 0 || replay (argv[2], k) != k)
        return fprintf (stderr, "%s: no point %s in this journal\n", argv[2], argv[3]), 1;
    char path[PATH_MAX];
    snprintf (path, sizeof path, "%s/blobs", argv[2]);
    blobs = open (path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    mkdir (argv[4], 0700);
    int out = open (argv[4], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* check = out < 0 ? NULL : fdopendir (dup (out));
    int entries = 0;
    while (check && readdir (check))
        entries++;
    if (blobs < 0 || ! check || entries > 2)
        return fprintf (stderr, "%s: must be an empty folder, beside a readable journal\n", argv[4]), 1;
    closedir (check);
    first_path = calloc (object_count + 1, sizeof *first_path);
    written = calloc (object_count + 1, 1);
    written[1] = 1;
    return write_tree (out, "", out, 1) != 0 || fchmod (out, objects[1].mode) != 0;
}

int main (int argc, char** argv)
{
    if (argc >= 5 && strcmp (argv[1], "mount") == 0)
        return mount_command (argc, argv);
    if (argc == 3 && strcmp (argv[1], "points") == 0)
    {
        long n = replay (argv[2], LONG_MAX);
        return n < 0 ? 1 : (printf ("%ld\n", n), 0);
    }
    if (argc == 5 && strcmp (argv[1], "rebuild") == 0)
        return rebuild_command (argv);
    fprintf (stderr,
             "usage: %s mount BACKING MOUNTPOINT JOURNAL [fuse options]\n"
             "       %s points JOURNAL\n"
             "       %s rebuild JOURNAL K OUT\n",
             argv[0], argv[0], argv[0]);
    return 2;
}
