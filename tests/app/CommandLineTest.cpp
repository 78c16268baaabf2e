// The command line: exit codes, the JSON object and what each command leaves on disk.
#include "app/CommandLine.h"
#include "core/AppPath.h"
#include "install/engine/InstallTransaction.h"
#include "install/engine/Receipt.h"
#include "support/BundleDescription.h"
#include "support/ScopedProcessState.h"
#include "support/StrictJson.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Each test gets its own process state and temporary folder. The Max folder is created, but the
// VST3 folder is only named, so a test can tell whether a command created it.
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
        // Calls the StringArray overload; runBytes goes through the argc/argv overload instead.
        const auto code = CommandLine::run (args, o, e);
        out = o.str();
        err = e.str();
        return code;
    }

    /** Runs the arguments as bytes, as main() passes them; "{tmp}" at the start of one stands for the temporary
        folder. */
    int runBytes (const std::vector<std::string>& args)
    {
        // The program name comes first, as argv[0] does in main, and the parser is expected to
        // skip it.
        std::vector<std::string> bytes{ "KORVID Installer" };

        for (const auto& arg : args)
            bytes.push_back (arg.rfind ("{tmp}", 0) == 0 ? tmp.get().getFullPathName().toStdString() + arg.substr (5)
                                                         : arg);

        // The pointers point into bytes, which lives until after the run below.
        std::vector<const char*> argv;

        for (const auto& arg : bytes)
            argv.push_back (arg.c_str());

        std::ostringstream o, e;
        const auto code = CommandLine::run ((int) argv.size(), argv.data(), o, e);
        out = o.str();
        err = e.str();
        return code;
    }

    /** Everything below the home and the temporary folder. */
    int entries() const
    {
        // Both trees are counted recursively, so a test compares the counts before and after a
        // command to show that it created nothing.
        return home.findChildFiles (juce::File::findFilesAndDirectories, true).size()
               + tmp.get().findChildFiles (juce::File::findFilesAndDirectories, true).size();
    }

    juce::StringArray install (juce::StringArray extra = {})
    {
        // Each install accepts the licence, asks for JSON and names both folders, so its result
        // can be parsed and checked against them.
        juce::StringArray args{ "install",      "--accept-licence",   "--json", "--vst3-folder", vst3.getFullPathName(),
                                "--max-folder", max.getFullPathName() };
        args.addArray (extra);
        return args;
    }

    // Parses the last command's stdout.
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
    // Only the home is counted here; the VST3 folder not existing is checked separately below.
    const auto before = home.findChildFiles (juce::File::findFilesAndDirectories, true).size();

    EXPECT_EQ (run (param.args), param.exit) << out << err;
    // Checking stdout and stderr together means a case doesn't have to say which stream carries
    // the message.
    EXPECT_TRUE (juce::String (out + err).contains (param.said)) << out << err;
    EXPECT_EQ (home.findChildFiles (juce::File::findFilesAndDirectories, true).size(), before)
        << "nothing created in the home";
    EXPECT_FALSE (vst3.exists());
}

// Help and version exit with 0, and every usage error exits with 2. "--max-folder=" gives an empty
// value just as an empty separate argument does. A "--json" where a folder is expected is not
// taken as the folder, and JSON output is still written. A flag with "=value" counts as an unknown
// option. Empty arguments are named by their 1-based position.
INSTANTIATE_TEST_SUITE_P (
    Commands, CommandLineUsageTest,
    ::testing::Values (
        UsageCase{ "Help", { "--help" }, 0, "install --accept-licence" },
        UsageCase{ "Version", { "--version" }, 0, "1.3.29" },
        UsageCase{ "UnknownCommand", { "frobnicate" }, 2, "Usage:" },
        UsageCase{ "UnknownOption", { "install", "--accept-licence", "--shiny" }, 2, "Usage:" },
        UsageCase{ "LicenceNotAccepted", { "install" }, 2, "--accept-licence" },
        UsageCase{ "LicenceNotAcceptedJson", { "install", "--json" }, 2, "\"exit\": 2" },
        UsageCase{ "FolderMissingAtTheEnd",
                   { "install", "--accept-licence", "--vst3-folder" },
                   2,
                   "--vst3-folder needs a folder" },
        UsageCase{ "EmptyFolder",
                   { "install", "--accept-licence", "--vst3-folder", "" },
                   2,
                   "--vst3-folder needs a folder, and was given an empty one" },
        UsageCase{ "EmptyFolderAfterTheEqualsSign",
                   { "install", "--accept-licence", "--max-folder=" },
                   2,
                   "--max-folder needs a folder" },
        UsageCase{ "AnOptionWhereTheFolderGoes",
                   { "install", "--accept-licence", "--vst3-folder", "--json" },
                   2,
                   "\"exit\": 2" },
        UsageCase{ "EmptyArgument", { "install", "--accept-licence", "" }, 2, "Argument 3 is empty" },
        UsageCase{ "EmptyArgumentBeforeTheCommand", { "", "verify" }, 2, "Argument 1 is empty" },
        UsageCase{ "ValueForAFlag", { "install", "--accept-licence=yes" }, 2, "Unknown option: --accept-licence=yes" }),
    [] (const ::testing::TestParamInfo<UsageCase>& info) { return std::string (info.param.name); });

struct JsonCase
{
    const char* name;
    // Raw bytes, which may not be valid UTF-8, passed as main() would pass them.
    std::vector<std::string> args; // bytes
    int exit;
    const char* command;           // UTF-8; nullptr: not checked
    std::vector<const char*> said; // UTF-8, each in the message (with --json) or on stderr
};

class CommandLineJsonTest : public CommandLineTest, public ::testing::WithParamInterface<JsonCase>
{
};

TEST_P (CommandLineJsonTest, WritesOneStrictJsonObjectOrSaysItOnStderrAndCreatesNothing)
{
    const auto& param = GetParam();
    // Only an argument that is exactly "--json" switches the check to JSON.
    const auto asJson = std::find (param.args.begin(), param.args.end(), "--json") != param.args.end();
    const auto before = entries();

    EXPECT_EQ (runBytes (param.args), param.exit) << out << err;
    EXPECT_EQ (entries(), before) << "nothing created";

    if (! asJson)
    {
        // Without --json, stdout must not carry a JSON object, and each expected text must appear
        // on stderr.
        EXPECT_FALSE (juce::String (out).trimStart().startsWithChar ('{')) << out;

        for (const auto* said : param.said)
            EXPECT_TRUE (juce::String::fromUTF8 (err.c_str()).contains (juce::String::fromUTF8 (said))) << err;

        return;
    }

    // The output must pass the strict check before it is parsed with JUCE and its fields are
    // compared.
    ASSERT_TRUE (StrictJson::check (out));
    const auto result = json();
    // Every JSON result carries exit, version and folders, even for a usage error.
    EXPECT_EQ ((int) result["exit"], param.exit);
    EXPECT_EQ (result["version"].toString(), KORVID_VERSION);
    EXPECT_TRUE (result["folders"].isObject()) << out;

    // The command is skipped where there is none, or where it is not valid UTF-8.
    if (param.command != nullptr)
    {
        EXPECT_EQ (result["command"].toString(), juce::String::fromUTF8 (param.command));
    }

    for (const auto* said : param.said)
        EXPECT_TRUE (result["message"].toString().contains (juce::String::fromUTF8 (said))) << out;
}

// Control characters such as BEL are kept in an unknown option or command and echoed back. Options
// may come before the command, and --help or --version win over usage errors in either order.
// Bytes that are not UTF-8 are shown escaped, as \xff, and without --json they appear on stderr.
// In NotUtf8InTheCommand the literal is split in two because a hex escape would otherwise also
// take the "a" after it.
INSTANTIATE_TEST_SUITE_P (
    Arguments, CommandLineJsonTest,
    ::testing::Values (
        JsonCase{ "BelInAnUnknownOption",
                  { "install", "--json", "--accept-licence", "--sh\ainy" },
                  2,
                  "install",
                  { "Unknown option: --sh\ainy" } },
        JsonCase{ "BelInAnUnknownCommand", { "frob\anicate", "--json" }, 2, "frob\anicate", { "Unknown command" } },
        JsonCase{ "JsonBeforeTheCommand", { "--json", "install" }, 2, "install", { "--accept-licence" } },
        JsonCase{ "JsonAndAValueBeforeTheCommand",
                  { "--json", "--vst3-folder", "{tmp}/v", "install", "--shiny" },
                  2,
                  "install",
                  { "Unknown option: --shiny" } },
        JsonCase{ "VersionThenJson", { "--version", "--json" }, 0, "--version", { KORVID_VERSION } },
        JsonCase{ "JsonThenVersion", { "--json", "--version" }, 0, "--version", { KORVID_VERSION } },
        JsonCase{ "HelpJson", { "--help", "--json" }, 0, "--help", { "uninstall --yes", "Exit codes" } },
        JsonCase{ "InstallHelpJson", { "install", "--json", "--help" }, 0, "install", { "--vst3-folder" } },
        JsonCase{ "NoCommandJson", { "--json" }, 2, nullptr, { "No command" } },
        JsonCase{ "NotUtf8InTheVst3Folder",
                  { "install", "--accept-licence", "--json", "--vst3-folder", "{tmp}/x\xff" },
                  2,
                  "install",
                  { "--vst3-folder", "/x\\xff" } },
        JsonCase{ "NotUtf8InTheCommand",
                  { "--json", "inst\xc3"
                              "all" },
                  2,
                  nullptr,
                  { "Argument 2", "inst\\xc3all" } },
        JsonCase{ "NotUtf8InTheMaxFolderOnStderr",
                  { "install", "--accept-licence", "--max-folder", "{tmp}/m\xfe\x07" },
                  2,
                  nullptr,
                  { "--max-folder", "m\\xfe\\x07" } }),
    [] (const ::testing::TestParamInfo<JsonCase>& info) { return std::string (info.param.name); });

TEST_F (CommandLineTest, EachCommandsHelpIsItsOwnUsage)
{
    for (const auto* command : { "install", "verify", "repair", "uninstall" })
    {
        // Each command's help, given before or after the command, exits with done and prints
        // exactly that command's own usage plus a newline.
        EXPECT_EQ (run ({ command, "--help" }), CommandLine::done) << command << err;
        EXPECT_EQ (out, (CommandLine::usageText (command) + "\n").toStdString());
        EXPECT_TRUE (CommandLine::usageText (command).contains (juce::String ("\"KORVID Installer\" ") + command));
        EXPECT_NE (CommandLine::usageText (command), CommandLine::usageText());
        EXPECT_EQ (run ({ "-h", command }), CommandLine::done) << "options before the command" << command;
        EXPECT_EQ (out, (CommandLine::usageText (command) + "\n").toStdString());
    }
}

TEST_F (CommandLineTest, FoldersAndAVersionWithControlCharactersStayStrictJson)
{
    // BEL, a control byte and a character beyond U+FFFF in the names; the receipt must read back the same folders.
    vst3 = tmp / juce::String::fromUTF8 ("vst3 \x07\x01 \xf0\x9f\x8e\xb5");
    max = tmp / juce::String::fromUTF8 ("Max \x07 \xe2\x80\xa8");
    ASSERT_TRUE (max.createDirectory());

    // The folder names must reach the JSON, the receipt and the disk unchanged.
    ASSERT_EQ (run (install()), CommandLine::done) << out << err;
    ASSERT_TRUE (StrictJson::check (out));
    EXPECT_EQ (json()["folders"]["vst3"].toString(), vst3.getFullPathName());
    EXPECT_EQ (json()["folders"]["max"].toString(), max.getFullPathName());
    EXPECT_TRUE (vst3.getChildFile (ProductLayout::bundleName).isDirectory());

    // The receipt is read from AppPath::rootPath and must be strict JSON as well.
    const auto receipt = Receipt::fileIn (AppPath::rootPath);
    EXPECT_TRUE (StrictJson::check (receipt.loadFileAsString().toStdString()));

    EXPECT_EQ (run ({ "verify", "--json" }), CommandLine::done) << out << err;
    ASSERT_TRUE (StrictJson::check (out));
    EXPECT_EQ (json()["folders"]["vst3"].toString(), vst3.getFullPathName());

    // Someone else's receipt, with control characters in its version.
    const auto text = receipt.loadFileAsString();
    // KORVID_VERSION is a string literal joined at compile time, so this matches the version field
    // exactly as it is written in the receipt.
    const juce::String version = "\"version\": \"" KORVID_VERSION "\"";
    ASSERT_TRUE (text.contains (version));
    // dropLastCharacters(1) removes the closing quote, so the JSON escapes for BEL and backspace
    // go inside the version string before a new quote.
    ASSERT_TRUE (receipt.replaceWithText (text.replace (version, version.dropLastCharacters (1) + "\\u0007\\b\"")));

    // Options may come before the command here too. verify must escape those control characters
    // again in its own output, and its message carries them decoded.
    EXPECT_EQ (run ({ "--json", "verify" }), CommandLine::done) << out << err;
    ASSERT_TRUE (StrictJson::check (out));
    EXPECT_TRUE (json()["message"].toString().contains (KORVID_VERSION "\a\b")) << out;
}

TEST_F (CommandLineTest, InstallsAndSaysWhereInOneJsonObject)
{
    ASSERT_EQ (run (install()), CommandLine::done) << out << err;

    const auto result = json();
    EXPECT_EQ (result["command"].toString(), "install");
    EXPECT_EQ (result["result"].toString(), "installed");
    EXPECT_TRUE ((bool) result["changed"]);
    EXPECT_EQ (result["version"].toString(), "1.3.29");
    // When nothing was installed before, the previous field is absent rather than empty.
    EXPECT_TRUE (result["previous"].isVoid()) << "nothing was installed before";
    EXPECT_EQ (result["folders"]["vst3"].toString(), vst3.getFullPathName());
    EXPECT_EQ (result["folders"]["max"].toString(), max.getFullPathName());
    // The data folder reported is the one AppPath::rootPath names.
    EXPECT_EQ (result["folders"]["data"].toString(), AppPath::rootPath.getFullPathName());
    EXPECT_EQ ((int) result["exit"], 0);

    EXPECT_TRUE (vst3.getChildFile (ProductLayout::bundleName).isDirectory());
    EXPECT_TRUE (max.getChildFile (ProductLayout::deviceName).existsAsFile());
    EXPECT_TRUE (AppPath::dbPath.existsAsFile());
}

TEST_F (CommandLineTest, ANewerReleaseStaysUnlessADowngradeIsAllowed)
{
    // A bundle description claiming release 9.0.0 stands where the plug-in goes.
    ASSERT_TRUE (BundleDescription::write (vst3.getChildFile ("Korvid.vst3"), "9.0.0"));

    // Finding a newer release gives its own exit code. The result names that release as previous
    // and reports no change.
    EXPECT_EQ (run (install()), CommandLine::newerInstalled) << out << err;
    EXPECT_EQ (json()["previous"].toString(), "9.0.0");
    EXPECT_FALSE ((bool) json()["changed"]);
    EXPECT_FALSE (max.getChildFile (ProductLayout::deviceName).exists()) << "nothing changed";

    // --allow-downgrade lets the install go ahead over the newer release.
    EXPECT_EQ (run (install ({ "--allow-downgrade" })), CommandLine::done) << out << err;
    EXPECT_TRUE (max.getChildFile (ProductLayout::deviceName).existsAsFile());
}

TEST_F (CommandLineTest, AFailureSaysWhyAndChangesNothing)
{
    // Without the Max folder, the install must fail before it writes the plug-in as well.
    ASSERT_TRUE (max.deleteRecursively());

    EXPECT_EQ (run (install()), CommandLine::failed) << out << err;
    EXPECT_EQ (json()["result"].toString(), "failed");
    EXPECT_TRUE (juce::String (err).contains ("No valid Ableton User Library path")) << err;
    EXPECT_FALSE (vst3.getChildFile (ProductLayout::bundleName).exists());
}
TEST_F (CommandLineTest, FoldersMayBeGivenAfterAnEqualsSign)
{
    // The GNU form; a folder whose name begins with "-" can be named only so.
    const auto dashed = tmp / "-vst3";

    // The "--option=folder" form is used for both folders.
    ASSERT_EQ (run ({ "install", "--accept-licence", "--json", "--vst3-folder=" + dashed.getFullPathName(),
                      "--max-folder=" + max.getFullPathName() }),
               CommandLine::done)
        << out << err;
    EXPECT_EQ (json()["folders"]["vst3"].toString(), dashed.getFullPathName());
    EXPECT_EQ (json()["folders"]["max"].toString(), max.getFullPathName());
    EXPECT_TRUE (dashed.getChildFile (ProductLayout::bundleName).isDirectory());
    EXPECT_TRUE (max.getChildFile (ProductLayout::deviceName).existsAsFile());
}

TEST_F (CommandLineTest, AVst3FolderWithoutVst3InItsPathSaysWhy)
{
    // The folder's path must contain "vst3", and "plugins" does not; the message says which rule
    // failed.
    EXPECT_EQ (run ({ "install", "--accept-licence", "--vst3-folder", (tmp / "plugins").getFullPathName() }),
               CommandLine::failed);
    EXPECT_TRUE (juce::String (err).contains ("No valid VST3 plugin path")) << err;
    EXPECT_TRUE (juce::String (err).contains ("must contain \"vst3\"")) << err;
}

TEST_F (CommandLineTest, AReceiptThatCannotBeWrittenIsNoSuccess)
{
    // A folder where the receipt goes: every later command would find no receipt, so no install may say it
    // succeeded.
    state.identity();
    // A folder where the receipt file goes makes writing the receipt fail.
    ASSERT_TRUE (AppPath::getUserDataDirectory().getChildFile ("receipt.json").createDirectory());

    EXPECT_EQ (run (install()), CommandLine::failed) << out << err;
    EXPECT_EQ (json()["result"].toString(), "failed");
    EXPECT_TRUE (juce::String (err).contains ("Couldn't write the receipt")) << err;
    // The failed receipt write leaves neither the plug-in nor the device behind.
    EXPECT_FALSE (vst3.getChildFile (ProductLayout::bundleName).exists()) << "nothing written";
    EXPECT_FALSE (max.getChildFile (ProductLayout::deviceName).exists());
}
} // namespace
