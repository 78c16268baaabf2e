#include "install/engine/StagedItem.h"

#include "core/ScopedRootRights.h"
#include "platform/DiskSync.h"
#include "platform/ErrorText.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "platform/UserIdentity.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace
{
// A hidden name that no host or library scanner takes for a bundle, a device or a manual.
constexpr const char* marker = ".korvid-";

int nextSerial()
{
    static int serial = 0;
    return ++serial;
}

/** Trades the names of two existing items in one step; fails with EINVAL where the file system
    cannot. */
int swapItems (const juce::File& a, const juce::File& b) { return FileSystem::swap (a, b) ? 0 : -1; }

/** Moves from to a name that must still be free, so that an item that appeared there meanwhile is
    never overwritten. */
int moveToFreeName (const juce::File& from, const juce::File& to)
{
    if (FileSystem::renameNoReplace (from, to))
        return 0;

    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return -1;

    if (StagedItem::itemExists (to))
    {
        errno = EEXIST;
        return -1;
    }

    return FileSystem::rename (from, to) ? 0 : -1;
}

bool cannotSwapHere (int error) { return error == EINVAL || error == ENOSYS || error == ENOTSUP; }

// The user may not remove the item there: a fault of rights or of the file system, not of the installer.
bool isRefusal (int error) { return error == EACCES || error == EPERM || error == EROFS || error == EBUSY; }

/** Whether name is exactly prefix + pid + "-" + serial + "-" + hex + ".new" or ".old"; gives the pid. */
bool isStagedName (const juce::String& name, const juce::String& prefix, int& pid)
{
    if (! name.startsWith (prefix) || ! (name.endsWith (".new") || name.endsWith (".old")))
        return false;

    const auto parts = juce::StringArray::fromTokens (name.substring (prefix.length()).dropLastCharacters (4), "-", "");

    if (parts.size() != 3 || parts[0].isEmpty() || parts[1].isEmpty() || parts[2].isEmpty() || parts[0].length() > 9
        || parts[2].length() > 8 || ! parts[0].containsOnly ("0123456789") || ! parts[1].containsOnly ("0123456789")
        || ! parts[2].containsOnly ("0123456789abcdef"))
        return false;

    pid = parts[0].getIntValue();
    return pid > 0;
}
} // namespace

juce::String StagedItem::prefixFor (const juce::File& target) { return "." + target.getFileName() + marker; }

StagedItem::StagedItem (const juce::File& t)
    : target (t)
{
    const auto stem = prefixFor (target) + juce::String (Process::id()) + "-" + juce::String (nextSerial()) + "-"
                      + juce::String::toHexString (juce::Random::getSystemRandom().nextInt());
    staged = target.getSiblingFile (stem + ".new");
    aside = target.getSiblingFile (stem + ".old");
}

StagedItem::~StagedItem()
{
    const ScopedRootRights rights (target.getParentDirectory());

    if (state == State::staged && itemExists (staged))
        removeItem (staged);
}

bool StagedItem::removeItem (const juce::File& item) { return FileSystem::removeTree (item); }

bool StagedItem::itemExists (const juce::File& path)
{
    FileInfo info;
    return FileSystem::lookAt (path, info);
}

bool StagedItem::canRemove (const juce::File& item)
{
    const auto parent = item.getParentDirectory();

    if (! FileSystem::mayAccess (parent, FileSystem::write | FileSystem::search))
        return false;

    FileInfo folder, self;

    if (! FileSystem::lookThrough (parent, folder) || ! FileSystem::lookAt (item, self))
        return false;

    // In a sticky folder only the owners of the item or the folder may remove it.
    const auto user = UserIdentity::effective();
    return (folder.mode & FileInfo::sticky) == 0 || user == 0 || user == self.owner || user == folder.owner;
}

juce::Result StagedItem::place (bool mayReplaceFolder)
{
    // An item outside the home (the system plug-in folder) is root's to change.
    const ScopedRootRights rights (target.getParentDirectory());
    jassert (state == State::staged);
    const auto to = target.getFullPathName();
    refused = false;

    if (target.isDirectory() && ! mayReplaceFolder)
        return juce::Result::fail ("A folder is in the way: " + to);

    const auto hadTarget = itemExists (target);
    int error = 0;

    if (hadTarget)
    {
        if (swapItems (staged, target) == 0)
        {
            state = State::swapped;
        }
        else if (cannotSwapHere (error = errno))
        {
            // Without a swap the final path is empty for a moment: between these two renames.
            if (! FileSystem::rename (target, aside))
            {
                error = errno;
            }
            else if (FileSystem::rename (staged, target))
            {
                state = State::movedAside;
            }
            else
            {
                error = errno;

                if (! FileSystem::rename (aside, target))
                    return juce::Result::fail ("Failed to move " + to + " into place (" + ErrorText::of (error)
                                               + "), and the former item stays at " + aside.getFullPathName());
            }
        }
    }
    else if (moveToFreeName (staged, target) == 0)
    {
        state = State::placedNew;
    }
    else
    {
        error = errno;
    }

    if (state == State::staged)
    {
        refused = hadTarget && isRefusal (error);
        return juce::Result::fail ("Failed to move " + to + " into place (" + ErrorText::of (error) + ")");
    }

    return juce::Result::ok();
}

juce::Result StagedItem::moveAside()
{
    const ScopedRootRights rights (target.getParentDirectory());
    jassert (state == State::staged);

    FileInfo info;
    refused = false;

    // Only an item that is certainly not there is fine; one that cannot be looked at is not removed.
    if (! FileSystem::lookAt (target, info) && errno == ENOENT)
        return juce::Result::ok();

    if (! FileSystem::rename (target, aside))
    {
        const auto error = errno;
        refused = isRefusal (error);
        return juce::Result::fail (ErrorText::of (error));
    }

    state = State::leftAside;
    return juce::Result::ok();
}

juce::Result StagedItem::restore()
{
    // An item outside the home (the system plug-in folder) is root's to change.
    const ScopedRootRights rights (target.getParentDirectory());
    const auto to = target.getFullPathName();
    bool ok = true;

    switch (state)
    {
        case State::swapped:
            ok = swapItems (staged, target) == 0;
            break;
        case State::movedAside:
            ok = FileSystem::rename (target, staged) && FileSystem::rename (aside, target);
            break;
        case State::leftAside:
            ok = FileSystem::rename (aside, target);
            break;
        case State::placedNew:
            // An item that was not there before leaves again; it goes back under the hidden name so
            // that removing it can never be seen half done at the final path.
            ok = FileSystem::rename (target, staged) || removeItem (target);
            break;
        case State::staged:
        case State::committed:
            return juce::Result::ok();
    }

    if (! ok)
        return juce::Result::fail ("Couldn't restore " + to + " (" + ErrorText::of (errno) + ")");

    state = State::staged;
    DiskSync::sync (target.getParentDirectory());
    return juce::Result::ok();
}

void StagedItem::commit()
{
    // An item outside the home (the system plug-in folder) is root's to change.
    const ScopedRootRights rights (target.getParentDirectory());
    // What is left of the old item is hidden; a later run removes it if this one cannot.
    if (state == State::swapped)
        removeItem (staged);
    else if (state == State::movedAside || state == State::leftAside)
        removeItem (aside);

    state = State::committed;
}

void StagedItem::removeLeftovers (const juce::File& target)
{
    const ScopedRootRights rights (target.getParentDirectory());
    const auto folder = target.getParentDirectory();

    if (! folder.isDirectory())
        return;

    const auto prefix = prefixFor (target);
    const auto user = UserIdentity::effective();

    for (const auto& item : folder.findChildFiles (juce::File::findFilesAndDirectories, false, prefix + "*"))
    {
        int pid = 0;

        if (! isStagedName (item.getFileName(), prefix, pid) || pid == Process::id())
            continue;

        FileInfo info;

        if (! FileSystem::lookAt (item, info) || info.owner != user)
            continue;

        // A run still going on keeps its items.
        if (! Process::isGone (pid))
            continue;

        removeItem (item);
    }
}
