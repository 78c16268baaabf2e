/*
 * Reads a whole regular file of at most limit bytes through one descriptor, so the type and size
 * that fstat checks belong to the file that is then read.
 */
#include "core/SmallFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool SmallFile::read (const juce::File& file, juce::int64 limit, juce::MemoryBlock& bytes, Links links)
{
    // O_NONBLOCK keeps open from waiting on a pipe; with Links::refuse, O_NOFOLLOW fails the open
    // when the last path part is a link.
    const auto flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (links == Links::refuse ? O_NOFOLLOW : 0);
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), flags);

    if (fd < 0)
        return false;

    struct stat info
    {
    };

    bool ok = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_size <= limit;

    if (ok)
    {
        bytes.setSize ((size_t) info.st_size);
        size_t done = 0;

        // A short read carries on where it stopped and EINTR retries; an error or an early end of
        // file leaves done short, so the result is false.
        while (done < bytes.getSize())
        {
            const auto got = ::read (fd, static_cast<char*> (bytes.getData()) + done, bytes.getSize() - done);

            if (got < 0 && errno == EINTR)
                continue;

            if (got <= 0)
                break;

            done += (size_t) got;
        }

        ok = done == bytes.getSize();
    }

    ::close (fd);
    return ok;
}
