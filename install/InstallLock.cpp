#include "install/InstallLock.h"

#include "core/TextValue.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
bool isFolder (const juce::File& path)
{
    struct stat info;
    return ::stat (path.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode);
}
} // namespace

InstallLock::InstallLock (const juce::StringArray& paths)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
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
            ::close (fd);

        descriptors.clear();
    }
}

InstallLock::~InstallLock()
{
    for (const auto fd : descriptors)
        ::close (fd);
}

bool InstallLock::lockFolder (const juce::File& folder)
{
    const auto fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    // A folder that cannot be opened is no place another install could share with this one through us;
    // the install itself reports what it cannot write.
    if (fd < 0)
        return true;

    struct stat info;

    if (::fstat (fd, &info) == 0)
    {
        for (const auto other : descriptors)
        {
            struct stat locked;

            if (::fstat (other, &locked) == 0 && locked.st_dev == info.st_dev && locked.st_ino == info.st_ino)
            {
                ::close (fd);
                return true;
            }
        }
    }

    // A lock of this process on another descriptor of the same folder is taken already (see above); a
    // lock of another process is not waited for.
    if (::flock (fd, LOCK_EX | LOCK_NB) != 0)
    {
        ::close (fd);
        return false;
    }

    descriptors.push_back (fd);
    return true;
}
