#pragma once

#include <juce_core/juce_core.h>

/** An exclusive kernel lock (FileLock) on the backup folder while a backup takes its number, is renamed into
    place and its number recorded: two processes never take the same number. Waits a while for another
    holder; the kernel lets go when the holder dies. */
class SeriesLock final
{
public:
    explicit SeriesLock (const juce::File& folder);
    ~SeriesLock();

    bool isHeld() const noexcept { return held; }

private:
    int fd;
    bool held = false;

    JUCE_DECLARE_NON_COPYABLE (SeriesLock)
};
