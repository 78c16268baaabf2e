#include "install/engine/InstallLock.h"

#include "core/TextValue.h"
#include "platform/ErrorText.h"
#include "platform/FileDescriptor.h"
#include "platform/FileLock.h"
#include "platform/FileSystem.h"
#include "platform/SystemFolders.h"

#include <cerrno>

namespace
{
bool isFolder (const juce::File& path)
{
    FileInfo info;
    return FileSystem::lookThrough (path, info) && info.isFolder();
}
} // namespace

InstallLock::InstallLock (const juce::StringArray& paths)
{
    const auto home = SystemFolders::home();
    held = true;

    for (const auto& text : paths)
    {
        if (text.trim().isEmpty())
            continue;

        auto folder = TextValue::toFile (text);

        while (! isFolder (folder) && folder.getParentDirectory() != folder)
            folder = folder.getParentDirectory();

        // Below the home every existing folder up to it is locked: a folder that a running install has just
        // created is then still covered by the lock that install took on its parent. Elsewhere the nearest
        // existing folder stands for the destination.
        const bool belowHome = folder.isAChildOf (home);

        for (;;)
        {
            if (! lockFolder (folder))
            {
                held = false;
                break;
            }

            const auto parent = folder.getParentDirectory();

            if (! belowHome || parent == home || parent == folder)
                break;

            folder = parent;
        }

        if (! held)
            break;
    }

    if (! held)
    {
        for (const auto fd : descriptors)
            FileDescriptor::close (fd);

        descriptors.clear();
    }
}

juce::String InstallLock::whyNotHeld() const { return failure.isNotEmpty() ? failure : juce::String (busyMessage); }

InstallLock::~InstallLock()
{
    for (const auto fd : descriptors)
        FileDescriptor::close (fd);
}

bool InstallLock::lockFolder (const juce::File& folder)
{
    const auto fd = FileDescriptor::open (folder, FileDescriptor::folderOnly);

    // A folder that cannot be opened is no place another install could share with this one through us;
    // the install itself reports what it cannot write.
    if (fd < 0)
        return true;

    FileInfo info;

    if (FileDescriptor::infoOf (fd, info))
    {
        for (const auto other : descriptors)
        {
            FileInfo locked;

            if (FileDescriptor::infoOf (other, locked) && locked.device == info.device && locked.inode == info.inode)
            {
                FileDescriptor::close (fd);
                return true;
            }
        }
    }

    // A lock of this process on another descriptor of the same folder is taken already (see above); a
    // lock of another process is not waited for.
    if (! FileLock::tryExclusive (fd))
    {
        // Only a lock another process holds is "another installation"; anything else is said as it is.
        if (errno != EWOULDBLOCK)
            failure =
                "Couldn't lock the folder:\n" + folder.getFullPathName() + "\n\nReason:\n" + ErrorText::of (errno);

        FileDescriptor::close (fd);
        return false;
    }

    descriptors.push_back (fd);
    return true;
}
