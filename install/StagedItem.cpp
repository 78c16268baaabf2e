#include "install/StagedItem.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A hidden name that no host or library scanner takes for a bundle, a device or a manual.
constexpr const char* marker = ".korvid-";

void removeItem (const juce::File& item)
{
    if (item.isDirectory() && ! item.isSymbolicLink())
        item.deleteRecursively (false);
    else
        item.deleteFile();
}

int nextSerial()
{
    static int serial = 0;
    return ++serial;
}
} // namespace

juce::String StagedItem::prefixFor (const juce::File& target) { return "." + target.getFileName() + marker; }

StagedItem::StagedItem (const juce::File& t)
    : target (t)
{
    const auto stem = prefixFor (target) + juce::String ((int) ::getpid()) + "-" + juce::String (nextSerial()) + "-"
                      + juce::String::toHexString (juce::Random::getSystemRandom().nextInt());
    staged = target.getSiblingFile (stem + ".new");
    aside = target.getSiblingFile (stem + ".old");
}

StagedItem::~StagedItem()
{
    if (! committed && itemExists (staged))
        removeItem (staged);
}

bool StagedItem::itemExists (const juce::File& path)
{
    struct stat info
    {
    };
    return ::lstat (path.getFullPathName().toRawUTF8(), &info) == 0;
}

bool StagedItem::canRemove (const juce::File& item)
{
    const auto parent = item.getParentDirectory().getFullPathName();

    if (::access (parent.toRawUTF8(), W_OK | X_OK) != 0)
        return false;

    struct stat folder
    {
    }, self{};

    if (::stat (parent.toRawUTF8(), &folder) != 0 || ::lstat (item.getFullPathName().toRawUTF8(), &self) != 0)
        return false;

    // In a sticky folder only the owners of the item or the folder may remove it.
    const auto user = ::geteuid();
    return (folder.st_mode & S_ISVTX) == 0 || user == 0 || user == self.st_uid || user == folder.st_uid;
}

StagedItem::Outcome StagedItem::commit (bool mayReplaceFolder, juce::String& reason)
{
    const auto from = staged.getFullPathName();
    const auto to = target.getFullPathName();
    const auto targetIsFolder = target.isDirectory();

    if (targetIsFolder && ! mayReplaceFolder)
    {
        reason = "A folder is in the way: " + to;
        return Outcome::failed;
    }

    // A folder cannot be replaced in one step: move the old item aside, and back if the new one
    // cannot take its place.
    const auto moveAside = mayReplaceFolder && itemExists (target);

    if (moveAside && std::rename (to.toRawUTF8(), aside.getFullPathName().toRawUTF8()) != 0)
        return Outcome::targetNotRemovable;

    if (std::rename (from.toRawUTF8(), to.toRawUTF8()) != 0)
    {
        const auto error = errno;

        if (moveAside)
            std::rename (aside.getFullPathName().toRawUTF8(), to.toRawUTF8());
        else if (itemExists (target) && (error == EACCES || error == EPERM || error == EROFS || error == EBUSY))
            return Outcome::targetNotRemovable;

        reason = "Failed to move " + to + " into place (" + juce::String (std::strerror (error)) + ")";
        return Outcome::failed;
    }

    committed = true;

    // What is left of the old item is hidden; a later run removes it if this one cannot.
    if (moveAside)
        removeItem (aside);

    return Outcome::done;
}

void StagedItem::removeLeftovers (const juce::File& target)
{
    const auto folder = target.getParentDirectory();

    if (! folder.isDirectory())
        return;

    const auto prefix = prefixFor (target);

    for (const auto& item : folder.findChildFiles (juce::File::findFilesAndDirectories, false, prefix + "*"))
    {
        // Names carry the writer's process id; a run still going on keeps its items.
        const auto pid =
            item.getFileName().substring (prefix.length()).upToFirstOccurrenceOf ("-", false, false).getIntValue();

        if (pid <= 0 || pid == (int) ::getpid())
            continue;

        if (::kill ((pid_t) pid, 0) == 0 || errno != ESRCH)
            continue;

        removeItem (item);
    }
}
