#include "platform/Sha256.h"

#include "platform/FileDescriptor.h"

#include <cerrno>

// Small enough to stay in the processor's cache between the read that fills it and the hash that reads it, and to
// come from the heap's free memory: from 128 KiB on, the C library maps a buffer afresh for every hasher, and
// faulting its pages in costs more than the extra reads of a smaller one.
Sha256::Sha256()
    : buffer (64 * 1024)
{
}

std::string Sha256::hash (int fd)
{
    if (! digest.begin())
        return {};

    // Read once, front to back: the kernel reads ahead further.
    FileDescriptor::willReadOnce (fd);

    for (;;)
    {
        const auto got = FileDescriptor::read (fd, buffer.data(), buffer.size());

        if (got < 0 && errno == EINTR)
            continue;

        if (got < 0 || (got > 0 && ! digest.add (buffer.data(), (size_t) got)))
        {
            unsigned char discarded[Sha256Digest::size];
            digest.finish (discarded);
            return {};
        }

        if (got == 0)
            break;
    }

    unsigned char bytes[Sha256Digest::size];

    if (! digest.finish (bytes))
        return {};

    return juce::String::toHexString (bytes, (int) sizeof (bytes), 0).toStdString();
}
