/*
 * Checks how AppPath and AppVersion derive folders and version tokens from the identity and data
 * root that ScopedProcessState sets, and that AppVar's installer version parses with Version. Each
 * test builds its own ScopedProcessState first, so every check reads paths derived from the
 * identity or root set inside that test. Several checks also confirm that deriving a path creates
 * nothing on disk.
 */
#include <gtest/gtest.h>

#include "core/AppPath.h"
#include "core/AppVar.h"
#include "core/AppVersion.h"
#include "core/Version.h"
#include "support/ScopedProcessState.h"
#include "support/TempFolder.h"

TEST (AppPathTest, UserDataDirectoryFollowsIdentityStrings)
{
    ScopedProcessState state;
    const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

    // With an empty company and product, nothing is appended after the "Application Support"
    // folder.
    state.identity ({}, {});
    EXPECT_EQ (AppPath::getUserDataDirectory(), appData.getChildFile ("Application Support"));

    state.identity ("Tollbergworks", "Korvid");
    const auto dir = AppPath::getUserDataDirectory();
    EXPECT_EQ (dir, appData.getChildFile ("Application Support/Tollbergworks/Korvid"));
    // Computing the path only names it, and the folder stays absent.
    EXPECT_FALSE (dir.exists()) << "it must create nothing";
}

TEST (AppPathTest, DerivedPathsAfterSetting)
{
    ScopedProcessState state;
    TempFolder tmp;
    // Setting the root recomputes every derived AppPath field at once, because the checks below
    // read them right after.
    state.dataRoot (tmp.get());

    EXPECT_EQ (AppPath::rootPath, tmp.get());
    EXPECT_TRUE (AppPath::rootPathExists);
    EXPECT_EQ (AppPath::logPath, tmp / "log");
    EXPECT_EQ (AppPath::assetPath, tmp / "asset");
    EXPECT_EQ (AppPath::themePath, tmp / "theme");
    EXPECT_EQ (AppPath::helpPath, tmp / "help");
    EXPECT_EQ (AppPath::dataPath, tmp / "data");
    EXPECT_EQ (AppPath::downloadPath, tmp / "download");
    EXPECT_EQ (AppPath::backupPath, tmp / "data/backup");
    EXPECT_EQ (AppPath::dbPath, tmp / "data/korvid.db");
    // The backup folder sits inside the data folder, not beside it.
    EXPECT_EQ (AppPath::backupPath.getParentDirectory(), AppPath::dataPath);

    // A recursive search of the whole temporary root finds no entry, so setting the root made no
    // folder.
    const auto entries = tmp.get().findChildFiles (juce::File::findFilesAndDirectories, true);
    EXPECT_TRUE (entries.isEmpty()) << "it must create no folder";
}

TEST (AppPathTest, AMissingRootStillNamesItsFoldersAndAnEmptyRootNamesNone)
{
    ScopedProcessState state;
    TempFolder tmp;

    // The database step creates the folders of a root that did not exist at start-up, so they are known.
    state.dataRoot (tmp / "missing", "other.db");
    EXPECT_FALSE (AppPath::rootPathExists);
    // The database keeps its given name, other.db, under missing/data, even though the root does
    // not exist yet.
    EXPECT_EQ (AppPath::dbPath, tmp / "missing/data/other.db");
    EXPECT_FALSE ((tmp / "missing").exists());

    // Children of an empty root would land in the file system's root.
    state.dataRoot (juce::File());
    // An empty root counts as missing, and each derived path is itself empty rather than a child
    // of the file system's root.
    EXPECT_FALSE (AppPath::rootPathExists);
    for (const auto* path : { &AppPath::logPath, &AppPath::assetPath, &AppPath::themePath, &AppPath::helpPath,
                              &AppPath::dataPath, &AppPath::downloadPath, &AppPath::backupPath, &AppPath::dbPath })
        EXPECT_EQ (*path, juce::File());
}

TEST (AppPathTest, VersionTokens)
{
    ScopedProcessState state;

    // The third argument is the version string. An empty one gives no tokens at all, not one empty
    // token.
    state.identity ({}, {}, {});
    EXPECT_TRUE (AppVersion::getArray().isEmpty());

    state.identity ({}, {}, "1.3.29");
    EXPECT_EQ (AppVersion::getArray(), juce::StringArray ({ "1", "3", "29" }));

    // The empty part between the two dots is kept as its own token, so "1..2" gives three.
    state.identity ({}, {}, "1..2");
    EXPECT_EQ (AppVersion::getArray().size(), 3);
}

TEST (AppPathTest, FoldersBelowAnApplicationDataRoot)
{
    ScopedProcessState state;
    state.identity ("Tollbergworks", "Korvid");
    const juce::File root ("/some/root");

    // getDataDirectory appends "Application Support/<company>/<product>" to any root it is given,
    // here Tollbergworks/Korvid.
    EXPECT_EQ (AppPath::getDataDirectory (root).getFullPathName(),
               juce::String ("/some/root/Application Support/Tollbergworks/Korvid"));
    EXPECT_EQ (AppPath::getMaxPluginCacheDirectory (root).getFullPathName(),
               juce::String ("/some/root/Application Support/Cycling '74/Max 8/Settings/VST3s"));

    const auto user = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    const auto common = juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory);
    // The two DataLocation values map onto JUCE's user and common application-data folders.
    EXPECT_EQ (AppPath::getApplicationDataRoot (DataLocation::user), user);
    EXPECT_EQ (AppPath::getApplicationDataRoot (DataLocation::common), common);
    EXPECT_EQ (AppPath::getUserDataDirectory(), AppPath::getDataDirectory (user));
}

TEST (AppPathTest, TheBuildGivesAReleaseThatParses)
{
    const Version release (AppVar::installerVersion);
    EXPECT_TRUE (release.isSet());
    EXPECT_EQ (release.toStringEx(), juce::String (AppVar::installerVersion));
}
