#include "platform/DiskSync.h"

#include "platform/ErrorText.h"
#include "platform/FileDescriptor.h"
#include "platform/FileSystem.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace
{
/** Gives the folder just made its mode, through a descriptor: a link put in its place meanwhile is not followed. */
juce::Result setMode (const juce::String& path, int mode)
{
    const auto fd = FileDescriptor::open (juce::File (path), FileDescriptor::folderOnly | FileDescriptor::noFollow);
    const auto error = fd < 0 ? errno : (FileDescriptor::setMode (fd, mode) ? 0 : errno);

    if (fd >= 0)
        FileDescriptor::close (fd);

    if (error != 0)
        return juce::Result::fail (path + ": " + ErrorText::of (error));

    return juce::Result::ok();
}
} // namespace

juce::Result DiskSync::sync (const juce::File& fileOrFolder)
{
    const auto fd = FileDescriptor::open (fileOrFolder, FileDescriptor::toFlush);

    if (fd < 0)
        return juce::Result::fail (fileOrFolder.getFullPathName() + ": " + ErrorText::of (errno));

    const auto error = FileDescriptor::flush (fd) ? 0 : errno;
    FileDescriptor::close (fd);

    if (error != 0)
        return juce::Result::fail (fileOrFolder.getFullPathName()
                                   + " could not be flushed to the disk: " + ErrorText::of (error));

    return juce::Result::ok();
}

juce::Result DiskSync::createFolder (const juce::File& folder, std::optional<int> exactMode)
{
    juce::Array<juce::File> parents;
    auto result = createFolder (folder, exactMode, parents);

    // A folder whose name is not flushed into its parent vanishes in a power cut with all inside it.
    for (int i = 0; i < parents.size() && result.wasOk(); ++i)
        result = sync (parents[i]);

    return result;
}

juce::Result DiskSync::createFolder (const juce::File& folder, std::optional<int> exactMode,
                                     juce::Array<juce::File>& parents)
{
    std::vector<juce::File> missing;

    for (auto level = folder; ! level.isDirectory() && level.getParentDirectory() != level;
         level = level.getParentDirectory())
        missing.push_back (level);

    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
    {
        const auto path = it->getFullPathName();

        // 0755 and the umask can only take rights away: no group or other may ever write here.
        if (FileSystem::makeFolder (*it, 0755))
        {
            if (exactMode.has_value())
                if (const auto set = setMode (path, *exactMode); set.failed())
                    return set;
        }
        else if (! (errno == EEXIST && it->isDirectory()))
        {
            return juce::Result::fail (ErrorText::of (errno));
        }

        parents.addIfNotAlreadyThere (it->getParentDirectory());
    }

    return juce::Result::ok();
}
