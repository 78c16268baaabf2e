// The install plan both front ends build their request through: the request's fields for each kind of choice, the
// release already installed, and whether an install would change nothing.
#include "install/lifecycle/InstallPlan.h"

#include "core/AppVar.h"
#include "core/ProductLayout.h"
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
// Each test gets its own temporary folder with a Max folder in it, and builds what discovery would
// report from these paths instead of running discovery.
struct InstallPlanTest : ::testing::Test
{
    void SetUp() override
    {
        state.identity();
        // discovered() reports this folder as Live's Max folder, so it must exist; a fatal failure
        // here keeps the test body from running.
        ASSERT_TRUE (max().createDirectory());
    }

    // Every helper path lies below the temporary folder; only max() is created here, and the
    // others are made by whatever writes into them or stay absent.
    juce::File max() const { return tmp / "Max MIDI Effect"; }
    juce::File named() const { return tmp / "VST3 here"; }
    juce::File otherMax() const { return tmp / "other max"; }
    juce::File userRoot() const { return tmp / "user"; }
    /** The product's data folder below the test's own application-data root. */
    juce::File dataFolder() const { return AppPath::getDataDirectory (userRoot()); }

    /** What discovery would find for the scope, with its folders in the temporary folder where they are not the
        scope's own VST3 folder. */
    Discovery::Result discovered (InstallScope scope, bool liveFound) const
    {
        Discovery::Result found;
        found.newVersion = Version (AppVar::installerVersion);
        found.dataLocation = DataLocation::user;
        found.dataPath = dataFolder().getFullPathName();
        found.scope = scope;
        // The plug-in folder is the scope's real VST3 folder, not one in the temporary folder, so
        // requests can be compared with Discovery's own folders.
        found.pluginPath = Discovery::getPluginFolder (scope).getFullPathName();
        // Only a per-user scope has a per-user plug-in folder.
        found.pluginPathPerUser = scope == InstallScope::currentUser;
        found.maxPath = max().getFullPathName();
        // One flag stands both for Live's Max folder being found and for discovery wanting the
        // device, so a false still leaves maxPath set and the plan has to drop it.
        found.maxPathValid = liveFound;
        found.withMaxDevice = liveFound;
        return found;
    }

    // Declared before tmp, so it is built first and torn down last.
    ScopedProcessState state;
    TempFolder tmp;
};

// Shorthands for the two scopes in the case tables.
const auto user = InstallScope::currentUser;
const auto all = InstallScope::allUsers;
} // namespace

// Each case starts from default choices, applies its own, and compares every field of the
// resulting request; the scope discovery found stands for who runs the front end.
TEST_F (InstallPlanTest, TheRequestFollowsTheChoicesOverWhatDiscoveryFound)
{
    using Choices = InstallPlan::Choices;
    // The folders a request falls back to when no VST3 folder is named, since discovered() hands
    // over the scope's own folder.
    const auto userFolder = Discovery::getUserPluginFolder().getFullPathName();
    const auto systemFolder = Discovery::getSystemPluginFolder().getFullPathName();
    const auto t = tmp.get().getFullPathName();
    const auto data = dataFolder().getFullPathName();
    const auto maxPath = max().getFullPathName();
    const auto otherMaxPath = otherMax().getFullPathName();
    const auto plugins = named().getFullPathName();
    // A relative folder resolves against the working folder: "here/../plugins" becomes <working
    // folder>/plugins.
    const auto belowWorkingFolder = juce::File::getCurrentWorkingDirectory().getChildFile ("plugins").getFullPathName();

    // One row: what discovery found, the choices applied on top, and the request expected;
    // expectMax also decides the expected withMaxDevice.
    struct Case
    {
        const char* name;
        InstallScope discoveredScope;
        bool liveFound;
        std::function<void (Choices&)> choose;
        InstallScope expectScope;
        juce::String expectPlugins;
        /** Empty when the device stays out. */
        juce::String expectMax;
        /** Empty for discovery's. */
        juce::String expectData = {};
    };

    // Leaves the default choices, so the request follows discovery alone.
    const auto nothing = [] (Choices&) {};

    // The rows pin these rules. Naming a VST3 folder makes the install the user's own, unless all
    // users are asked for, or the shared folder is named while all users was discovered. Naming a
    // Max folder, or asking for the device, puts the device in even when Live was not found.
    // Leaving the device out wins over a Max folder named.
    const Case cases[] = {
        { "nothing chosen, an ordinary user", user, true, nothing, user, userFolder, maxPath },
        { "nothing chosen, an administrator", all, true, nothing, all, systemFolder, maxPath },
        { "only for me, asked by an administrator", all, true, [] (Choices& c) { c.scope = user; }, user, userFolder,
          maxPath },
        { "all users, asked: the shared folder", user, true, [] (Choices& c) { c.scope = all; }, all, systemFolder,
          maxPath },
        { "a folder named is the user's own install", all, true, [&] (Choices& c) { c.vst3Folder = plugins; }, user,
          plugins, maxPath },
        { "the shared folder named keeps all users", all, true, [&] (Choices& c) { c.vst3Folder = systemFolder; }, all,
          systemFolder, maxPath },
        { "the shared folder named by an ordinary user is still the user's", user, true,
          [&] (Choices& c) { c.vst3Folder = systemFolder; }, user, systemFolder, maxPath },
        { "a folder named for all users, asked", user, true,
          [&] (Choices& c)
          {
              // Both chosen: the scope asked for holds even with a folder of the user's own.
              c.scope = all;
              c.vst3Folder = plugins;
          },
          all, plugins, maxPath },
        { "a named folder is made absolute and normalised", user, true,
          [&] (Choices& c) { c.vst3Folder = t + "/x/../VST3 here/./"; }, user, plugins, maxPath },
        { "a relative folder lies below the working folder", user, true,
          [] (Choices& c) { c.vst3Folder = "here/../plugins"; }, user, belowWorkingFolder, maxPath },
        { "Live not found: the device stays out, and no Max folder", user, false, nothing, user, userFolder, "" },
        { "a Max folder named puts the device in", user, false, [&] (Choices& c) { c.maxFolder = t + "/other max"; },
          user, userFolder, otherMaxPath },
        { "the device asked for without a folder: discovery's", user, false, [] (Choices& c) { c.maxDevice = true; },
          user, userFolder, maxPath },
        { "the device left out, though Live is found", user, true, [] (Choices& c) { c.maxDevice = false; }, user,
          userFolder, "" },
        { "the device left out, its folder named all the same", user, true,
          [&] (Choices& c)
          {
              // The explicit no to the device outweighs the folder named, so maxPath comes out
              // empty.
              c.maxFolder = otherMaxPath;
              c.maxDevice = false;
          },
          user, userFolder, "" },
        { "the device ticked with its folder chosen", user, false,
          [&] (Choices& c)
          {
              // The Max folder is normalised as the VST3 folder is: t/y/../other max becomes
              // t/other max.
              c.maxFolder = t + "/y/../other max";
              c.maxDevice = true;
          },
          user, userFolder, otherMaxPath },
        { "an elevated run's data folder, normalised", all, true,
          [&] (Choices& c)
          {
              // A data folder chosen replaces discovery's, with its trailing "/./" dropped, while
              // dataLocation stays user.
              c.scope = all;
              c.dataFolder = t + "/user data/./";
          },
          all, systemFolder, maxPath, t + "/user data" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh Choices per case, so no row sees another row's choices.
        Choices choices;
        c.choose (choices);
        const InstallPlan plan (discovered (c.discoveredScope, c.liveFound), choices);
        const auto& request = plan.getRequest();
        // Rows that leave expectData empty expect discovery's data folder.
        const auto expectData = c.expectData.isNotEmpty() ? c.expectData : data;

        EXPECT_EQ (request.scope, c.expectScope);
        EXPECT_EQ (request.pluginPath, c.expectPlugins);
        // The device is expected exactly when a Max path is expected.
        EXPECT_EQ (request.withMaxDevice, c.expectMax.isNotEmpty());
        EXPECT_EQ (request.maxPath, c.expectMax);
        EXPECT_EQ (request.dataPath, expectData);
        EXPECT_EQ (request.dataLocation, DataLocation::user);
        // The receipt's folder is the machine directory for an all-users install, and the
        // request's data folder otherwise.
        EXPECT_EQ (request.recordFolder().getFullPathName(),
                   c.expectScope == all ? AppPath::getMachineDirectory().getFullPathName() : expectData);
    }
}

// A repair takes the scope, the VST3 folder and whether the device goes in from the receipt;
// discovery is given the opposite of each, to show that it is overridden.
TEST_F (InstallPlanTest, ARepairAsksForWhatTheReceiptLists)
{
    // Never created; the request is expected to carry the path as written.
    const auto vst3 = tmp / "vst3";

    for (const bool withDevice : { true, false })
    {
        SCOPED_TRACE (withDevice ? "with the device" : "without the device");
        Receipt receipt;
        receipt.scope = all;
        receipt.vst3Folder = vst3;
        // An empty File marks a receipt without a Max folder.
        receipt.maxFolder = withDevice ? max() : juce::File();
        receipt.files.push_back ({ ProductItem::bundle, "Contents/Resources/moduleinfo.json", 10, 0644, {} });
        receipt.files.push_back ({ ProductItem::manual, {}, 10, 0644, {} });

        // The receipt lists the device only when it has a Max folder, so the two always agree
        // here.
        if (withDevice)
            receipt.files.push_back ({ ProductItem::device, {}, 10, 0644, {} });

        // Discovery's defaults and an ordinary user's scope take no part: the receipt says where and what.
        const auto plan = InstallPlan::forRepair (discovered (user, ! withDevice), receipt);
        const auto& request = plan.getRequest();

        EXPECT_EQ (request.scope, all);
        EXPECT_EQ (request.pluginPath, vst3.getFullPathName());
        EXPECT_EQ (request.withMaxDevice, withDevice);
        EXPECT_EQ (request.maxPath, withDevice ? max().getFullPathName() : juce::String());
        // The receipt holds no data folder, so the data path stays discovery's.
        EXPECT_EQ (request.dataPath, dataFolder().getFullPathName());
    }
}

// findInstalled reads the release from the VST3 folder chosen, but takes discovery's reading when
// that folder is discovery's own; a release counts as newer only above this installer's.
TEST_F (InstallPlanTest, TheInstalledReleaseAndWhetherItIsNewer)
{
    const juce::String thisRelease = AppVar::installerVersion;
    // Stays empty throughout, so any release found for it can only come from discovery's reading.
    const auto discoveredFolder = tmp / "discovered";
    ASSERT_TRUE (discoveredFolder.createDirectory());

    struct Case
    {
        const char* name;
        /** The release discovery read in its own folder; empty: none. */
        const char* discoveredRelease;
        /** Whether the install names another folder, which then holds onDisk (empty: nothing). */
        bool otherFolder;
        juce::String onDisk;
        juce::String expectRelease;
        bool expectNewer;
    };

    // The rows take 1.0.0 to be below AppVar::installerVersion, and 99.0.0 and 99.1.0 to be above
    // it.
    const Case cases[] = {
        { "nothing installed", "", false, "", "", false },
        { "an older release", "1.0.0", false, "", "1.0.0", false },
        { "the same release", thisRelease.toRawUTF8(), false, "", thisRelease, false },
        { "a newer release", "99.0.0", false, "", "99.0.0", true },
        { "another folder named is read there", "99.0.0", true, "1.0.0", "1.0.0", false },
        { "a newer release in another folder named", "", true, "99.1.0", "99.1.0", true },
        { "nothing in another folder named", "99.0.0", true, "", "", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Removes the previous row's bundle so that a row without onDisk finds nothing there.
        named().deleteRecursively();

        // Discovery's own folder stays empty: its reading is taken, not read again.
        auto found = discovered (user, true);
        found.pluginPath = discoveredFolder.getFullPathName();
        // An empty string gives an empty Version: discovery found nothing.
        found.installedRelease = Version (c.discoveredRelease);

        if (c.onDisk.isNotEmpty())
        {
            ASSERT_TRUE (BundleDescription::write (named().getChildFile (ProductLayout::bundleName), c.onDisk));
        }

        InstallPlan::Choices choices;
        // Naming discovery's own folder keeps its reading; naming named() makes the plan look on
        // disk there, whatever discovery read.
        choices.vst3Folder = (c.otherFolder ? named() : discoveredFolder).getFullPathName();
        const auto installed = InstallPlan (found, choices).findInstalled();

        // An empty Version prints as an empty string, which the rows with nothing installed
        // expect.
        EXPECT_EQ (installed.release.toStringEx(), c.expectRelease);
        EXPECT_EQ (installed.newer, c.expectNewer);
    }

    // The same rule for the wizard's question.
    EXPECT_FALSE (InstallPlan::isNewer (Version(), Version (thisRelease)));
    // Neither an empty nor an older nor an equal release counts as newer; only a strictly higher
    // one does.
    EXPECT_FALSE (InstallPlan::isNewer (Version ("1.0.0"), Version (thisRelease)));
    EXPECT_FALSE (InstallPlan::isNewer (Version (thisRelease), Version (thisRelease)));
    EXPECT_TRUE (InstallPlan::isNewer (Version ("99.0.0"), Version (thisRelease)));
}

// A plan counts as unchanged only after a real install with the database step noted and nothing
// altered since; each row breaks one of these or respells the folders.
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

    // One file inside the installed bundle, used to alter the bundle's contents by a byte.
    const auto bundleFile = [] (const InstallRequest& r)
    {
        return juce::File (r.pluginPath)
            .getChildFile (ProductLayout::bundleName)
            .getChildFile ("Contents/Resources/moduleinfo.json");
    };

    // The last row respells the VST3 folder as plugins + "/sub/..", which normalises to the same
    // path and so still counts as unchanged.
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
          { ASSERT_TRUE (juce::File (r.maxPath).getChildFile (ProductLayout::deviceName).deleteFile()); },
          {},
          false },
        { "another release in the receipt",
          true,
          true,
          [] (const InstallRequest& r)
          {
              // Rewrites the receipt with another version while the installed files stay as they
              // are.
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
          [this] (InstallPlan::Choices& c) { c.vst3Folder = (tmp / "elsewhere/vst3").getFullPathName(); },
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
        // A per-user install keeps its receipt in the data folder below userRoot, so clearing
        // these three leaves no trace of the previous row's install.
        userRoot().deleteRecursively();
        named().deleteRecursively();
        max().getChildFile (ProductLayout::deviceName).deleteFile();

        const auto found = discovered (user, true);
        InstallPlan::Choices choices;
        // The same choices build the install and, after choose edits them, the second look.
        choices.vst3Folder = plugins;
        const auto request = InstallPlan (found, choices).getRequest();

        if (c.installed)
        {
            InstallTransaction installer (request);
            // Gives the transaction the test's own user root rather than the real one.
            installer.userRoot = userRoot();
            const auto outcome = installer.install();
            ASSERT_TRUE (outcome.success) << outcome.message;

            if (c.databaseRecorded)
            {
                // Without this note the install is not found unchanged, as the database row shows.
                ASSERT_TRUE (Receipt::noteDatabaseRecorded (request.recordFolder(), request).wasOk());
            }
        }

        if (c.after)
            c.after (request);

        // choose edits the choices the install used, so the second plan differs only in what it
        // sets.
        if (c.choose)
            c.choose (choices);

        // findUnchanged yields a value only when every condition holds, and that value carries the
        // installed version.
        const auto unchanged = InstallPlan (found, choices).findUnchanged();
        EXPECT_EQ (unchanged.has_value(), c.expectUnchanged);

        if (unchanged)
        {
            EXPECT_EQ (unchanged->version, juce::String (AppVar::installerVersion));
        }
    }
}
