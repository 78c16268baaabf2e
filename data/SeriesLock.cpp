/*
 * Opens the folder and tries its lock every 5 ms for up to 10 s. isHeld stays false when the
 * folder cannot be opened or the wait runs out, and the destructor closes the descriptor the lock
 * was taken on.
 */
#include "data/SeriesLock.h"

#include "platform/FileDescriptor.h"
#include "platform/FileLock.h"

#include <cerrno>

SeriesLock::SeriesLock (const juce::File& folder)
    : fd (FileDescriptor::open (folder, FileDescriptor::folderOnly))
{
    const auto deadline = juce::Time::getMillisecondCounter() + 10000u;

    while (fd >= 0)
    {
        if (FileLock::tryExclusive (fd))
        {
            held = true;
            return;
        }

        // A file system without such locks leaves the numbers to the exclusive rename that follows.
        if (errno != EWOULDBLOCK && errno != EINTR)
        {
            held = true;
            return;
        }

        if (juce::Time::getMillisecondCounter() > deadline)
            return;

        juce::Thread::sleep (5);
    }
}

SeriesLock::~SeriesLock()
{
    if (fd >= 0)
        FileDescriptor::close (fd);
}
