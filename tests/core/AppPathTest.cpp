#include <gtest/gtest.h>

#include "core/AppPath.h"
#include "core/AppVar.h"
#include "core/AppVersion.h"
#include "support/TempFolder.h"

namespace
{
// The paths are process-wide; every test leaves them as it found them.
class AppPathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        company = AppVar::companyName;
        product = AppVar::productName;
        version = AppVar::version;
    }

    void TearDown() override
    {
        AppVar::companyName = company;
        AppVar::productName = product;
        AppVar::version = version;
        AppPath::rootPath = juce::File();
        AppPath::rootPathExists = false;
        for (auto* f : { &AppPath::logPath, &AppPath::assetPath, &AppPath::themePath, &AppPath::helpPath,
                         &AppPath::dataPath, &AppPath::downloadPath, &AppPath::backupPath, &AppPath::dbPath })
            *f = juce::File();
    }

    juce::String company, product, version;
};
} // namespace

TEST_F (AppPathTest, UserDataDirectoryFollowsIdentityStrings)
{
    const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

    AppVar::companyName = {};
    AppVar::productName = {};
    EXPECT_EQ (AppPath::getUserDataDirectory(), appData.getChildFile ("Application Support"));

    AppVar::companyName = "Tollbergworks";
    AppVar::productName = "Korvid";
    const auto dir = AppPath::getUserDataDirectory();
    EXPECT_EQ (dir, appData.getChildFile ("Application Support/Tollbergworks/Korvid"));
    EXPECT_FALSE (dir.exists()) << "it must create nothing";
}

TEST_F (AppPathTest, NothingChangesWhileRootIsMissing)
{
    TempFolder tmp;
    AppPath::rootPath = tmp.get();
    AppPath::rootPathExists = false;
    AppPath::setApplicationsPaths ("korvid.db");

    EXPECT_EQ (AppPath::logPath, juce::File());
    EXPECT_EQ (AppPath::dataPath, juce::File());
    EXPECT_EQ (AppPath::dbPath, juce::File());

    AppPath::rootPathExists = true;
    AppPath::setApplicationsPaths ("korvid.db");
    const auto before = AppPath::dbPath;

    AppPath::rootPath = tmp / "elsewhere";
    AppPath::rootPathExists = false;
    AppPath::setApplicationsPaths ("other.db");
    EXPECT_EQ (AppPath::dbPath, before);
    EXPECT_EQ (AppPath::logPath, tmp / "log");
}

TEST_F (AppPathTest, DerivedPathsAfterSetting)
{
    TempFolder tmp;
    AppPath::rootPath = tmp.get();
    AppPath::rootPathExists = true;
    AppPath::setApplicationsPaths ("korvid.db");

    EXPECT_EQ (AppPath::logPath, tmp / "log");
    EXPECT_EQ (AppPath::assetPath, tmp / "asset");
    EXPECT_EQ (AppPath::themePath, tmp / "theme");
    EXPECT_EQ (AppPath::helpPath, tmp / "help");
    EXPECT_EQ (AppPath::dataPath, tmp / "data");
    EXPECT_EQ (AppPath::downloadPath, tmp / "download");
    EXPECT_EQ (AppPath::backupPath, tmp / "data/backup");
    EXPECT_EQ (AppPath::dbPath, tmp / "data/korvid.db");
    EXPECT_EQ (AppPath::backupPath.getParentDirectory(), AppPath::dataPath);

    const auto entries = tmp.get().findChildFiles (juce::File::findFilesAndDirectories, true);
    EXPECT_TRUE (entries.isEmpty()) << "it must create no folder";
}

TEST_F (AppPathTest, VersionTokens)
{
    AppVar::version = {};
    EXPECT_TRUE (AppVersion::getArray().isEmpty());

    AppVar::version = "1.3.29";
    EXPECT_EQ (AppVersion::getArray(), juce::StringArray ({ "1", "3", "29" }));

    AppVar::version = "1..2";
    EXPECT_EQ (AppVersion::getArray().size(), 3);
}

TEST_F (AppPathTest, FoldersBelowAnApplicationDataRoot)
{
    AppVar::companyName = "Tollbergworks";
    AppVar::productName = "Korvid";
    const juce::File root ("/some/root");

    EXPECT_EQ (AppPath::getDataDirectory (root).getFullPathName(),
               juce::String ("/some/root/Application Support/Tollbergworks/Korvid"));
    EXPECT_EQ (AppPath::getMaxPluginCacheDirectory (root).getFullPathName(),
               juce::String ("/some/root/Application Support/Cycling '74/Max 8/Settings/VST3s"));

    const auto user = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    const auto common = juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory);
    EXPECT_EQ (AppPath::getApplicationDataRoot (2), user);
    for (int location : { 0, 1, 3 })
        EXPECT_EQ (AppPath::getApplicationDataRoot (location), common) << location;
    EXPECT_EQ (AppPath::getUserDataDirectory(), AppPath::getDataDirectory (user));
}
