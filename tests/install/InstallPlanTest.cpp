// The install plan both front ends build their request through: the request's fields for each kind of choice, the
// release already installed, and whether an install would change nothing.
#include "install/lifecycle/InstallPlan.h"

#include "core/AppVar.h"
#include "install/engine/InstallTransaction.h"
#include "install/lifecycle/Discovery.h"
#include "support/BundleDescription.h"
#include "support/ScopedProcessState.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace
{
struct InstallPlanTest : ::testing::Test
{
    void SetUp() override
    {
        state.identity();
        ASSERT_TRUE (max().createDirectory());
    }

    juce::File max() const { return tmp / "Max MIDI Effect"; }
    juce::File named() const { return tmp / "plugins"; }
    juce::File otherMax() const { return tmp / "other max"; }

    /** What discovery would find for the scope, with its folders in the temporary folder where they are not the
        scope's own VST3 folder. */
    Discovery::Result discovered (InstallScope scope, bool liveFound) const
    {
        Discovery::Result found;
        found.newVersion = Version (AppVar::installerVersion);
        found.dataLocation = DataLocation::user;
        found.dataPath = (tmp / "data").getFullPathName();
        found.scope = scope;
        found.pluginPath = Discovery::getPluginFolder (scope).getFullPathName();
        found.pluginPathPerUser = scope == InstallScope::currentUser;
        found.maxPath = max().getFullPathName();
        found.maxPathValid = liveFound;
        found.withMaxDevice = liveFound;
        return found;
    }

    ScopedProcessState state;
    TempFolder tmp;
};

const auto user = InstallScope::currentUser;
const auto all = InstallScope::allUsers;
} // namespace

TEST_F (InstallPlanTest, TheRequestFollowsTheChoicesOverWhatDiscoveryFound)
{
    const auto userFolder = Discovery::getUserPluginFolder().getFullPathName();
    const auto systemFolder = Discovery::getSystemPluginFolder().getFullPathName();
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    /** Folders are written relative to the temporary folder ("{tmp}/...") or as they are. */
    struct Case
    {
        const char* name;
        InstallScope discoveredScope;
        bool liveFound;
        std::optional<InstallScope> scope;
        const char* vst3Folder;
        const char* maxFolder;
        std::optional<bool> maxDevice;
        const char* dataFolder;
        InstallScope expectScope;
        juce::String expectPlugins;
        bool expectDevice;
        juce::String expectMax;
        juce::String expectData;
    };

    const auto t = tmp.get().getFullPathName();
    const auto spell = [&t] (const char* text) { return juce::String (text).replace ("{tmp}", t); };
    const auto data = t + "/data";
    const auto maxPath = max().getFullPathName();
    const auto plugins = named().getFullPathName();

    const Case cases[] = {
        { "nothing chosen, an ordinary user", user, true, {}, "", "", {}, "", user, userFolder, true, maxPath, data },
        { "nothing chosen, an administrator", all, true, {}, "", "", {}, "", all, systemFolder, true, maxPath, data },
        { "only for me, asked by an administrator",
          all,
          true,
          user,
          "",
          "",
          {},
          "",
          user,
          userFolder,
          true,
          maxPath,
          data },
        { "all users, asked: the shared folder",
          user,
          true,
          all,
          "",
          "",
          {},
          "",
          all,
          systemFolder,
          true,
          maxPath,
          data },
        { "a folder named is the user's own install",
          all,
          true,
          {},
          "{tmp}/plugins",
          "",
          {},
          "",
          user,
          plugins,
          true,
          maxPath,
          data },
        { "the shared folder named keeps all users",
          all,
          true,
          {},
          systemFolder.toRawUTF8(),
          "",
          {},
          "",
          all,
          systemFolder,
          true,
          maxPath,
          data },
        { "the shared folder named by an ordinary user is still the user's",
          user,
          true,
          {},
          systemFolder.toRawUTF8(),
          "",
          {},
          "",
          user,
          systemFolder,
          true,
          maxPath,
          data },
        { "a folder named for all users, asked",
          user,
          true,
          all,
          "{tmp}/plugins",
          "",
          {},
          "",
          all,
          plugins,
          true,
          maxPath,
          data },
        { "a named folder is made absolute and normalised",
          user,
          true,
          {},
          "{tmp}/x/../plugins/./",
          "",
          {},
          "",
          user,
          plugins,
          true,
          maxPath,
          data },
        { "a relative folder lies below the working folder",
          user,
          true,
          {},
          "here/../plugins",
          "",
          {},
          "",
          user,
          cwd.getChildFile ("plugins").getFullPathName(),
          true,
          maxPath,
          data },
        { "Live found: the device goes into its folder",
          user,
          true,
          {},
          "",
          "",
          {},
          "",
          user,
          userFolder,
          true,
          maxPath,
          data },
        { "Live not found: the device stays out, and no Max folder",
          user,
          false,
          {},
          "",
          "",
          {},
          "",
          user,
          userFolder,
          false,
          "",
          data },
        { "a Max folder named puts the device in",
          user,
          false,
          {},
          "",
          "{tmp}/other max",
          {},
          "",
          user,
          userFolder,
          true,
          otherMax().getFullPathName(),
          data },
        { "the device asked for without a folder: discovery's",
          user,
          false,
          {},
          "",
          "",
          true,
          "",
          user,
          userFolder,
          true,
          maxPath,
          data },
        { "the device left out, though Live is found",
          user,
          true,
          {},
          "",
          "",
          false,
          "",
          user,
          userFolder,
          false,
          "",
          data },
        { "the device left out, its folder named all the same",
          user,
          true,
          {},
          "",
          "{tmp}/other max",
          false,
          "",
          user,
          userFolder,
          false,
          "",
          data },
        { "the device ticked with its folder chosen", user, false, user, "", "{tmp}/y/../other max", true, "", user,
          userFolder, true, otherMax().getFullPathName(), data },
        { "an elevated run's data folder, normalised",
          all,
          true,
          all,
          "",
          "",
          {},
          "{tmp}/user data/./",
          all,
          systemFolder,
          true,
          maxPath,
          t + "/user data" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        InstallPlan::Choices choices;
        choices.scope = c.scope;
        choices.vst3Folder = spell (c.vst3Folder);
        choices.maxFolder = spell (c.maxFolder);
        choices.maxDevice = c.maxDevice;
        choices.dataFolder = spell (c.dataFolder);

        const InstallPlan plan (discovered (c.discoveredScope, c.liveFound), choices);
        const auto& request = plan.getRequest();

        EXPECT_EQ (request.scope, c.expectScope);
        EXPECT_EQ (request.pluginPath, c.expectPlugins);
        EXPECT_EQ (request.withMaxDevice, c.expectDevice);
        EXPECT_EQ (request.maxPath, c.expectMax);
        EXPECT_EQ (request.dataPath, c.expectData);
        EXPECT_EQ (request.dataLocation, DataLocation::user);
        EXPECT_EQ (request.recordFolder().getFullPathName(),
                   c.expectScope == all ? AppPath::getMachineDirectory().getFullPathName() : c.expectData);
    }
}

TEST_F (InstallPlanTest, ARepairAsksForWhatTheReceiptLists)
{
    const auto vst3 = tmp / "vst3";

    for (const bool withDevice : { true, false })
    {
        SCOPED_TRACE (withDevice ? "with the device" : "without the device");
        Receipt receipt;
        receipt.scope = all;
        receipt.vst3Folder = vst3;
        receipt.maxFolder = withDevice ? max() : juce::File();
        receipt.files.push_back ({ "bundle", "Contents/Resources/moduleinfo.json", 10, 0644, {} });
        receipt.files.push_back ({ "manual", {}, 10, 0644, {} });

        if (withDevice)
            receipt.files.push_back ({ "device", {}, 10, 0644, {} });

        // Discovery's defaults and an ordinary user's scope take no part: the receipt says where and what.
        const auto plan = InstallPlan::forRepair (discovered (user, ! withDevice), receipt);
        const auto& request = plan.getRequest();

        EXPECT_EQ (request.scope, all);
        EXPECT_EQ (request.pluginPath, vst3.getFullPathName());
        EXPECT_EQ (request.withMaxDevice, withDevice);
        EXPECT_EQ (request.maxPath, withDevice ? max().getFullPathName() : juce::String());
        EXPECT_EQ (request.dataPath, (tmp / "data").getFullPathName());
    }
}

TEST_F (InstallPlanTest, TheInstalledReleaseAndWhetherItIsNewer)
{
    const juce::String thisRelease = AppVar::installerVersion;
    const auto discoveredFolder = tmp / "discovered";

    struct Case
    {
        const char* name;
        /** The release discovery read in its folder; empty: none. */
        const char* discoveredRelease;
        /** Whether the install names another folder, which then holds onDisk. */
        bool otherFolder;
        /** The release written into the install's folder; empty: none. */
        juce::String onDisk;
        juce::String expectRelease;
        bool expectNewer;
    };

    const Case cases[] = {
        { "nothing installed", "", false, "", "", false },
        { "an older release", "", false, "1.0.0", "1.0.0", false },
        { "the same release", "", false, thisRelease, thisRelease, false },
        { "a newer release", "", false, "99.0.0", "99.0.0", true },
        { "discovery's reading for its own folder", "99.0.0", false, "", "99.0.0", true },
        { "another folder named is read there", "99.0.0", true, "1.0.0", "1.0.0", false },
        { "a newer release in another folder named", "", true, "99.1.0", "99.1.0", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        discoveredFolder.deleteRecursively();
        named().deleteRecursively();

        auto found = discovered (user, true);
        found.pluginPath = discoveredFolder.getFullPathName();
        found.installedRelease = Version (c.discoveredRelease);

        const auto folder = c.otherFolder ? named() : discoveredFolder;

        if (c.onDisk.isNotEmpty())
            ASSERT_TRUE (BundleDescription::write (folder.getChildFile (InstallTransaction::bundleName), c.onDisk));

        InstallPlan::Choices choices;
        choices.vst3Folder = folder.getFullPathName();
        const auto installed = InstallPlan (found, choices).findInstalled();

        EXPECT_EQ (installed.release.toStringEx(), c.expectRelease);
        EXPECT_EQ (installed.newer, c.expectNewer);
    }

    // The same rule for the wizard's question.
    EXPECT_FALSE (InstallPlan::isNewer (Version(), Version (thisRelease)));
    EXPECT_FALSE (InstallPlan::isNewer (Version ("1.0.0"), Version (thisRelease)));
    EXPECT_FALSE (InstallPlan::isNewer (Version (thisRelease), Version (thisRelease)));
    EXPECT_TRUE (InstallPlan::isNewer (Version ("99.0.0"), Version (thisRelease)));
}

TEST_F (InstallPlanTest, UnchangedOnlyWhenTheSameReleaseIsIntactInTheSameFoldersAndRecorded)
{
    const auto plugins = named().getFullPathName();

    struct Case
    {
        const char* name;
        bool installed;
        bool databaseRecorded;
        /** What happens between the install and the second look. */
        std::function<void (const InstallRequest&)> after;
        /** The choices of the second look; the install's own when not set. */
        std::function<void (InstallPlan::Choices&)> choose;
        bool expectUnchanged;
    };

    const auto bundleFile = [] (const InstallRequest& r)
    {
        return juce::File (r.pluginPath)
            .getChildFile (InstallTransaction::bundleName)
            .getChildFile ("Contents/Resources/moduleinfo.json");
    };

    const Case cases[] = {
        { "installed, intact and recorded", true, true, {}, {}, true },
        { "nothing installed", false, false, {}, {}, false },
        { "the database step not done", true, false, {}, {}, false },
        { "a file of the bundle changed",
          true,
          true,
          [&] (const InstallRequest& r) { ASSERT_TRUE (bundleFile (r).appendText (" ")); },
          {},
          false },
        { "the device gone",
          true,
          true,
          [] (const InstallRequest& r)
          { ASSERT_TRUE (juce::File (r.maxPath).getChildFile (InstallTransaction::deviceName).deleteFile()); },
          {},
          false },
        { "another release in the receipt",
          true,
          true,
          [] (const InstallRequest& r)
          {
              auto receipt = Receipt::read (r.recordFolder());
              ASSERT_TRUE (receipt);
              receipt->version = "1.0.0";
              ASSERT_TRUE (receipt->write (r.recordFolder()).wasOk());
          },
          {},
          false },
        { "another VST3 folder asked for",
          true,
          true,
          {},
          [this] (InstallPlan::Choices& c) { c.vst3Folder = (tmp / "elsewhere").getFullPathName(); },
          false },
        { "the device left out now", true, true, {}, [] (InstallPlan::Choices& c) { c.maxDevice = false; }, false },
        { "the same folders, spelt otherwise",
          true,
          true,
          {},
          [plugins] (InstallPlan::Choices& c) { c.vst3Folder = plugins + "/sub/.."; },
          true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        (tmp / "data").deleteRecursively();
        named().deleteRecursively();
        max().getChildFile (InstallTransaction::deviceName).deleteFile();

        const auto found = discovered (user, true);
        InstallPlan::Choices choices;
        choices.vst3Folder = plugins;
        const auto request = InstallPlan (found, choices).getRequest();

        if (c.installed)
        {
            InstallTransaction installer (request);
            const auto outcome = installer.install();
            ASSERT_TRUE (outcome.success) << outcome.message;

            if (c.databaseRecorded)
                ASSERT_TRUE (Receipt::noteDatabaseRecorded (request.recordFolder(), request).wasOk());
        }

        if (c.after)
            c.after (request);

        if (c.choose)
            c.choose (choices);

        const auto unchanged = InstallPlan (found, choices).findUnchanged();
        EXPECT_EQ (unchanged.has_value(), c.expectUnchanged);

        if (unchanged)
            EXPECT_EQ (unchanged->version, juce::String (AppVar::installerVersion));
    }
}
