/*
 * sync opens a file or folder read-only and fsyncs it, reporting the path and the errno text on
 * failure. createFolder walks up from the folder to the first existing directory or the file
 * system root, collecting each missing level. It then makes those levels from the top down and
 * flushes each parent after its mkdir.
 */
#include "core/DiskSync.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

juce::Result DiskSync::sync (const juce::File& fileOrFolder)
{
    const auto fd = ::open (fileOrFolder.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);

    if (fd < 0)
        return juce::Result::fail (fileOrFolder.getFullPathName() + ": " + juce::String (std::strerror (errno)));

    // errno is saved before close, which could overwrite it.
    const auto error = ::fsync (fd) == 0 ? 0 : errno;
    ::close (fd);

    if (error != 0)
        return juce::Result::fail (fileOrFolder.getFullPathName()
                                   + " could not be flushed to the disk: " + juce::String (std::strerror (error)));

    return juce::Result::ok();
}

juce::Result DiskSync::createFolder (const juce::File& folder)
{
    std::vector<juce::File> missing;

    // For /a/b/c where only /a exists, missing becomes [c, b]. The loop also stops at the root,
    // whose parent is itself.
    for (auto level = folder; ! level.isDirectory() && level.getParentDirectory() != level;
         level = level.getParentDirectory())
        missing.push_back (level);

    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
    {
        // A folder whose name is not flushed into its parent vanishes in a power cut with all inside it.
        if (::mkdir (it->getFullPathName().toRawUTF8(), 0777) != 0 && ! (errno == EEXIST && it->isDirectory()))
            return juce::Result::fail (juce::String (std::strerror (errno)));

        // A failed flush stops the walk, so no deeper level is made.
        if (const auto synced = sync (it->getParentDirectory()); synced.failed())
            return synced;
    }

    return juce::Result::ok();
}
