/*
 * Tests the per-user Windows install's entry in the installed-apps list and the uninstaller copy
 * that is kept for it. The fixture sets the current-user scope and turns on keeping the
 * uninstaller. The entry and the kept copy sit outside the test's own folders, so clean() removes
 * both before and after each test. The tests follow an install through uninstall and through
 * recovery of interrupted changes from a written InstallJournal. They also check that receipts
 * edited to point at another profile or at the Windows folder never make either operation touch
 * those places.
 */
#include "install/engine/AppsEntry.h"
#include "install/InstallFixture.h"
#include "install/engine/InstallJournal.h"
#include "install/lifecycle/Uninstaller.h"
#include "platform/windows/KnownFolder.h"

#include <functional>

namespace
{
/** The install of the fixture, for the user alone: its entry lives in HKCU, its uninstaller in the test's own
    %LOCALAPPDATA%. */
class AppsEntryTest : public InstallFixture
{
public:
    void SetUp() override
    {
        InstallFixture::SetUp();
        // The product and company names are set before any entry or kept-uninstaller path is
        // worked out, since both are derived from them.
        AppVar::set (AppVar::builtCompanyName, AppVar::builtProductName);
        request.scope = InstallScope::currentUser;
        request.keepUninstaller = true;
        clean();
    }

    void TearDown() override { clean(); }

    /** The entry and the kept copy's folders are the prefix's, which every test process shares: each test starts
        and ends without them. */
    static void clean()
    {
        // Matching against no receipt leaves no entry for the current user.
        AppsEntry::match (InstallScope::currentUser, std::nullopt);
        // Deletes two levels above the kept uninstaller, taking its folder and the folder holding
        // it.
        kept().getParentDirectory().getParentDirectory().deleteRecursively();
    }

    // Uninstalls the way the kept uninstaller would, driven by the receipt in the fixture's data
    // folder and using the fixture's roots. A missing receipt becomes a failed outcome rather than
    // an exception.
    InstallOutcome uninstall()
    {
        const auto receipt = Receipt::read (dataFolder);

        if (! receipt)
            return { false, "no receipt" };

        Uninstaller uninstaller;
        uninstaller.userRoot = userRoot;
        uninstaller.commonRoot = commonRoot;
        return uninstaller.uninstall (*receipt, dataFolder);
    }

    static juce::File kept() { return AppPath::getKeptUninstaller (InstallScope::currentUser); }
};
} // namespace

TEST_F (AppsEntryTest, TheEntryAndTheKeptUninstallerComeAndGoWithTheInstall)
{
    ASSERT_TRUE (install()) << errorMessage;

    const auto entry = AppsEntry::read (InstallScope::currentUser);
    ASSERT_TRUE (entry.has_value());
    const auto receipt = Receipt::read (dataFolder);
    ASSERT_TRUE (receipt.has_value());
    EXPECT_EQ (entry->displayVersion, receipt->version);
    EXPECT_EQ (entry->displayName, "KORVID");
    EXPECT_EQ (entry->publisher, "Tollbergworks");
    // The path is quoted, so spaces in the profile path keep it one argument.
    EXPECT_EQ (entry->quietUninstallString, "\"" + kept().getFullPathName() + "\" uninstall --current-user --yes");
    EXPECT_EQ (receipt->uninstaller, kept());
    EXPECT_TRUE (kept().existsAsFile());
    EXPECT_FALSE (AppsEntry::read (InstallScope::allUsers).has_value()) << "nothing of the machine's";

    const auto removed = uninstall();
    ASSERT_TRUE (removed.success) << removed.message;
    EXPECT_FALSE (AppsEntry::read (InstallScope::currentUser).has_value());
    EXPECT_FALSE (kept().exists());
    EXPECT_FALSE (kept().getParentDirectory().exists()) << "the kept copy's folder goes with it";
}

TEST_F (AppsEntryTest, ARecoveryLeavesTheEntryThatMatchesWhatStands)
{
    struct Case
    {
        const char* what;
        /** Leaves the record of an interrupted change after the install. */
        std::function<void (AppsEntryTest&)> cutOff;
        bool entryAfter;
    };

    // Each case installs fully, then leaves a journal as if a change had stopped partway. Recovery
    // must finish that change, leaving the entry, receipt and kept copy all present or all gone.
    const Case cases[] = {
        { "an install cut off after its swaps, before its entry",
          [] (AppsEntryTest& t)
          {
              InstallJournal record;
              record.scope = InstallScope::currentUser;
              // The record names the entry and carries the current receipt, so recovery knows
              // which entry to write back.
              record.entry = true;
              record.receipt = Receipt::read (t.dataFolder);

              // The kept uninstaller is journalled like the product's own items.
              for (const auto& target : { t.device(), t.bundle(), t.manual(), kept() })
                  record.items.push_back ({ target,
                                            target.getSiblingFile ("." + target.getFileName() + ".korvid-9-1-a.new"),
                                            target.getSiblingFile ("." + target.getFileName() + ".korvid-9-1-a.old"),
                                            true, InstallJournal::fingerprint (target) });

              ASSERT_TRUE (record.write (t.dataFolder).wasOk());
              // Removing the entry after writing the record makes the state of an install stopped
              // before its entry step.
              ASSERT_TRUE (AppsEntry::match (InstallScope::currentUser, std::nullopt).wasOk());
          },
          true },
        { "an uninstall cut off once every item was aside, before the receipt and the entry went",
          [] (AppsEntryTest& t)
          {
              InstallJournal record;
              record.scope = InstallScope::currentUser;
              record.entry = true;
              // Marks the change as an uninstall that also removes the receipt, so recovery
              // completes the removal instead of putting items back.
              record.removesReceipt = true;

              for (const auto& target : { t.device(), t.bundle(), t.manual(), kept() })
              {
                  const auto aside = target.getSiblingFile ("." + target.getFileName() + ".korvid-9-1-a.old");
                  record.items.push_back ({ target, aside, aside, true, {}, true });
                  // The items are actually moved aside, so the files on disk agree with the
                  // record.
                  ASSERT_TRUE (target.moveFileTo (aside));
              }

              ASSERT_TRUE (record.write (t.dataFolder).wasOk());
          },
          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (install()) << errorMessage;
        c.cutOff (*this);

        // Only that recovery reports something is checked, not what it says.
        EXPECT_FALSE (InstallJournal::recover (dataFolder).isEmpty());
        EXPECT_EQ (AppsEntry::read (InstallScope::currentUser).has_value(), c.entryAfter);
        EXPECT_EQ (Receipt::read (dataFolder).has_value(), c.entryAfter) << "the entry follows the receipt";
        EXPECT_EQ (kept().existsAsFile(), c.entryAfter);
    }
}

TEST_F (AppsEntryTest, AnUninstallRemovesNothingFromTheWindowsFolderOrAnotherProfile)
{
    ASSERT_TRUE (install()) << errorMessage;

    // A receipt edited to name another profile's VST3 folder and the Windows folder as the data folder.
    const auto otherVst3 = KnownFolder::get (KnownFolder::Which::userProfiles).getChildFile ("korvid-other/VST3");
    const auto windowsData = KnownFolder::get (KnownFolder::Which::windows).getChildFile ("korvid-test");
    ASSERT_TRUE (bundle().copyDirectoryTo (otherVst3.getChildFile (ProductLayout::bundleName)));
    const auto theirManual = windowsData.getChildFile ("help").getChildFile (ProductLayout::manualName);
    ASSERT_TRUE (put (theirManual, "the system's"));

    auto receipt = Receipt::read (dataFolder);
    ASSERT_TRUE (receipt.has_value());
    receipt->vst3Folder = otherVst3;
    receipt->dataRoot = windowsData;
    ASSERT_TRUE (receipt->write (dataFolder).wasOk());

    const auto outcome = uninstall();
    EXPECT_TRUE (outcome.success) << outcome.message;
    EXPECT_TRUE (outcome.message.contains ("another user's profile")) << outcome.message;
    EXPECT_TRUE (outcome.message.contains ("the Windows folder")) << outcome.message;
    EXPECT_TRUE (otherVst3.getChildFile (ProductLayout::bundleName).isDirectory());
    EXPECT_EQ (theirManual.loadFileAsString(), "the system's");
    EXPECT_FALSE (device().exists()) << "what is the user's own goes";

    // Both planted trees lie outside the fixture's folders, so the test removes them itself.
    otherVst3.getParentDirectory().deleteRecursively();
    windowsData.deleteRecursively();
}

TEST_F (AppsEntryTest, AnInstallMovesNothingOutOfAnotherProfile)
{
    ASSERT_TRUE (install()) << errorMessage;

    // The last receipt edited to name another profile's bundle: the next install leaves it where it is.
    const auto otherVst3 = KnownFolder::get (KnownFolder::Which::userProfiles).getChildFile ("korvid-other2/VST3");
    ASSERT_TRUE (bundle().copyDirectoryTo (otherVst3.getChildFile (ProductLayout::bundleName)));
    auto receipt = Receipt::read (dataFolder);
    ASSERT_TRUE (receipt.has_value());
    receipt->vst3Folder = otherVst3;
    ASSERT_TRUE (receipt->write (dataFolder).wasOk());

    // The second install must put a fresh bundle in this user's folder without moving the other
    // profile's copy.
    ASSERT_TRUE (install()) << errorMessage;
    EXPECT_TRUE (otherVst3.getChildFile (ProductLayout::bundleName).isDirectory());
    EXPECT_TRUE (bundle().isDirectory());
    otherVst3.getParentDirectory().deleteRecursively();
}
