#include "install/lifecycle/Uninstaller.h"

#include "core/HomeOwner.h"
#include "core/ProductLayout.h"
#include "core/ScopedRootRights.h"
#include "data/Log.h"
#include "install/engine/AppsEntry.h"
#include "install/engine/InstallJournal.h"
#include "install/engine/StagedItem.h"
#include "install/lifecycle/ReceiptCheck.h"
#include "platform/DiskSync.h"
#include "platform/FileSystem.h"
#include "platform/KeptProgram.h"
#include "platform/ProtectedFolders.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr auto context = "Uninstaller.uninstall";

/** The first few of paths, one per line. */
juce::String shortList (const juce::StringArray& paths)
{
    juce::StringArray shown;

    for (int i = 0; i < juce::jmin (5, paths.size()); ++i)
        shown.add (paths[i]);

    if (paths.size() > shown.size())
        shown.add ("and " + juce::String (paths.size() - shown.size()) + " more");

    return shown.joinIntoString ("\n");
}
} // namespace

juce::Array<juce::File> Uninstaller::otherFiles (const Receipt& receipt) const
{
    juce::Array<juce::File> files;

    if (receipt.hasItem (ProductItem::device))
        files.add (receipt.maxFolder.getChildFile (ProductLayout::formerDeviceName));

    for (const auto& root : { userRoot, commonRoot })
        for (const auto* name : ProductLayout::maxCacheNames)
            files.add (AppPath::getMaxPluginCacheDirectory (root).getChildFile (name));

    return files;
}

InstallOutcome Uninstaller::uninstall (const Receipt& receipt, const juce::File& dataRoot)
{
    InstallOutcome outcome;

    // An install or uninstall cut off earlier is brought to one release first, so that its hidden items go too.
    InstallJournal::recover (dataRoot);

    if (const auto trusted = receipt.checkFoldersForRoot(); trusted.failed())
    {
        outcome.message = trusted.getErrorMessage();
        return outcome;
    }

    // A bundle that holds files the install did not put there is someone's: it is not removed with the rest.
    if (const auto unlisted = ReceiptCheck::verify (receipt).unexpected; ! unlisted.isEmpty())
    {
        outcome.message = "The plug-in bundle " + receipt.itemFile (ProductItem::bundle).getFullPathName()
                          + " holds files that KORVID did not install:\n" + shortList (unlisted)
                          + "\n\nMove them out of it and uninstall again. Nothing was removed.";
        return outcome;
    }

    std::vector<std::unique_ptr<StagedItem>> items;
    InstallJournal record;
    record.scope = receipt.scope;
    record.entry = receipt.uninstaller != juce::File();
    juce::StringArray kept;

    // Exactly what the install put in: a device left out is not looked for.
    for (const auto item : { ProductItem::device, ProductItem::bundle, ProductItem::manual, ProductItem::uninstaller })
    {
        const auto target = receipt.itemFile (item);

        if (target == juce::File() || (item != ProductItem::uninstaller && ! receipt.hasItem (item)))
            continue;

        // Whatever the receipt says, nothing goes from the system's folder or another user's home.
        if (const auto why = ProtectedFolders::whyProtected (target); why.isNotEmpty())
        {
            kept.add (target.getFullPathName() + " (in " + why + ")");
            continue;
        }

        // Inside the home nothing of ours may be a link: it could lead the removal out of the home.
        if (const auto link = HomeOwner::linkInside (target); link != juce::File())
        {
            outcome.message = "A link stands where the installer expects a file or folder of its own:\n"
                              + link.getFullPathName() + "\n\nNothing was removed.";
            return outcome;
        }

        items.push_back (std::make_unique<StagedItem> (target));
        const auto& staged = *items.back();
        const ScopedRootRights rights (target.getParentDirectory());
        record.items.push_back (
            { target, staged.getPath(), staged.getAsidePath(), StagedItem::itemExists (target), {}, true });
    }

    record.removeWhenDone = otherFiles (receipt);
    record.removesReceipt = true;

    // The record is on the disk before the first item moves: a kill or a power cut part-way leaves it, and the
    // next start brings all three back, or, once all are aside, finishes the removal.
    if (const auto written = record.write (dataRoot); written.failed())
    {
        outcome.message = "Couldn't record the uninstall in " + dataRoot.getFullPathName() + ":\n"
                          + written.getErrorMessage() + "\n\nNothing was removed.";
        return outcome;
    }

    // Each item goes aside under a hidden name in its own folder: one rename, so it is whole or not moved at all.
    // Only when all three are aside is anything removed; until then each can come back as it was.
    for (size_t i = 0; i < items.size(); ++i)
    {
        const auto moved = items[i]->moveAside();

        if (moved.wasOk())
            continue;

        outcome.message = "Couldn't delete existing file:\n" + items[i]->getTarget().getFullPathName() + "\n\nReason:\n"
                          + moved.getErrorMessage();
        bool allBack = true;

        for (auto j = i; j-- > 0;)
            if (const auto back = items[j]->restore(); back.failed())
            {
                outcome.message << "\n\n"
                                << back.getErrorMessage() << ", it waits at "
                                << items[j]->getAsidePath().getFullPathName();
                allBack = false;
            }

        // What could not be put back stays recorded, so that the next start tries again.
        if (allBack)
            InstallJournal::retire (dataRoot);

        return outcome;
    }

    juce::StringArray problems;

    for (auto& item : items)
    {
        // The running program's own file cannot go while it runs: the system removes it once this process ends.
        if (item->getTarget() == KeptProgram::ownFile())
        {
            if (const auto later = KeptProgram::removeAfterExit (item->getAsidePath()); later.failed())
                problems.add (later.getErrorMessage());

            continue;
        }

        // What cannot be removed stays hidden and recorded; the next start removes it.
        item->commit();

        if (const ScopedRootRights rights (item->getTarget().getParentDirectory());
            StagedItem::itemExists (item->getAsidePath()))
            problems.add ("Couldn't remove " + item->getAsidePath().getFullPathName());
    }

    // The kept uninstaller's folders go when nothing else is in them.
    if (receipt.uninstaller != juce::File() && receipt.uninstaller != KeptProgram::ownFile())
        for (auto folder = receipt.uninstaller.getParentDirectory();
             folder.isDirectory() && folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 0
             && folder != KeptProgram::baseFolder (receipt.scope == InstallScope::allUsers);
             folder = folder.getParentDirectory())
            if (! folder.deleteFile())
                break;

    for (const auto& file : record.removeWhenDone)
    {
        const ScopedRootRights rights (file.getParentDirectory());

        if (file.existsAsFile() && ! FileSystem::remove (file))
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
    else if (const auto entry = record.entry ? AppsEntry::match (receipt.scope, std::nullopt) : juce::Result::ok();
             entry.failed())
        problems.add (entry.getErrorMessage());

    // A hidden item that stayed keeps the record, so that the next start removes it; otherwise the change is over.
    // The record's own removal may be lost: the next start then finds all gone and is done.
    if (problems.isEmpty())
        InstallJournal::retire (dataRoot, false);

    // The items are gone from their places whatever went wrong after: the uninstall has happened.
    if (! problems.isEmpty())
        Log::write (problems.joinIntoString ("; "), context, LogEntryTyp::Warning, {});

    outcome.success = true;
    outcome.message = "Korvid " + receipt.version + " was removed. The product database, its backups, the log and the "
                      + "data folder hold your data and were kept:\n" + receipt.dataRoot.getFullPathName();

    if (! kept.isEmpty())
        outcome.message << "\n\nKept, since the installer removes nothing there:\n" << kept.joinIntoString ("\n");
    return outcome;
}
