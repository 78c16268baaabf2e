#pragma once

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <unistd.h>

/** The yardsticks' plain durable write: a file written piece by piece with write(2), fsynced and
    closed; and a folder fsynced. Every failure ends in false. */
class DurableWriter final
{
public:
    explicit DurableWriter (const juce::File& file)
        : fd (::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644))
        , ok (fd >= 0)
    {
    }

    ~DurableWriter()
    {
        if (fd >= 0)
            ::close (fd);
    }

    void write (const void* bytes, size_t count)
    {
        const auto* p = static_cast<const char*> (bytes);

        while (count > 0 && ok)
        {
            const auto n = ::write (fd, p, count);
            ok = n > 0;
            p += n > 0 ? n : 0;
            count -= n > 0 ? (size_t) n : 0;
        }
    }

    bool finish()
    {
        ok = ok && ::fsync (fd) == 0;
        ok = ::close (fd) == 0 && ok;
        fd = -1;
        return ok;
    }

    static bool syncFolder (const juce::File& folder)
    {
        const auto folderFd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const auto synced = folderFd >= 0 && ::fsync (folderFd) == 0;

        if (folderFd >= 0)
            ::close (folderFd);

        return synced;
    }

private:
    int fd;
    bool ok;

    JUCE_DECLARE_NON_COPYABLE (DurableWriter)
};
