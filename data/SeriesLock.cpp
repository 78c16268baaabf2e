#include "data/SeriesLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

SeriesLock::SeriesLock (const juce::File& folder)
    : fd (::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    const auto deadline = juce::Time::getMillisecondCounter() + 10000u;

    while (fd >= 0)
    {
        if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
        {
            held = true;
            return;
        }

        // A file system without flock leaves the numbers to the exclusive rename that follows.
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
        ::close (fd);
}
