/*
 * Maps the FileSystem calls onto POSIX system calls, each given a path's full UTF-8 text and each
 * reporting failure as the call does, with false or an empty optional and errno left set. Stat
 * results pass through infoFrom into a FileInfo, which lookAt, lookThrough and other platform
 * classes share. Renames that must not replace, and swaps, use renameat2 on Linux and renamex_np
 * on macOS, and fail with EINVAL elsewhere.
 */
#include "platform/FileSystem.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace
{
const char* raw (const juce::File& f) { return f.getFullPathName().toRawUTF8(); }
} // namespace

// POSIX files always carry mode bits, so the value is fixed true here.
const bool FileSystem::filesHaveModes = true;

FileInfo FileSystem::infoFrom (const void* systemInfo)
{
    // systemInfo must point at a struct stat filled by stat or lstat; the untyped parameter means
    // the header needs no system type.
    const auto& found = *static_cast<const struct stat*> (systemInfo);
    FileInfo info;
    // Anything that is not a regular file, folder or link, such as a device, pipe or socket,
    // becomes other.
    info.type = S_ISREG (found.st_mode)   ? FileInfo::Type::file
                : S_ISDIR (found.st_mode) ? FileInfo::Type::folder
                : S_ISLNK (found.st_mode) ? FileInfo::Type::link
                                          : FileInfo::Type::other;
    info.size = (juce::int64) found.st_size;
    // Masking with 07777 drops the file-type bits: a regular file with st_mode 0100644 gives 0644,
    // and a sticky folder with 041777 gives 01777.
    info.mode = (int) (found.st_mode & 07777);
    info.owner = (juce::uint32) found.st_uid;
    info.group = (juce::uint32) found.st_gid;
    info.device = (juce::uint64) found.st_dev;
    info.inode = (juce::uint64) found.st_ino;
    info.links = (juce::int64) found.st_nlink;
#if defined(__APPLE__)
    // macOS names the modification time st_mtimespec and Linux st_mtim; both split it into whole
    // seconds and nanoseconds.
    info.modifiedSeconds = (juce::int64) found.st_mtimespec.tv_sec;
    info.modifiedNanoseconds = (juce::int64) found.st_mtimespec.tv_nsec;
#else
    info.modifiedSeconds = (juce::int64) found.st_mtim.tv_sec;
    info.modifiedNanoseconds = (juce::int64) found.st_mtim.tv_nsec;
#endif
    return info;
}

bool FileSystem::lookAt (const juce::File& path, FileInfo& info)
{
    struct stat found
    {
    };

    // lstat describes a link itself, so a link is reported with type link.
    if (::lstat (raw (path), &found) != 0)
        return false;

    info = infoFrom (&found);
    return true;
}

bool FileSystem::lookThrough (const juce::File& path, FileInfo& info)
{
    struct stat found
    {
    };

    // stat follows links, so a link whose target is missing fails here with errno set.
    if (::stat (raw (path), &found) != 0)
        return false;

    info = infoFrom (&found);
    return true;
}

std::optional<std::string> FileSystem::readLink (const juce::File& path)
{
    char target[4096];
    // readlink does not end the text with NUL, so the returned length bounds the string.
    const auto length = ::readlink (raw (path), target, sizeof (target));

    if (length < 0)
        return std::nullopt;

    return std::string (target, (size_t) length);
}

bool FileSystem::listFolder (const juce::File& path, std::vector<std::string>& names)
{
    auto* folder = ::opendir (raw (path));

    if (folder == nullptr)
        return false;

    // Names are appended to whatever names already holds, in the order the file system returns
    // them.
    while (const auto* entry = ::readdir (folder))
        if (std::string name (entry->d_name); name != "." && name != "..")
            names.push_back (name);

    ::closedir (folder);
    return true;
}

bool FileSystem::rename (const juce::File& from, const juce::File& to)
{
    // On POSIX, std::rename replaces an existing file at to in one step.
    return std::rename (raw (from), raw (to)) == 0;
}

bool FileSystem::renameNoReplace (const juce::File& from, const juce::File& to)
{
#if defined(__linux__)
    // With RENAME_NOREPLACE the kernel fails with EEXIST when to exists, leaving no gap between
    // the check and the move.
    return ::renameat2 (AT_FDCWD, raw (from), AT_FDCWD, raw (to), RENAME_NOREPLACE) == 0;
#elif defined(__APPLE__)
    return ::renamex_np (raw (from), raw (to), RENAME_EXCL) == 0;
#else
    // Where no one-step call exists, callers see EINVAL, as the header promises.
    errno = EINVAL;
    return false;
#endif
}

bool FileSystem::swap (const juce::File& a, const juce::File& b)
{
#if defined(__linux__)
    // RENAME_EXCHANGE trades both names in one step; both must exist.
    return ::renameat2 (AT_FDCWD, raw (a), AT_FDCWD, raw (b), RENAME_EXCHANGE) == 0;
#elif defined(__APPLE__)
    return ::renamex_np (raw (a), raw (b), RENAME_SWAP) == 0;
#else
    errno = EINVAL;
    return false;
#endif
}

bool FileSystem::link (const juce::File& existing, const juce::File& to)
{
    return ::link (raw (existing), raw (to)) == 0;
}

// unlink refuses folders.
bool FileSystem::remove (const juce::File& path) { return ::unlink (raw (path)) == 0; }

bool FileSystem::removeTree (const juce::File& path)
{
    // isDirectory is true for a link to a folder, so the link check keeps the folder behind a link
    // from being emptied; deleteFile then removes the link itself.
    if (path.isDirectory() && ! path.isSymbolicLink())
        path.deleteRecursively (false);
    else
        path.deleteFile();

    // Success is judged by lstat finding nothing at path afterwards, not by the deletions' own
    // results.
    FileInfo info;
    return ! lookAt (path, info);
}

// mkdir's mode is still reduced by the umask.
bool FileSystem::makeFolder (const juce::File& path, int mode) { return ::mkdir (raw (path), (mode_t) mode) == 0; }

bool FileSystem::setMode (const juce::File& path, int mode) { return ::chmod (raw (path), (mode_t) mode) == 0; }

bool FileSystem::mayAccess (const juce::File& path, int access)
{
    // With neither flag the mode is 0, F_OK, which asks only whether path exists; write|search
    // becomes W_OK|X_OK.
    const auto mode = ((access & write) != 0 ? W_OK : 0) | ((access & search) != 0 ? X_OK : 0);
    // AT_EACCESS checks with the effective user and group ids.
    return ::faccessat (AT_FDCWD, raw (path), mode, AT_EACCESS) == 0;
}

std::optional<std::string> FileSystem::realPath (const juce::File& path)
{
    // With nullptr, realpath allocates the result, which is freed once it has been copied.
    auto* real = ::realpath (raw (path), nullptr);

    if (real == nullptr)
        return std::nullopt;

    std::string text (real);
    std::free (real);
    return text;
}

bool FileSystem::spaceAt (const juce::File& path, Space& space)
{
    struct stat info
    {
    };
    struct statvfs found
    {
    };

    // stat gives the device id that tells file systems apart, and statvfs gives the free blocks.
    if (::stat (raw (path), &info) != 0 || ::statvfs (raw (path), &found) != 0)
        return false;

    space.device = (juce::uint64) info.st_dev;
    // f_frsize is the unit f_bavail counts in; when it is 0, f_bsize is used instead.
    space.blockSize = (juce::int64) (found.f_frsize != 0 ? found.f_frsize : found.f_bsize);
    // f_bavail leaves out blocks reserved for root: 1000 blocks of 4096 bytes give 4,096,000.
    space.available = (juce::int64) found.f_bavail * space.blockSize;
    return true;
}

juce::Result FileSystem::checkUsableName (const juce::String&)
{
    // Any byte but '/' and NUL may stand in a POSIX name, and the kernel changes none of them.
    return juce::Result::ok();
}
