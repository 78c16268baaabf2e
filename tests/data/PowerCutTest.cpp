// The database step under a strict power-cut model: tests/tools/powercut.c keeps only what each fsync made
// durable (a file's bytes at its own fsync, names at their folder's fsync), and rebuilds the tree a cut after
// any of those points leaves.
#include "data/DatabaseStep.h"
#include "tests/data/DataTestSupport.h"

#include <csignal>

using namespace datatest;

namespace
{
using Outcome = DatabaseStep::Outcome;

/** Runs a program to its end; its exit code, and its output in output. */
int run (const juce::StringArray& command, juce::String* output = nullptr)
{
    // Runs the command and returns its exit code, or -1 when the process cannot start; when output
    // is given, it receives the command's stdout and stderr.
    juce::ChildProcess process;

    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return -1;

    // Reads both streams to their end before waiting, so a child that writes a lot cannot block on
    // a full pipe. The wait is then capped at 60 s.
    const auto text = process.readAllProcessOutput();

    if (output != nullptr)
        *output = text;

    process.waitForProcessToFinish (60000);
    return (int) process.getExitCode();
}

/** The simulator mounted over a folder of its own; backing holds what is there at mount (point 0). */
class PowerCutMount final
{
public:
    // Lays out four sibling folders under place. The journal folder is only handed to the tool's
    // mount command; it is not created here.
    explicit PowerCutMount (const juce::File& place)
        : backing (place.getChildFile ("backing"))
        , mountPoint (place.getChildFile ("mnt"))
        , journal (place.getChildFile ("journal"))
        , rebuilds (place.getChildFile ("rebuilds"))
    {
        backing.createDirectory();
        mountPoint.createDirectory();
        rebuilds.createDirectory();
    }

    // A test that stops at a failed assertion still releases the mount point.
    ~PowerCutMount() { unmount(); }

    bool mount()
    {
        juce::String output;
        // mounted becomes true only when the tool exits 0, so unmount does nothing after a failed
        // mount.
        mounted = run ({ tool(), "mount", backing.getFullPathName(), mountPoint.getFullPathName(),
                         journal.getFullPathName() },
                       &output)
                  == 0;
        EXPECT_TRUE (mounted) << output;
        return mounted;
    }

    /** Unmounts and waits until the simulator has written its last record. */
    void unmount()
    {
        if (! mounted)
            return;

        // Cleared first, so the destructor's second call after an explicit unmount returns at
        // once.
        mounted = false;
        // The pid comes from the journal folder and is read before unmounting. A missing or
        // unreadable file gives 0, which skips the wait.
        const auto pid = journal.getChildFile ("pid").loadFileAsString().trim().getIntValue();
        EXPECT_EQ (run ({ "fusermount3", "-u", mountPoint.getFullPathName() }), 0);

        // kill with signal 0 only probes the process. The loop ends once the probe fails with
        // ESRCH, or after 1000 × 10 ms = 10 s.
        for (int i = 0; pid > 0 && i < 1000 && (::kill (pid, 0) == 0 || errno != ESRCH); ++i)
            juce::Thread::sleep (10);
    }

    // The tool prints the number of durable points; non-numeric output gives 0.
    int points() const
    {
        juce::String output;
        EXPECT_EQ (run ({ tool(), "points", journal.getFullPathName() }, &output), 0) << output;
        return output.trim().getIntValue();
    }

    /** The tree a power cut right after point k leaves. */
    juce::File rebuild (int k)
    {
        // Each point is rebuilt into its own at-k folder, so rebuilds of different points never
        // overwrite each other.
        const auto out = rebuilds.getChildFile ("at-" + juce::String (k));
        juce::String output;
        EXPECT_EQ (
            run ({ tool(), "rebuild", journal.getFullPathName(), juce::String (k), out.getFullPathName() }, &output), 0)
            << output;
        return out;
    }

    static juce::String tool() { return juce::String (KORVID_BINARY_DIR) + "/tests/korvid_powercut"; }

    // Public, so that tests can seed backing before mounting and point the step at mountPoint.
    const juce::File backing, mountPoint, journal, rebuilds;

private:
    bool mounted = false;
};

class PowerCutTest : public DataFixture
{
protected:
    void SetUp() override
    {
        DataFixture::SetUp();

        // GTEST_SKIP in SetUp skips the test body as well; the base SetUp has already run.
        if (geteuid() != 0)
            GTEST_SKIP() << "mounting the power-cut simulator needs root";
    }

    /** A product database of this system with the folders of an earlier installation. */
    static void makeProductDatabase (const juce::File& file, const juce::String& journalMode)
    {
        RawDb raw (file);
        // The journal mode is set before any table exists, so the file is made in that mode. WAL
        // stays recorded in the file itself. Settings holds a backup limit of 10 and the two
        // earlier install paths.
        ASSERT_TRUE (raw.exec (
            "pragma journal_mode = " + journalMode
            + ";"
              "create table _health_check (_selector integer primary key, _code CHARACTER(90) not null);"
              "insert into _health_check values (1, 'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 "
              "!?=;:#$%&()*+-/,.[]{}_~@<>|');"
              "create table Settings (Name varchar(50) primary key, Value text null);"
              "insert into Settings values ('max_backups', '10'), ('install_path_max', '/earlier/max'),"
              " ('install_path_plugin', '/earlier/vst3');"
              "create table MidiTargetDevices (DeviceId int primary key, DeviceName varchar(50) not null,"
              " DeviceType int not null, ParameterType int not null);"
              "create table MidiTargetParameters (DeviceId int , ParameterId int not null, ParameterName"
              " varchar(50) null, ParameterType int not null, primary key (DeviceId, ParameterId));"))
            << raw.lastError;
    }

    /** The two folders a database file (with its -wal file, if any) holds; "<missing>" without a file. */
    static juce::String foldersIn (const juce::File& db)
    {
        // A distinct marker, so that a missing database fails the comparisons with a readable
        // value.
        if (! db.existsAsFile())
            return "<missing>";

        // A copy, so that reading it may recover a journal or a -wal file as the product would.
        const auto copy = db.getSiblingFile ("read-" + db.getFileName());
        db.copyFileTo (copy);

        // Copies any journal or -wal file under the copy's name, so SQLite opening the copy
        // recovers it as the product would, while the rebuilt tree stays as the cut left it.
        for (const auto* ending : { "-journal", "-wal" })
            if (juce::File (db.getFullPathName() + ending).existsAsFile())
                juce::File (db.getFullPathName() + ending).copyFileTo (juce::File (copy.getFullPathName() + ending));

        RawDb raw (copy);
        // Ordered by name, install_path_max comes before install_path_plugin, so a new record
        // reads "/new/max /new/vst3 / ok".
        return raw.value ("select group_concat(Value, ' ') from (select Value from Settings where Name in "
                          "('install_path_plugin', 'install_path_max') order by Name)")
               + " / " + raw.value ("pragma integrity_check");
    }
};
} // namespace

// One step per case, then a rebuild at the last durable point: everything the step reported as
// done must have survived a cut once every fsync was through.
TEST_F (PowerCutTest, AfterTheStepSucceededACutKeepsTheRecordTheBackupsAndTheNumber)
{
    struct Case
    {
        const char* name;
        /** The product's database, or nullptr for a first installation without a data root. */
        const char* journalMode;
    };

    const Case cases[] = {
        { "first installation: no data root yet", nullptr },
        { "rollback-journal database with three backups", "delete" },
        { "WAL database with three backups", "wal" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempFolder place;
        PowerCutMount cut (place.get());
        // Seeded in backing, not through the mount, so this state is what point 0 holds.
        const auto backingRoot = cut.backing.getChildFile ("Tollbergworks/Korvid");
        const juce::StringArray oldBackups{ "Korvid_1.bak", "Korvid_2.bak", "Korvid_3.bak" };

        if (c.journalMode != nullptr)
        {
            // createDirectory also makes missing parents, so data/backup creates data too.
            for (const auto* folder : { "log", "asset", "theme", "help", "download", "data/backup" })
                ASSERT_TRUE (backingRoot.getChildFile (folder).createDirectory());

            makeProductDatabase (backingRoot.getChildFile ("data/korvid.db"), c.journalMode);

            for (const auto& name : oldBackups)
                backingRoot.getChildFile ("data/backup/" + name).replaceWithText ("old " + name);

            // The last number is 3, so the step's new backup must be number 4.
            backingRoot.getChildFile ("data/last_backup_no.val").replaceWithText ("3");
        }

        ASSERT_TRUE (cut.mount());
        // The step writes through the simulator only while the data root points at the mount; it
        // is set back before unmounting.
        state.dataRoot (cut.mountPoint.getChildFile ("Tollbergworks/Korvid"));
        const auto result = DatabaseStep::afterInstall ("/new/vst3", "/new/max");
        state.dataRoot (tmp.get());
        // Unmounting before points or rebuild waits until the journal's last record is written.
        cut.unmount();
        ASSERT_EQ (result.outcome, Outcome::recorded) << result.cause;

        const auto firstRun = c.journalMode == nullptr;
        // Rebuilding at points(), the last point, gives the tree in which every fsync has taken
        // effect.
        const auto after = cut.rebuild (cut.points()).getChildFile ("Tollbergworks/Korvid");

        for (const auto* folder : { "log", "asset", "theme", "help", "download", "data", "data/backup" })
            EXPECT_TRUE (after.getChildFile (folder).isDirectory()) << folder;

        EXPECT_EQ (foldersIn (after.getChildFile ("data/korvid.db")), juce::String ("/new/max /new/vst3 / ok"));
        // A first installation numbers its backup 1; otherwise the number is 3 + 1 = 4.
        const auto number = juce::String (firstRun ? 1 : 4);
        EXPECT_EQ (after.getChildFile ("data/last_backup_no.val").loadFileAsString(), number);
        EXPECT_EQ (integrityOf (after.getChildFile ("data/backup/Korvid_" + number + ".bak")), "ok");

        for (const auto& name : oldBackups)
        {
            // The old backups exist only where they were seeded, so the first installation has
            // nothing to compare.
            if (! firstRun)
            {
                EXPECT_EQ (after.getChildFile ("data/backup/" + name).loadFileAsString(), "old " + name) << name;
            }
        }
    }
}

// Rebuilds the tree a cut after each point from 0 to the last leaves, and requires a whole state
// every time.
TEST_F (PowerCutTest, ACutAtAnyMomentLeavesAWholeDatabaseEveryBackupAndAWholeNumber)
{
    TempFolder place;
    PowerCutMount cut (place.get());
    const auto backingRoot = cut.backing.getChildFile ("Korvid");

    for (const auto* folder : { "log", "asset", "theme", "help", "download", "data/backup" })
        ASSERT_TRUE (backingRoot.getChildFile (folder).createDirectory());

    makeProductDatabase (backingRoot.getChildFile ("data/korvid.db"), "delete");

    for (int n = 1; n <= 3; ++n)
        backingRoot.getChildFile ("data/backup/Korvid_" + juce::String (n) + ".bak").replaceWithText ("old");

    backingRoot.getChildFile ("data/last_backup_no.val").replaceWithText ("3");

    ASSERT_TRUE (cut.mount());
    state.dataRoot (cut.mountPoint.getChildFile ("Korvid"));
    const auto result = DatabaseStep::afterInstall ("/new/vst3", "/new/max");
    state.dataRoot (tmp.get());
    cut.unmount();
    ASSERT_EQ (result.outcome, Outcome::recorded) << result.cause;

    const auto points = cut.points();
    // More than three points, so that the loop also covers cuts in the middle of the step.
    ASSERT_GT (points, 3);

    // k = 0 is the seeded state as mounted, and k = points is the finished step.
    for (int k = 0; k <= points; ++k)
    {
        SCOPED_TRACE ("a cut after point " + juce::String (k) + " of " + juce::String (points));
        const auto after = cut.rebuild (k).getChildFile ("Korvid");
        const auto folders = foldersIn (after.getChildFile ("data/korvid.db"));
        // Both paths must be old or both new; one old and one new fails.
        EXPECT_TRUE (folders == "/earlier/max /earlier/vst3 / ok" || folders == "/new/max /new/vst3 / ok") << folders;

        for (int n = 1; n <= 3; ++n)
            EXPECT_EQ (after.getChildFile ("data/backup/Korvid_" + juce::String (n) + ".bak").loadFileAsString(),
                       "old");

        const auto number = after.getChildFile ("data/last_backup_no.val").loadFileAsString();
        // Only 3 or 4 is accepted, so an empty or truncated number fails.
        EXPECT_TRUE (number == "3" || number == "4") << number;

        // The number is recorded only for a backup that stands.
        // The number is recorded only for a backup that stands, and the record only after its backup.
        if (number == "4" || folders.startsWith ("/new/"))
        {
            // Once the number 4 or the new record is durable, backup 4 must open as a whole
            // database.
            EXPECT_EQ (integrityOf (after.getChildFile ("data/backup/Korvid_4.bak")), "ok");
        }
    }
}
