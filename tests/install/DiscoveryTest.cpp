/*
 * Tests Discovery::discover, which works out the state the installer window starts from, and
 * InstallJob, which carries out an installation. Each DiscoveryTest wipes the installer folders
 * before and after it runs. Each test prepares files or a settings database, calls discover, and
 * compares the Result with what MainComponent copies into its data. Other tests run InstallJob on
 * a thread and synchronously, and check the fallback to the user's own .vst3 folder when the
 * system folder cannot be written. One test reruns itself as an unprivileged user, and one checks
 * that discover removes scratch files left by processes that have ended.
 */
#include "support/BundleDescription.h"
#include "support/InstallerFolders.h"
#include <gtest/gtest.h>

#include "core/AppPath.h"
#include "core/AppVar.h"
#include "install/lifecycle/Discovery.h"
#include "install/lifecycle/InstallJob.h"
#include "support/MainComponentTestAccess.h"
#include "tests/data/DataTestSupport.h"
#include "ui/MainComponent.h"

#include <cstdlib>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace datatest;

namespace
{
/** The installer's own folders below the test's HOME and, as root, its private /opt and /usr/local/lib; emptied
    around each test. */
class DiscoveryTest : public ::testing::Test
{
protected:
    // Wiping in both the constructor and the destructor means each test starts from empty folders
    // and leaves none behind, even when an ASSERT ends it early.
    DiscoveryTest() { wipe(); }
    ~DiscoveryTest() override { wipe(); }

    static void wipe() { wipeInstallerFolders(); }

    // The data root the tests expect discovery to choose; AppPath::rootPath and the database path
    // are compared against it.
    static juce::File dataRoot()
    {
        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
            .getChildFile ("Application Support/Tollbergworks/Korvid");
    }

    // Writes a bundle description with the given version into the default plugin folder, which
    // discover reports as installedRelease; writing there may need root.
    static void placeRelease (const juce::String& version)
    {
        ASSERT_TRUE (
            BundleDescription::write (Discovery::getDefaultPluginFolder().getChildFile ("Korvid.vst3"), version));
    }

    ScopedProcessState state;
};
} // namespace

TEST_F (DiscoveryTest, FindsWhatTheWindowStartsWith)
{
    struct Case
    {
        const char* name;
        std::function<void()> prepare;
        juce::String maxPath;    // empty: the default folder
        juce::String installed;  // the release found in the VST3 folder; empty for none
        bool withDevice = false; // the Max folder offered exists, so the device is ticked
    };

    // A folder an earlier install recorded that still exists, where the default does not.
    const auto earlierMax = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Earlier Max");

    const std::vector<Case> cases{
        { "empty home", [] {}, {}, {} },
        { "earlier installation",
          []
          {
              // The data folder is made first so RawDb can open the database file inside it. The
              // doubled quote is SQL's escape for one quote, so the recorded path must come back
              // with a single apostrophe. That folder does not exist, so withDevice stays false.
              dataRoot().getChildFile ("data").createDirectory();
              RawDb raw (dataRoot().getChildFile ("data/korvid.db"));
              ASSERT_TRUE (raw.exec ("create table Settings (Name text primary key, Value text);"
                                     "insert into Settings values ('install_path_max', '/earlier/Dan''s Max');"));
          },
          "/earlier/Dan's Max",
          {} },
        { "newer installed release", [] { placeRelease ("9.1.0"); }, {}, "9.1.0" },
        { "earlier installation's folder still there",
          [&earlierMax]
          {
              // Unlike the previous case, the recorded folder exists, so the expected maxPath is
              // the recorded one and the device is ticked.
              ASSERT_TRUE (earlierMax.createDirectory());
              dataRoot().getChildFile ("data").createDirectory();
              RawDb raw (dataRoot().getChildFile ("data/korvid.db"));
              ASSERT_TRUE (raw.exec ("create table Settings (Name text primary key, Value text);"
                                     "insert into Settings values ('install_path_max', '"
                                     + earlierMax.getFullPathName() + "');"));
          },
          earlierMax.getFullPathName(),
          {},
          true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The fixture wipes only around the whole test, so each case wipes again to avoid seeing
        // the previous case's database or release.
        wipe();

        // The check is on the effective uid, since the release is written to the system VST3
        // folder.
        if (std::string (c.name) == "newer installed release" && geteuid() != 0)
            GTEST_SKIP() << "places a release in the system VST3 folder, which only root may write";

        c.prepare();
        state.identity ({}, {});
        const auto found = Discovery::discover();

        // These checks do not depend on the case: naming, data paths and the new version come from
        // the built installer.
        EXPECT_EQ (AppVar::companyName, juce::String (AppVar::builtCompanyName));
        EXPECT_EQ (AppPath::rootPath, dataRoot());
        EXPECT_EQ (AppPath::dbPath, dataRoot().getChildFile ("data/korvid.db"));
        EXPECT_EQ (found.newVersion.toStringEx(), juce::String (AppVar::installerVersion));
        EXPECT_EQ (found.dataPath, dataRoot().getFullPathName());
        // An empty maxPath in the row means discover must fall back to the default Max folder.
        EXPECT_EQ (found.maxPath,
                   c.maxPath.isNotEmpty() ? c.maxPath : Discovery::getDefaultMaxFolder().getFullPathName());
        EXPECT_EQ (found.installedRelease.toStringEx(), c.installed);
        EXPECT_EQ (found.withMaxDevice, c.withDevice);
        EXPECT_EQ (found.maxPathValid, c.withDevice) << "judged on the folder offered, the recorded one included";
        // Root may write the system folder (here a private one) and gets it.
        EXPECT_EQ (found.pluginPath, Discovery::getDefaultPluginFolder().getFullPathName());
        // As root, discover chooses the system folder /usr/local/lib/vst3, marks it as not
        // per-user, and has already made it.
        if (geteuid() == 0)
        {
            EXPECT_EQ (found.pluginPath, juce::String ("/usr/local/lib/vst3"));
            EXPECT_FALSE (found.pluginPathPerUser);
            EXPECT_TRUE (Discovery::getSystemPluginFolder().isDirectory()) << "made at start";
        }

        // The window takes over exactly what discovery found.
        MainComponent mc (Discovery::discover());
        const MainComponentTestAccess parts (mc);
        EXPECT_EQ (parts.data.newVersion.toStringEx(), found.newVersion.toStringEx());
        EXPECT_EQ (parts.data.dataLocation, found.dataLocation);
        EXPECT_EQ (parts.data.dataPath, found.dataPath);
        EXPECT_EQ (parts.data.pluginPath, found.pluginPath);
        EXPECT_EQ (parts.data.pluginPathValid, found.pluginPathValid);
        EXPECT_EQ (parts.data.maxPath, found.maxPath);
        // The options page judges the folder it offers, the recorded one included.
        EXPECT_EQ (parts.data.maxPathValid, found.withMaxDevice);
        EXPECT_EQ (parts.data.installMaxDevice, found.withMaxDevice);
        EXPECT_EQ (parts.data.userLocationVersion.toStringEx(), found.installedRelease.toStringEx());
        // Overwriting counts as already accepted only when no earlier release was found; otherwise
        // the user must agree first.
        EXPECT_EQ (parts.data.overwriteAccepted, ! found.installedRelease.isSet());
    }
}

TEST_F (DiscoveryTest, APlainProgramDiscoversInstallsAndRecordsWithoutAWindow)
{
    // As a program without a window would: discover, then run the whole installation on a thread.
    const auto found = Discovery::discover();
    const auto plugins = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("vst3 here");
    // The requested Max folder is made first, so it exists before the job runs.
    ASSERT_TRUE (juce::File (found.maxPath).createDirectory());

    InstallRequest request;
    request.dataLocation = found.dataLocation;
    request.dataPath = found.dataPath;
    request.pluginPath = plugins.getFullPathName();
    request.maxPath = found.maxPath;

    InstallJob run;
    std::vector<InstallJob::Stage> stages;
    std::atomic<bool> ended{ false };
    // start runs the job on another thread and calls the lambda when it ends; a second start while
    // it runs returns false.
    ASSERT_TRUE (run.start (request, [&] { ended = true; }));
    EXPECT_FALSE (run.start (request, {})) << "one run at a time";

    // Polls every millisecond and records each change of stage in order; a stage shorter than the
    // poll can be missed, so only the first stage is checked.
    while (! ended)
    {
        const auto stage = run.getStage();
        if (stages.empty() || stages.back() != stage)
            stages.push_back (stage);
        juce::Thread::sleep (1);
    }

    // finish is called after the end callback; it hands back the result, and the job no longer
    // counts as running.
    const auto result = run.finish();
    EXPECT_FALSE (run.isRunning());
    ASSERT_TRUE (result.files.success) << result.files.message;
    ASSERT_TRUE (result.database.has_value());
    EXPECT_TRUE (result.database->succeeded()) << result.database->cause;
    EXPECT_EQ (result.database->userMessage(), juce::String());
    EXPECT_EQ (stages.front(), InstallJob::Stage::files);
    EXPECT_EQ (run.getStage(), InstallJob::Stage::finished);
    EXPECT_EQ (run.getBytesWritten(), run.getBytesTotal());

    EXPECT_TRUE (BundleDescription::in (plugins.getChildFile ("Korvid.vst3")).existsAsFile());
    EXPECT_TRUE (juce::File (found.maxPath).getChildFile ("=(Korvid)=.amxd").existsAsFile());
    EXPECT_TRUE (dataRoot().getChildFile ("help/Korvid_User_Manual_en.pdf").existsAsFile());

    RawDb raw (dataRoot().getChildFile ("data/korvid.db"));
    // The database records both chosen paths, and the first backup is numbered 1.
    EXPECT_EQ (raw.value ("select Value from Settings where Name = 'install_path_plugin'"), plugins.getFullPathName());
    EXPECT_EQ (raw.value ("select Value from Settings where Name = 'install_path_max'"), found.maxPath);
    EXPECT_TRUE (dataRoot().getChildFile ("data/backup/Korvid_1.bak").existsAsFile());
}

TEST_F (DiscoveryTest, NoDatabaseStepAfterTheFilesFailed)
{
    Discovery::discover();
    InstallJob run;
    bool stepRan = false;
    // Both steps are replaced with stubs: the file step fails with "no room", and the database
    // stub only notes that it ran.
    run.engine = [] (const InstallRequest&, const InstallProgress&) { return InstallOutcome{ false, "no room" }; };
    run.databaseStep = [&] (const juce::String&, const juce::String&)
    {
        stepRan = true;
        return DatabaseStep::Result{};
    };

    // run executes synchronously and returns the result; after a failed file step, database stays
    // empty and its step is never called.
    const auto result = run.run ({});
    EXPECT_FALSE (result.files.success);
    EXPECT_EQ (result.files.message, juce::String ("no room"));
    EXPECT_FALSE (result.database.has_value());
    EXPECT_FALSE (stepRan);
    EXPECT_FALSE (dataRoot().exists()) << "nothing was written";
}

TEST_F (DiscoveryTest, ASystemFolderRootCannotWriteGivesTheUsersOwnUnmade)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "remounting the private /usr/local/lib read-only needs root";

    const auto system = Discovery::getSystemPluginFolder();
    const auto own = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3");

    /** The test's private /usr/local/lib, read-only while it lives: a fault that binds root too. */
    struct ReadOnly
    {
        // Remounts the private /usr/local/lib read-only, so that even root cannot write there. The
        // destructor remounts it writable again, so a failed ASSERT inside the scope does not
        // leave it read-only.
        ReadOnly() { ok = ::mount (nullptr, "/usr/local/lib", nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }
        ~ReadOnly() { ::mount (nullptr, "/usr/local/lib", nullptr, MS_REMOUNT, nullptr); }
        bool ok = false;
    };

    // Covers both a missing system folder and an existing one; either way the fallback must apply
    // and the folder's existence must be left unchanged.
    for (const bool systemExists : { false, true })
    {
        SCOPED_TRACE (systemExists ? "system folder there" : "system folder missing");
        wipe();
        if (systemExists)
        {
            ASSERT_TRUE (system.createDirectory());
        }

        Discovery::Result found;
        {
            const ReadOnly readOnly;
            ASSERT_TRUE (readOnly.ok);
            EXPECT_FALSE (Discovery::canWriteOrCreate (system));
            // discover runs inside the read-only scope, and the later checks run after the folder
            // is writable again.
            found = Discovery::discover();
        }

        EXPECT_EQ (found.pluginPath, own.getFullPathName());
        EXPECT_TRUE (found.pluginPathPerUser);
        EXPECT_TRUE (found.pluginPathValid);
        EXPECT_FALSE (own.exists()) << "the user's folder waits for the install";
        EXPECT_EQ (system.exists(), systemExists);
        EXPECT_TRUE (Discovery::canWriteOrCreate (system)) << "writable again";
    }
}

namespace
{
/** The ordinary user's part: run in a child process of that user's, with its own HOME (see below). */
void installAsOrdinaryUser()
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto own = home.getChildFile (".vst3");
    const auto system = Discovery::getSystemPluginFolder();

    // Skips if this user can write the system folder, since then discover would choose it instead
    // of the user's own folder.
    if (Discovery::canWriteOrCreate (system))
        GTEST_SKIP() << "this user may write " << system.getFullPathName();

    const auto found = Discovery::discover();
    EXPECT_EQ (found.pluginPath, own.getFullPathName());
    EXPECT_TRUE (found.pluginPathPerUser);
    EXPECT_TRUE (found.pluginPathValid);
    EXPECT_FALSE (own.exists()) << "the user's folder is not made before the user agreed";
    EXPECT_FALSE (system.exists());

    // The window starts from the same folder.
    {
        MainComponent mc (Discovery::discover());
        const MainComponentTestAccess parts (mc);
        EXPECT_EQ (parts.data.pluginPath, own.getFullPathName());
    }

    ASSERT_TRUE (juce::File (found.maxPath).createDirectory());
    InstallRequest request;
    request.dataLocation = found.dataLocation;
    request.dataPath = found.dataPath;
    request.pluginPath = found.pluginPath;
    request.maxPath = found.maxPath;

    InstallJob run;
    // run is the synchronous path, with no thread or polling.
    const auto result = run.run (request);
    ASSERT_TRUE (result.files.success) << result.files.message;
    ASSERT_TRUE (result.database.has_value());
    EXPECT_TRUE (result.database->succeeded()) << result.database->cause;

    EXPECT_TRUE (BundleDescription::in (own.getChildFile ("Korvid.vst3")).existsAsFile());
    EXPECT_FALSE (system.exists());
    const auto dataRoot = juce::File (found.dataPath);
    RawDb raw (dataRoot.getChildFile ("data/korvid.db"));
    EXPECT_EQ (raw.value ("select Value from Settings where Name = 'install_path_plugin'"), own.getFullPathName());

    // The next start finds the release in the user's folder.
    EXPECT_TRUE (Discovery::discover().installedRelease.isSet());
}
} // namespace

TEST_F (DiscoveryTest, AnOrdinaryUserInstallsIntoTheirOwnVst3Folder)
{
    // The child process sets KORVID_ORDINARY_USER_CHILD; a non-root user runs the ordinary-user
    // part directly instead of starting a child.
    if (std::getenv ("KORVID_ORDINARY_USER_CHILD") != nullptr || geteuid() != 0)
        return installAsOrdinaryUser();

    // Root runs this test again as nobody: the child shares this process's private /usr/local/lib (root's, mode
    // 755) and makes its own HOME (the test main).
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    juce::ChildProcess child;
    // setpriv drops to uid and gid 65534 with no extra groups, and env marks the child. The gtest
    // filter runs only this one test in the child.
    ASSERT_TRUE (child.start (juce::StringArray{
        "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "env", "KORVID_ORDINARY_USER_CHILD=1",
        self.getFullPathName(), "--gtest_filter=DiscoveryTest.AnOrdinaryUserInstallsIntoTheirOwnVst3Folder" }));
    // Reads output until the child ends, then waits with -1 for no time limit.
    const auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish (-1);
    EXPECT_EQ (child.getExitCode(), 0u) << output;
    // The exit code alone cannot tell a skipped child from a passing one, so the output must show
    // one passed test and no skip.
    EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
    EXPECT_FALSE (output.contains ("SKIPPED")) << output;
    EXPECT_FALSE (Discovery::getSystemPluginFolder().exists()) << "nothing in the system folder";
}

TEST_F (DiscoveryTest, ScratchFilesOfAKilledBackupGoAtTheNextStart)
{
    // A process that is gone: its scratch files are nobody's any more.
    const auto child = fork();

    // The child exits at once; after waitpid its pid names a process that has ended, which the
    // planted file names use to mark dead owners.
    if (child == 0)
        _exit (0);

    ASSERT_GT (child, 0);
    ASSERT_EQ (waitpid (child, nullptr, 0), child);

    const auto data = dataRoot().getChildFile ("data");
    const auto dead = juce::String (child), alive = juce::String (getpid());
    // Scratch names embed the owning pid. These three belong to the dead child: a temporary
    // backup, its journal, and a backup-number file.
    const juce::File planted[] = { data.getChildFile ("backup/.Korvid_temp-" + dead + "-1a2b.bak"),
                                   data.getChildFile ("backup/.Korvid_temp-" + dead + "-1a2b.bak-journal"),
                                   data.getChildFile (".last_backup_no-" + dead + "-3c") };
    // Kept: a temporary file carrying this process's live pid, and a finished numbered backup,
    // which carries no pid.
    const juce::File kept[] = { data.getChildFile ("backup/.Korvid_temp-" + alive + "-1a2b.bak"),
                                data.getChildFile ("backup/Korvid_3.bak") };

    for (const auto& file : planted)
        ASSERT_TRUE (file.getParentDirectory().createDirectory() && file.replaceWithText ("scratch"));

    for (const auto& file : kept)
        ASSERT_TRUE (file.replaceWithText ("in use"));

    // discover is called only for its start-up cleanup; its result is not needed here.
    Discovery::discover();

    for (const auto& file : planted)
        EXPECT_FALSE (file.exists()) << file.getFullPathName();

    for (const auto& file : kept)
        EXPECT_TRUE (file.existsAsFile())
            << "a running process's scratch file and a backup stay: " << file.getFullPathName();
}
