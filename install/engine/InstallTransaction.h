#pragma once

#include "core/AppPath.h"
#include "install/engine/InstallJournal.h"
#include "install/engine/InstallOutcome.h"
#include "install/engine/InstallProgress.h"
#include "install/engine/InstallRequest.h"
#include "install/engine/StagedItem.h"

#include <juce_core/juce_core.h>

class ProgressMeter;
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

/** Puts the product on the machine: checks the three folders of the request, checks before the first
    write that every destination can be written and has room, then stages the Max for Live device,
    the plug-in bundle and the manual beside their places, and puts all three in place or none.
    Only then are the former device file and Max's cached plug-in descriptions removed. A durable record
    of the swaps is kept in the data root while they happen (see InstallJournal); once they are done, a receipt of
    every installed file takes its place (see Receipt). */
class InstallTransaction final
{
public:
    explicit InstallTransaction (InstallRequest request);

    /** Runs the installation on the calling thread: success, or the message that says why not.
        progress, when given, hears the bytes written so far out of all the bytes to write; it
        reaches the total only on success, and is never called after this returns. */
    InstallOutcome install (const InstallProgress& progress = {});

    /** The two application-data roots: the expected data folder lies below one of them, and Max's
        settings below both. */
    juce::File userRoot = AppPath::getApplicationDataRoot (DataLocation::user);
    juce::File commonRoot = AppPath::getApplicationDataRoot (DataLocation::common);

    /** Space that writing an item of these sizes takes on a file system of the given block size:
        every file rounded up to whole blocks, plus a block for each entry's metadata. */
    static juce::int64 spaceFor (const juce::Array<juce::int64>& fileSizes, int folderCount, juce::int64 blockSize);

    /** Fails when the three items cannot go where they are asked to, saying why: one folder lies inside another
        item, which the install replaces as a whole (a Max folder inside the bundle, say). Links are resolved
        first. device is none when the device is left out. leaving are the earlier install's items that this one
        removes from their places: nothing new may lie inside them either. */
    static juce::Result checkNesting (const juce::File& device, const juce::File& bundle, const juce::File& manual,
                                      const juce::Array<juce::File>& leaving = {});

private:
    /** One item's part in the change: a new item put in place, or an old one leaving without a successor. */
    struct Step
    {
        StagedItem* item;
        bool mayReplaceFolder;
        bool leaving;
    };

    /** What the checks before writing learn of the disk, each question asked once. */
    class Looks;
    /** Folders whose new entries must reach the disk before a later step relies on them, each flushed once. */
    class FolderFlushes;

    juce::String validate() const;
    /** Both return the bytes the installation writes, which the space check adds up anyway. moved are the old
        items that leave their folders. */
    uint64_t preflight (const juce::Array<juce::File>& moved) const;
    uint64_t checkSpace (Looks& looks) const;
    static juce::Result checkNesting (Looks& looks, const juce::File& device, const juce::File& bundle,
                                      const juce::File& manual, const juce::Array<juce::File>& leaving);
    /** Each adds the folders that received a new one to flushes. */
    void createDataFolder (FolderFlushes& flushes);
    void createRecordFolder (FolderFlushes& flushes);
    void createHelpFolder (FolderFlushes& flushes);
    /** Each writes its item under the staged name and returns the item's fingerprint (InstallJournal::fingerprint),
        made from what was written; empty when the item must be read back for it. */
    juce::String stageDevice (const StagedItem& staged, ProgressMeter& meter) const;
    juce::String stageBundle (const StagedItem& staged, ProgressMeter& meter, FolderFlushes& flushes) const;
    juce::String stageManual (const StagedItem& staged, ProgressMeter& meter) const;
    /** A copy of the running installer, which the system's list of programs runs to uninstall. */
    juce::String stageUninstaller (const StagedItem& staged) const;
    /** Places every item or none; a failure restores those already placed (restoreFailed when one of them
        could not be). */
    void placeAll (const std::vector<Step>& steps);
    /** The items the last install (its receipt) put where this one will not: they leave in the same change. */
    juce::Array<juce::File> movedItems (const std::optional<Receipt>& last) const;
    /** Puts every item of steps[0, count) back as it was, then fails with message (and any restore's failure). */
    [[noreturn]] void restoreAndFail (const std::vector<Step>& steps, size_t count, juce::String message);
    /** Leaves the receipt of this install in the data root; when it cannot, the last install's receipt (or none)
        stays, and the change must be undone. aside, when not none, holds the receipt's bytes already, flushed
        (written while the items were staged). */
    juce::Result writeReceipt (const juce::File& dataRoot, const std::optional<Receipt>& last,
                               const juce::File& aside = {}) const;
    /** The durable note of this install's items and of the files that go once they are placed; with the
        new items' fingerprints once they are staged (staged holds them by item). */
    InstallJournal recordFor (const std::vector<const StagedItem*>& items,
                              const std::vector<std::unique_ptr<StagedItem>>& leaving,
                              const std::map<const StagedItem*, juce::String>* staged) const;

    /** Where the receipt and the record of the change go: the machine's folder below commonRoot for all users,
        the data folder for the user alone. */
    juce::File recordRoot() const;
    juce::File deviceFile() const;
    /** device when the device is chosen, none otherwise. */
    juce::File withDevice (const juce::File& device) const;
    juce::File bundleFolder() const;
    juce::File helpFolder() const;
    /** Where the kept uninstaller goes; none where the platform keeps none. */
    juce::File uninstallerFile() const;
    juce::File manualFile() const;

    InstallRequest request;
    bool restoreFailed = false;
    const Payload& payload = request.payload;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstallTransaction)
};
