#include "core/DurableFolder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

juce::Result DurableFolder::sync (const juce::File& folder)
{
    const auto fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (fd < 0 || ::fsync (fd) != 0)
    {
        const auto error = errno;

        if (fd >= 0)
            ::close (fd);

        return juce::Result::fail ("Failed to sync folder " + folder.getFullPathName() + " ("
                                   + juce::String (std::strerror (error)) + ")");
    }

    ::close (fd);
    return juce::Result::ok();
}

juce::Result DurableFolder::create (const juce::File& folder)
{
    if (folder.isDirectory())
        return juce::Result::ok();

    const auto parent = folder.getParentDirectory();

    if (parent != folder)
        if (const auto made = create (parent); made.failed())
            return made;

    if (::mkdir (folder.getFullPathName().toRawUTF8(), 0777) != 0)
    {
        const auto error = errno;

        // Another process may have made it meanwhile; anything else in the way is an error.
        if (error != EEXIST || ! folder.isDirectory())
            return juce::Result::fail (juce::String (std::strerror (error == EEXIST ? ENOTDIR : error)));
    }

    // Without this the new folder, and everything later put in it, is gone after a power cut.
    return sync (parent);
}
