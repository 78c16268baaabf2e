// The command line: exit codes, the JSON object and what each command leaves on disk.
#include "app/CommandLine.h"
#include "core/AppPath.h"
#include "install/Installer.h"
#include "support/ScopedProcessState.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <sstream>

namespace
{
class CommandLineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        max = tmp / "Max MIDI Effect";
        vst3 = tmp / "vst3";
        ASSERT_TRUE (max.createDirectory());
    }

    /** Runs the command; out and err keep what it wrote. */
    int run (juce::StringArray args)
    {
        std::ostringstream o, e;
        const auto code = CommandLine::run (args, o, e);
        out = o.str();
        err = e.str();
        return code;
    }

    juce::StringArray install (juce::StringArray extra = {})
    {
        juce::StringArray args{ "install",      "--accept-licence",   "--json", "--vst3-folder", vst3.getFullPathName(),
                                "--max-folder", max.getFullPathName() };
        args.addArray (extra);
        return args;
    }

    juce::var json() const { return juce::JSON::parse (juce::String (out)); }

    ScopedProcessState state;
    TempFolder tmp;
    juce::File home, max, vst3;
    std::string out, err;
};

struct UsageCase
{
    const char* name;
    juce::StringArray args;
    int exit;
    const char* said; // in stdout or stderr
};

class CommandLineUsageTest : public CommandLineTest, public ::testing::WithParamInterface<UsageCase>
{
};

TEST_P (CommandLineUsageTest, ExitsAsDocumentedAndCreatesNothing)
{
    const auto& param = GetParam();
    const auto before = home.findChildFiles (juce::File::findFilesAndDirectories, true).size();

    EXPECT_EQ (run (param.args), param.exit) << out << err;
    EXPECT_TRUE (juce::String (out + err).contains (param.said)) << out << err;
    EXPECT_EQ (home.findChildFiles (juce::File::findFilesAndDirectories, true).size(), before)
        << "nothing created in the home";
    EXPECT_FALSE (vst3.exists());
}

INSTANTIATE_TEST_SUITE_P (
    Commands, CommandLineUsageTest,
    ::testing::Values (UsageCase{ "Help", { "--help" }, 0, "install --accept-licence" },
                       UsageCase{ "Version", { "--version" }, 0, "1.3.29" },
                       UsageCase{ "UnknownCommand", { "frobnicate" }, 2, "Usage:" },
                       UsageCase{ "UnknownOption", { "install", "--accept-licence", "--shiny" }, 2, "Usage:" },
                       UsageCase{ "LicenceNotAccepted", { "install" }, 2, "--accept-licence" },
                       UsageCase{ "LicenceNotAcceptedJson", { "install", "--json" }, 2, "\"exit\": 2" }),
    [] (const ::testing::TestParamInfo<UsageCase>& info) { return std::string (info.param.name); });

TEST_F (CommandLineTest, InstallsAndSaysWhereInOneJsonObject)
{
    ASSERT_EQ (run (install()), CommandLine::done) << out << err;

    const auto result = json();
    EXPECT_EQ (result["command"].toString(), "install");
    EXPECT_EQ (result["result"].toString(), "installed");
    EXPECT_TRUE ((bool) result["changed"]);
    EXPECT_EQ (result["version"].toString(), "1.3.29");
    EXPECT_TRUE (result["previous"].isVoid()) << "nothing was installed before";
    EXPECT_EQ (result["folders"]["vst3"].toString(), vst3.getFullPathName());
    EXPECT_EQ (result["folders"]["max"].toString(), max.getFullPathName());
    EXPECT_EQ (result["folders"]["data"].toString(), AppPath::rootPath.getFullPathName());
    EXPECT_EQ ((int) result["exit"], 0);

    EXPECT_TRUE (vst3.getChildFile (Installer::bundleName).isDirectory());
    EXPECT_TRUE (max.getChildFile (Installer::deviceName).existsAsFile());
    EXPECT_TRUE (AppPath::dbPath.existsAsFile());
}

TEST_F (CommandLineTest, ANewerReleaseStaysUnlessADowngradeIsAllowed)
{
    const auto plist = vst3.getChildFile ("Korvid.vst3/Contents/Info.plist");
    ASSERT_TRUE (plist.getParentDirectory().createDirectory());
    ASSERT_TRUE (plist.replaceWithText ("<?xml version=\"1.0\"?><plist><dict><key>CFBundleShortVersionString</key>"
                                        "<string>9.0.0</string></dict></plist>"));

    EXPECT_EQ (run (install()), CommandLine::newerInstalled) << out << err;
    EXPECT_EQ (json()["previous"].toString(), "9.0.0");
    EXPECT_FALSE ((bool) json()["changed"]);
    EXPECT_FALSE (max.getChildFile (Installer::deviceName).exists()) << "nothing changed";

    EXPECT_EQ (run (install ({ "--allow-downgrade" })), CommandLine::done) << out << err;
    EXPECT_TRUE (max.getChildFile (Installer::deviceName).existsAsFile());
}

TEST_F (CommandLineTest, AFailureSaysWhyAndChangesNothing)
{
    ASSERT_TRUE (max.deleteRecursively());

    EXPECT_EQ (run (install()), CommandLine::failed) << out << err;
    EXPECT_EQ (json()["result"].toString(), "failed");
    EXPECT_TRUE (juce::String (err).contains ("No valid Ableton User Library path")) << err;
    EXPECT_FALSE (vst3.getChildFile (Installer::bundleName).exists());
}
} // namespace
