#include "install/Uninstaller.h"

#include "core/DiskSync.h"
#include "core/HomeOwner.h"
#include "core/ScopedRootRights.h"
#include "data/Log.h"
#include "install/InstallRecord.h"
#include "install/Installer.h"
#include "install/StagedItem.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
const char* raw (const juce::File& f) { return f.getFullPathName().toRawUTF8(); }

constexpr auto context = "Uninstaller.uninstall";
} // namespace

juce::Array<juce::File> Uninstaller::otherFiles (const Receipt& receipt) const
{
    juce::Array<juce::File> files;
    files.add (receipt.maxFolder.getChildFile (Installer::formerDeviceName));

    for (const auto& root : { userRoot, commonRoot })
        for (const auto* name : { "Korvid.vst3info", "Korvid_Fx.vst3info" })
            files.add (AppPath::getMaxPluginCacheDirectory (root).getChildFile (name));

    return files;
}

InstallOutcome Uninstaller::uninstall (const Receipt& receipt, const juce::File& dataRoot)
{
    InstallOutcome outcome;

    // An install cut off earlier is brought to one release first, so that its hidden items go too.
    InstallRecord::recover (dataRoot);

    std::vector<std::unique_ptr<StagedItem>> items;

    for (const auto* item : { "device", "bundle", "manual" })
    {
        const auto target = receipt.itemFile (item);

        // Inside the home nothing of ours may be a link: it could lead the removal out of the home.
        if (const auto link = HomeOwner::linkInside (target); link != juce::File())
        {
            outcome.message = "A link stands where the installer expects a file or folder of its own:\n"
                              + link.getFullPathName() + "\n\nNothing was removed.";
            return outcome;
        }

        items.push_back (std::make_unique<StagedItem> (target));
    }

    // Each item goes aside under a hidden name in its own folder: one rename, so it is whole or not moved at all.
    // Only when all three are aside is anything removed; until then each can come back as it was.
    std::vector<StagedItem*> aside;

    for (auto& item : items)
    {
        const auto& target = item->getTarget();
        const ScopedRootRights rights (target.getParentDirectory());

        if (! StagedItem::itemExists (target))
            continue;

        if (std::rename (raw (target), raw (item->getAsidePath())) == 0)
        {
            aside.push_back (item.get());
            continue;
        }

        outcome.message = "Couldn't delete existing file:\n" + target.getFullPathName() + "\n\nReason:\n"
                          + juce::String (std::strerror (errno));

        for (auto back = aside.rbegin(); back != aside.rend(); ++back)
        {
            const auto& put = (*back)->getTarget();
            const ScopedRootRights backRights (put.getParentDirectory());

            if (std::rename (raw ((*back)->getAsidePath()), raw (put)) != 0)
                outcome.message << "\n\nCouldn't restore " << put.getFullPathName() << " ("
                                << juce::String (std::strerror (errno)) << "), it waits at "
                                << (*back)->getAsidePath().getFullPathName();
        }

        return outcome;
    }

    juce::StringArray problems;

    for (const auto* item : aside)
    {
        const ScopedRootRights rights (item->getTarget().getParentDirectory());

        // What cannot be removed stays hidden; a later install removes it as a leftover of a finished run.
        if (! StagedItem::removeItem (item->getAsidePath()))
            problems.add ("Couldn't remove " + item->getAsidePath().getFullPathName());
    }

    for (const auto& file : otherFiles (receipt))
    {
        const ScopedRootRights rights (file.getParentDirectory());

        if (file.existsAsFile() && ! file.deleteFile())
            problems.add ("Couldn't remove " + file.getFullPathName());
    }

    // The removals are durable before the receipt goes: a receipt never outlives what it lists by less than a
    // power cut.
    for (const auto& item : items)
    {
        const auto folder = item->getTarget().getParentDirectory();
        const ScopedRootRights rights (folder);

        if (folder.isDirectory())
            if (const auto synced = DiskSync::sync (folder); synced.failed())
                problems.add (synced.getErrorMessage());
    }

    if (const auto removed = Receipt::remove (dataRoot); removed.failed())
        problems.add (removed.getErrorMessage());

    // The items are gone from their places whatever went wrong after: the uninstall has happened.
    if (! problems.isEmpty())
        Log::write (problems.joinIntoString ("; "), context, LogEntryTyp::Warning, {});

    outcome.success = true;
    outcome.message = "Korvid " + receipt.version + " was removed. The product database, its backups, the log and the "
                      + "data folder hold your data and were kept:\n" + dataRoot.getFullPathName();
    return outcome;
}
