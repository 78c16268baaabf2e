/*
 * Maps the portable open flags and descriptor calls onto POSIX system calls, each a thin wrapper
 * that passes the system's -1 or false back with errno as the call left it. open() goes through
 * openAt() with the current folder, so full paths and folder-relative names take the same route.
 * FileSystem::infoFrom turns each stat result into a FileInfo.
 */
#include "platform/FileDescriptor.h"

#include "platform/FileSystem.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// With AT_FDCWD the *at calls take a relative name from the current folder and a full path as it
// stands.
const int FileDescriptor::currentFolder = AT_FDCWD;

namespace
{
int systemFlags (int flags)
{
    // O_CLOEXEC on every descriptor keeps it out of child processes; writeOnly picks O_WRONLY and
    // anything else opens O_RDONLY.
    auto result = O_CLOEXEC | ((flags & FileDescriptor::writeOnly) != 0 ? O_WRONLY : O_RDONLY);

    // Each of our bits sets one system flag; toFlush has no entry here, so a flush-only open is a
    // plain read-only one.
    for (const auto& [ours, theirs] :
         { std::pair{ FileDescriptor::create, O_CREAT }, std::pair{ FileDescriptor::exclusive, O_EXCL },
           std::pair{ FileDescriptor::truncate, O_TRUNC }, std::pair{ FileDescriptor::append, O_APPEND },
           std::pair{ FileDescriptor::folderOnly, O_DIRECTORY }, std::pair{ FileDescriptor::noFollow, O_NOFOLLOW },
           std::pair{ FileDescriptor::nonBlocking, O_NONBLOCK }, std::pair{ FileDescriptor::noTerminal, O_NOCTTY } })
        if ((flags & ours) != 0)
            result |= theirs;

    return result;
}
} // namespace

int FileDescriptor::open (const juce::File& path, int flags, int mode)
{
    return openAt (currentFolder, path.getFullPathName().toRawUTF8(), flags, mode);
}

int FileDescriptor::openAt (int folder, const char* name, int flags, int mode)
{
    // mode only takes effect when create makes a new file.
    return ::openat (folder, name, systemFlags (flags), (mode_t) mode);
}

int FileDescriptor::duplicate (int fd) { return ::fcntl (fd, F_DUPFD_CLOEXEC, 0); }

int FileDescriptor::close (int fd) { return ::close (fd); }

juce::int64 FileDescriptor::read (int fd, void* buffer, size_t count)
{
    return (juce::int64)::read (fd, buffer, count);
}

juce::int64 FileDescriptor::write (int fd, const void* bytes, size_t count)
{
    return (juce::int64)::write (fd, bytes, count);
}

bool FileDescriptor::flush (int fd)
{
#if defined(__APPLE__)
    // fsync on macOS leaves the bytes in the drive's cache; only F_FULLFSYNC asks the drive to write them. A file
    // system that does not know it still takes a plain fsync.
    if (::fcntl (fd, F_FULLFSYNC) == 0)
        return true;
#endif
    // Reached on systems without F_FULLFSYNC, and on macOS when the file system refuses it.
    return ::fsync (fd) == 0;
}

// Offset 0 and length 0 cover the whole file; any error is ignored, since a later flush() still
// does the real work.
void FileDescriptor::startFlush (int fd)
{
#if defined(SYNC_FILE_RANGE_WRITE)
    ::sync_file_range (fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    (void) fd;
#endif
}

// Offset 0 and length 0 cover the whole file; a failure changes nothing but the read-ahead, so it
// is ignored.
void FileDescriptor::willReadOnce (int fd)
{
#if defined(POSIX_FADV_SEQUENTIAL)
    ::posix_fadvise (fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#else
    (void) fd;
#endif
}

bool FileDescriptor::infoOf (int fd, FileInfo& info)
{
    struct stat found
    {
    };

    if (::fstat (fd, &found) != 0)
        return false;

    info = FileSystem::infoFrom (&found);
    return true;
}

bool FileDescriptor::sizeOf (int fd, juce::int64& size)
{
    struct stat found
    {
    };

    if (::fstat (fd, &found) != 0)
        return false;

    size = (juce::int64) found.st_size;
    return true;
}

bool FileDescriptor::infoAt (int folder, const char* name, FileInfo& info)
{
    struct stat found
    {
    };

    // AT_SYMLINK_NOFOLLOW describes a link at name itself rather than what it points to.
    if (::fstatat (folder, name, &found, AT_SYMLINK_NOFOLLOW) != 0)
        return false;

    info = FileSystem::infoFrom (&found);
    return true;
}

bool FileDescriptor::setMode (int fd, int mode) { return ::fchmod (fd, (mode_t) mode) == 0; }

bool FileDescriptor::setModified (int fd, juce::Time time)
{
    const auto ms = time.toMilliseconds();
    struct timespec times[2]{};
    // Access and modification get the same time, split into seconds and nanoseconds: 1500 ms gives
    // tv_sec 1 and tv_nsec 500000000.
    times[0].tv_sec = times[1].tv_sec = (time_t) (ms / 1000);
    times[0].tv_nsec = times[1].tv_nsec = (long) (ms % 1000) * 1000000;
    return ::futimens (fd, times) == 0;
}

bool FileDescriptor::makeFolderAt (int folder, const char* name, int mode)
{
    return ::mkdirat (folder, name, (mode_t) mode) == 0;
}

bool FileDescriptor::listFolder (int fd, std::vector<std::string>& names)
{
    // The listing takes its descriptor over: it gets a copy, so that fd stays the caller's.
    const auto copy = duplicate (fd);

    if (copy < 0)
        return false;

    auto* listing = ::fdopendir (copy);

    if (listing == nullptr)
    {
        // errno is saved around the close so that the caller sees fdopendir's error, not one from
        // close.
        const auto error = errno;
        ::close (copy);
        errno = error;
        return false;
    }

    while (const auto* entry = ::readdir (listing))
        if (std::string name (entry->d_name); name != "." && name != "..")
            names.push_back (name);

    ::closedir (listing);
    return true;
}
