#include "platform/SqliteFiles.h"

#include "platform/ErrorText.h"

#include <sqlite3.h>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** open() as SQLite's Unix layer calls it, but without ever blocking: a pipe or a device is refused once opened. */
int openPlain (const char* path, int flags, int mode)
{
    const auto fd = ::open (path, flags | O_NONBLOCK | O_CLOEXEC, (mode_t) mode);

    if (fd < 0)
        return fd;

    struct stat info = {};

    const auto looked = ::fstat (fd, &info) == 0;

    if (! looked || ! (S_ISREG (info.st_mode) || S_ISDIR (info.st_mode)))
    {
        // What the kernel says of a pipe without a writer opened for writing: nothing there to take the bytes.
        const auto error = looked ? ENXIO : errno;
        ::close (fd);
        errno = error;
        return -1;
    }

    // SQLite reads and writes the file with blocking calls, as it expects.
    if ((flags & O_NONBLOCK) == 0)
        ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) & ~O_NONBLOCK);

    return fd;
}
} // namespace

void SqliteFiles::refuseSpecialFiles()
{
    static std::once_flag once;

    std::call_once (once,
                    []
                    {
                        // The Unix layer lets a program replace its system calls; "open" is the one every file of a
                        // connection goes through.
                        if (auto* vfs = sqlite3_vfs_find (nullptr);
                            vfs != nullptr && vfs->iVersion >= 3 && vfs->xSetSystemCall != nullptr)
                            vfs->xSetSystemCall (vfs, "open", (sqlite3_syscall_ptr) &openPlain);
                    });
}

juce::String SqliteFiles::uriPathOf (const juce::String& path) { return path; }

juce::String SqliteFiles::systemErrorText (int systemError)
{
    return systemError != 0 ? ErrorText::of (systemError) : juce::String();
}
