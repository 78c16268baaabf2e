/*
 * Reads a whole small regular file into memory, checking its type and size on the open descriptor,
 * so the file that was checked is the one that is read.
 */
#include "platform/SmallFile.h"

#include "platform/FileDescriptor.h"

#include <cerrno>

bool SmallFile::read (const juce::File& file, juce::int64 limit, juce::MemoryBlock& bytes, Links links)
{
    // nonBlocking keeps the open from waiting on a pipe or device, and noFollow is added only for
    // Links::refuse.
    const auto flags = FileDescriptor::nonBlocking | FileDescriptor::noTerminal
                       | (links == Links::refuse ? FileDescriptor::noFollow : 0);
    const auto fd = FileDescriptor::open (file, flags);

    if (fd < 0)
        return false;

    FileInfo info;
    bool ok = FileDescriptor::infoOf (fd, info) && info.isFile() && info.size <= limit;

    if (ok)
    {
        bytes.setSize ((size_t) info.size);
        size_t done = 0;

        while (done < bytes.getSize())
        {
            const auto got =
                FileDescriptor::read (fd, static_cast<char*> (bytes.getData()) + done, bytes.getSize() - done);

            if (got < 0 && errno == EINTR)
                continue;

            if (got <= 0)
                break;

            done += (size_t) got;
        }

        // A read error or an early end, such as the file shrinking after its size was read, leaves
        // done short and makes the call false.
        ok = done == bytes.getSize();
    }

    FileDescriptor::close (fd);
    return ok;
}
