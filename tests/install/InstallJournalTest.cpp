// An install cut off between its record and its retirement: whatever state the three items were left in,
// the next start brings them to one release and leaves nothing hidden behind.
#include "install/engine/InstallJournal.h"
#include "InstallFixture.h"
#include "install/engine/Receipt.h"
#include "install/engine/StagedItem.h"

#include <memory>

namespace
{
/** The text of every file below item (or of item itself), in a stable order: equal texts, equal items. */
juce::String textOf (const juce::File& item)
{
    if (! StagedItem::itemExists (item))
        return "(missing)";

    if (! item.isDirectory())
        return item.loadFileAsString();

    juce::StringArray lines;

    for (const auto& f : item.findChildFiles (juce::File::findFiles, true, "*"))
        lines.add (f.getRelativePathFrom (item) + "=" + f.loadFileAsString());

    lines.sort (false);
    return lines.joinIntoString ("\n");
}

struct CutCase
{
    const char* name;
    bool upgrade;    // an older release stands before the install
    int swapsDone;   // how many of the three items had traded places when the run stopped
    int oldRemoved;  // how many old items were already removed after the last swap
    bool cannotSwap; // the file system had no swap: the first unplaced item's old one waits aside
    bool expectNew;
};

class InterruptedInstallTest : public InstallFixture, public ::testing::WithParamInterface<CutCase>
{
protected:
    void putRelease (const juce::String& tag, const juce::File& device, const juce::File& bundle,
                     const juce::File& manual)
    {
        ASSERT_TRUE (put (device, tag + " device"));
        ASSERT_TRUE (put (bundle.getChildFile ("Contents/Info.plist"), tag + " plist"));
        ASSERT_TRUE (put (bundle.getChildFile ("Contents/MacOS/Korvid"), tag + " code"));
        if (tag == "old")
        {
            ASSERT_TRUE (put (bundle.getChildFile ("Contents/Resources/Old.nib"), "old nib"));
        }
        ASSERT_TRUE (put (manual, tag + " manual"));
    }

    juce::String release() const { return textOf (device()) + "|" + textOf (bundle()) + "|" + textOf (manual()); }
};

TEST_P (InterruptedInstallTest, TheNextStartLeavesOneRelease)
{
    const auto& param = GetParam();
    state.dataRoot (dataFolder);
    ASSERT_TRUE (AppPath::logPath.createDirectory());
    ASSERT_TRUE (help().createDirectory());
    ASSERT_TRUE (vst3.createDirectory());

    // Both releases, laid out once in a scratch folder, give the texts to compare with.
    const auto scratch = tmp / "scratch";
    putRelease ("old", scratch.getChildFile ("o/d"), scratch.getChildFile ("o/b"), scratch.getChildFile ("o/m"));
    putRelease ("new", scratch.getChildFile ("n/d"), scratch.getChildFile ("n/b"), scratch.getChildFile ("n/m"));
    const auto oldRelease = textOf (scratch.getChildFile ("o/d")) + "|" + textOf (scratch.getChildFile ("o/b")) + "|"
                            + textOf (scratch.getChildFile ("o/m"));
    const auto newRelease = textOf (scratch.getChildFile ("n/d")) + "|" + textOf (scratch.getChildFile ("n/b")) + "|"
                            + textOf (scratch.getChildFile ("n/m"));

    if (param.upgrade)
        putRelease ("old", device(), bundle(), manual());

    const auto before = release();
    ASSERT_EQ (before, param.upgrade ? oldRelease : "(missing)|(missing)|(missing)");

    // Kept until the end, as a killed run's are never destroyed: their staged items stay where they are.
    std::vector<std::unique_ptr<StagedItem>> items;
    for (const auto& target : { device(), bundle(), manual() })
        items.push_back (std::make_unique<StagedItem> (target));

    putRelease ("new", items[0]->getPath(), items[1]->getPath(), items[2]->getPath());

    InstallJournal record;
    for (const auto& item : items)
        record.items.push_back ({ item->getTarget(), item->getPath(), item->getAsidePath(),
                                  StagedItem::itemExists (item->getTarget()),
                                  InstallJournal::fingerprint (item->getPath()) });
    record.removeWhenDone.add (max.getChildFile (ProductLayout::formerDeviceName));
    ASSERT_TRUE (put (max.getChildFile (ProductLayout::formerDeviceName), "former device"));

    // The receipt the install would leave, and the one of the release before it (none before a fresh install).
    Receipt newReceipt;
    newReceipt.version = "new";
    newReceipt.vst3Folder = vst3;
    newReceipt.maxFolder = max;
    newReceipt.dataRoot = dataFolder;
    newReceipt.files.push_back ({ ProductItem::device, "", 10, 0644, juce::String::repeatedString ("a", 64) });
    record.receipt = newReceipt;

    if (param.upgrade)
    {
        auto oldReceipt = newReceipt;
        oldReceipt.version = "old";
        oldReceipt.databaseRecorded = true;
        ASSERT_TRUE (oldReceipt.write (dataFolder).wasOk());
    }

    ASSERT_TRUE (record.write (dataFolder).wasOk());

    for (int i = 0; i < param.swapsDone; ++i)
    {
        const auto placed = items[(size_t) i]->place (i == 1);
        ASSERT_TRUE (placed.wasOk()) << placed.getErrorMessage();
    }

    for (int i = 0; i < param.oldRemoved; ++i)
        items[(size_t) i]->commit();

    if (param.cannotSwap && param.upgrade)
    {
        // Without a swap the old item goes aside first; the run stopped before the new one moved in.
        const auto& item = items[(size_t) param.swapsDone];
        ASSERT_EQ (std::rename (item->getTarget().getFullPathName().toRawUTF8(),
                                item->getAsidePath().getFullPathName().toRawUTF8()),
                   0);
    }

    const auto said = InstallJournal::recover (dataFolder);

    EXPECT_EQ (release(), param.expectNew ? newRelease : before) << said;
    EXPECT_TRUE (hiddenItems (vst3).isEmpty()) << hiddenItems (vst3).joinIntoString (", ");
    EXPECT_TRUE (hiddenItems (max).isEmpty()) << hiddenItems (max).joinIntoString (", ");
    EXPECT_TRUE (hiddenItems (help()).isEmpty()) << hiddenItems (help()).joinIntoString (", ");
    EXPECT_FALSE (InstallJournal::fileIn (dataFolder).exists()) << "the record is retired";
    EXPECT_EQ (max.getChildFile (ProductLayout::formerDeviceName).exists(), ! param.expectNew)
        << "the former device goes only with the new release";

    // The receipt names what stands: the new release once completed, else the one before it, or none.
    const auto receipt = Receipt::read (dataFolder);
    ASSERT_EQ (receipt.has_value(), param.expectNew || param.upgrade);
    if (receipt)
    {
        EXPECT_EQ (receipt->version, param.expectNew ? "new" : "old");
        EXPECT_EQ (receipt->databaseRecorded, ! param.expectNew) << "a completed install still has its database step";
    }

    const auto log = AppPath::logPath.getChildFile ("korvid.log").loadFileAsString();
    EXPECT_TRUE (log.contains (param.expectNew ? "An interrupted installation was completed"
                                               : "An interrupted installation was undone"))
        << log;

    // Nothing is left to do at the start after.
    EXPECT_TRUE (InstallJournal::recover (dataFolder).isEmpty());
}

INSTANTIATE_TEST_SUITE_P (EveryStopBetweenRecordAndRetirement, InterruptedInstallTest,
                          ::testing::Values (CutCase{ "UpgradeBeforeAnySwap", true, 0, 0, false, false },
                                             CutCase{ "UpgradeAfterTheDevice", true, 1, 0, false, false },
                                             CutCase{ "UpgradeAfterTheBundle", true, 2, 0, false, false },
                                             CutCase{ "UpgradeAfterAllThree", true, 3, 0, false, true },
                                             CutCase{ "UpgradeWhileRemovingOldItems", true, 3, 2, false, true },
                                             CutCase{ "UpgradeAfterRemovingOldItems", true, 3, 3, false, true },
                                             CutCase{ "UpgradeWithoutSwapOldDeviceAside", true, 0, 0, true, false },
                                             CutCase{ "UpgradeWithoutSwapOldManualAside", true, 2, 0, true, false },
                                             CutCase{ "FreshBeforeAnyMove", false, 0, 0, false, false },
                                             CutCase{ "FreshAfterTheDevice", false, 1, 0, false, false },
                                             CutCase{ "FreshAfterTheBundle", false, 2, 0, false, false },
                                             CutCase{ "FreshAfterAllThree", false, 3, 0, false, true }),
                          [] (const ::testing::TestParamInfo<CutCase>& info) { return std::string (info.param.name); });

struct UninstallCut
{
    const char* name;
    int aside;   // how many of the three items had been set aside when the run stopped
    int removed; // how many of those had been removed
};

class InterruptedUninstallTest : public InstallFixture, public ::testing::WithParamInterface<UninstallCut>
{
};

// An uninstall cut off anywhere: the next start brings back all three items with their receipt, or, once all
// were aside, finishes the removal and the receipt goes; nothing hidden outlives it.
TEST_P (InterruptedUninstallTest, TheNextStartLeavesAllOrNone)
{
    ASSERT_TRUE (install()) << errorMessage;
    const auto installed = textOf (device()) + "|" + textOf (bundle()) + "|" + textOf (manual());
    const auto receipt = Receipt::read (dataFolder);
    ASSERT_TRUE (receipt.has_value());

    std::vector<std::unique_ptr<StagedItem>> items;
    InstallJournal record;

    for (const auto& target : { device(), bundle(), manual() })
    {
        items.push_back (std::make_unique<StagedItem> (target));
        record.items.push_back ({ target, items.back()->getPath(), items.back()->getAsidePath(), true, {}, true });
    }

    record.removesReceipt = true;
    ASSERT_TRUE (record.write (dataFolder).wasOk());

    for (int i = 0; i < GetParam().aside; ++i)
    {
        const auto moved = items[(size_t) i]->moveAside();
        ASSERT_TRUE (moved.wasOk()) << moved.getErrorMessage();
    }

    for (int i = 0; i < GetParam().removed; ++i)
        items[(size_t) i]->commit();

    const auto said = InstallJournal::recover (dataFolder);
    const auto gone = GetParam().aside == 3;

    EXPECT_EQ (textOf (device()) + "|" + textOf (bundle()) + "|" + textOf (manual()),
               gone ? "(missing)|(missing)|(missing)" : installed)
        << said;
    EXPECT_EQ (Receipt::read (dataFolder).has_value(), ! gone);

    for (const auto& folder : { vst3, max, help() })
        EXPECT_TRUE (hiddenItems (folder).isEmpty()) << hiddenItems (folder).joinIntoString (", ");

    EXPECT_FALSE (InstallJournal::fileIn (dataFolder).exists()) << said;
    EXPECT_TRUE (InstallJournal::recover (dataFolder).isEmpty());
}

INSTANTIATE_TEST_SUITE_P (EveryStopOfAnUninstall, InterruptedUninstallTest,
                          ::testing::Values (UninstallCut{ "BeforeAnyMove", 0, 0 },
                                             UninstallCut{ "AfterTheDevice", 1, 0 },
                                             UninstallCut{ "AfterTheBundle", 2, 0 }, UninstallCut{ "AllAside", 3, 0 },
                                             UninstallCut{ "WhileRemoving", 3, 1 }, UninstallCut{ "AllRemoved", 3, 3 }),
                          [] (const ::testing::TestParamInfo<UninstallCut>& info)
                          { return std::string (info.param.name); });

class InstallJournalTest : public InstallFixture
{
};

TEST_F (InstallJournalTest, AnUnreadableRecordIsLeftAndNothingIsTouched)
{
    state.dataRoot (dataFolder);
    ASSERT_TRUE (put (device(), "old device"));
    const auto hidden = max.getChildFile (".=(Korvid)=.amxd.korvid-1-1-1.new");
    ASSERT_TRUE (put (hidden, "someone's"));

    for (const auto* text :
         { "{ not json", "{\"items\": []}", "\xff\xfe{}",
           // hidden names outside the target's folder are never ours to remove
           "{\"items\": [{\"target\": \"/x/y\", \"staged\": \"/etc/.y.korvid-1-1-1.new\", "
           "\"aside\": \"/x/.y.korvid-1-1-1.old\", \"hadOld\": true, \"fingerprint\": \"1\"}]}",
           // only our own items are ever touched, whatever the hidden names say
           "{\"items\": [{\"target\": \"/x/notours\", \"staged\": \"/x/.notours.korvid-1-1-1.new\", "
           "\"aside\": \"/x/.notours.korvid-1-1-1.old\", \"hadOld\": false, \"fingerprint\": \"\"}]}",
           // a receipt in it that is not one
           "{\"items\": [{\"target\": \"/x/Korvid.vst3\", \"staged\": \"/x/.Korvid.vst3.korvid-1-1-1.new\", "
           "\"aside\": \"/x/.Korvid.vst3.korvid-1-1-1.old\", \"hadOld\": false, \"fingerprint\": \"\"}], "
           "\"receipt\": {\"version\": 3}}" })
    {
        ASSERT_TRUE (put (InstallJournal::fileIn (dataFolder), text));
        EXPECT_TRUE (InstallJournal::recover (dataFolder).contains ("unreadable")) << text;
        EXPECT_TRUE (InstallJournal::fileIn (dataFolder).exists());
        EXPECT_EQ (device().loadFileAsString(), "old device");
        EXPECT_TRUE (hidden.exists());
    }
}

TEST_F (InstallJournalTest, AWholeInstallLeavesNoRecord)
{
    ASSERT_TRUE (install()) << errorMessage;
    EXPECT_FALSE (InstallJournal::fileIn (dataFolder).exists());
    EXPECT_TRUE (hiddenItems (dataFolder).isEmpty()) << hiddenItems (dataFolder).joinIntoString (", ");
}

TEST_F (InstallJournalTest, TheNextInstallFinishesAnEarlierCutOffOne)
{
    ASSERT_TRUE (install()) << errorMessage;
    const auto installed = InstallJournal::fingerprint (bundle());

    // A record whose three items all stand: the earlier run was cut off while removing the old ones.
    const auto left = vst3.getChildFile (".Korvid.vst3.korvid-99999-1-abc.old");
    ASSERT_TRUE (put (left.getChildFile ("Contents/Info.plist"), "old plist"));
    InstallJournal record;
    for (const auto& target : { device(), bundle(), manual() })
        record.items.push_back ({ target,
                                  target.getSiblingFile ("." + target.getFileName() + ".korvid-99999-1-abc.old"),
                                  target.getSiblingFile ("." + target.getFileName() + ".korvid-99999-1-abc.old"), true,
                                  InstallJournal::fingerprint (target) });
    ASSERT_TRUE (record.write (dataFolder).wasOk());

    ASSERT_TRUE (install()) << errorMessage;
    EXPECT_FALSE (left.exists());
    EXPECT_FALSE (InstallJournal::fileIn (dataFolder).exists());
    EXPECT_EQ (InstallJournal::fingerprint (bundle()), installed);
}

TEST_F (InstallJournalTest, FingerprintsTellReleasesApart)
{
    const auto a = tmp / "a", b = tmp / "b";
    ASSERT_TRUE (put (a.getChildFile ("Contents/x"), "one"));
    ASSERT_TRUE (put (b.getChildFile ("Contents/x"), "one"));
    EXPECT_EQ (InstallJournal::fingerprint (a), InstallJournal::fingerprint (b));

    ASSERT_TRUE (put (b.getChildFile ("Contents/x"), "two"));
    EXPECT_NE (InstallJournal::fingerprint (a), InstallJournal::fingerprint (b)) << "a changed byte";

    ASSERT_TRUE (put (b.getChildFile ("Contents/x"), "one"));
    ASSERT_TRUE (put (b.getChildFile ("Contents/y"), ""));
    EXPECT_NE (InstallJournal::fingerprint (a), InstallJournal::fingerprint (b)) << "one more file";

    EXPECT_TRUE (InstallJournal::fingerprint (tmp / "missing").isEmpty());
}
} // namespace
