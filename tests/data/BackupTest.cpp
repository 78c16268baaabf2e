/*
 * Tests DatabaseKorvid::createBackup, which copies the product database into AppPath::backupPath
 * as Korvid_<n>.bak and records n in last_backup_no.val under AppPath::dataPath through
 * FileSettings. The number rises by one and goes back to 1 once the last is at or above the
 * max_backups limit from the Settings table. When that limit is read, older backups beyond it are
 * pruned by modification time. BackupTest builds a database with a chosen limit and seeds the
 * number file and old backups with chosen times. It then backs up in this process or, on POSIX, in
 * forked children that test other users, file size limits, mount namespaces and concurrency.
 */
#include "data/DatabaseKorvid.h"
#include "data/DbCommand.h"
#include "data/DbSettings.h"
#include "data/FileSettings.h"
#include "tests/data/DataTestSupport.h"

#include <csignal>

#if ! JUCE_WINDOWS
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#endif

using namespace datatest;

namespace
{
using Entries = std::vector<std::pair<juce::String, juce::String>>;

class BackupTest : public DataFixture
{
protected:
    juce::File dbFile() const { return AppPath::dbPath; }
    juce::File valueFile() const { return AppPath::dataPath.getChildFile ("last_backup_no.val"); }
    // Backup n is named without zero padding, so "Korvid_07.bak" is not part of the series.
    juce::File backup (int n) const { return AppPath::backupPath.getChildFile ("Korvid_" + juce::String (n) + ".bak"); }

    /** A product database of this system; limit is the stored max_backups value, nullptr for none. */
    void makeDatabase (const char* limit = "10")
    {
        // Each call starts from a fresh file, and any max_backups row is then removed, so a null
        // limit leaves no row at all.
        dbFile().deleteFile();
        DatabaseKorvid db (dbFile().getFullPathName());
        db.initialize();
        DbCommand clear ("delete from Settings where Name = 'max_backups';", db);

        if (limit != nullptr)
            DbSettings::set (DbSettings::max_backups, limit, db);
    }

    void setLastNumber (const char* text)
    {
        // A null text leaves no value file, while an empty text leaves an empty one; NextNumber
        // tests these as separate cases.
        valueFile().deleteFile();

        if (text != nullptr)
            valueFile().replaceWithData (text, strlen (text));
    }

    void clearBackups()
    {
        // Every backup and leftover is removed, but the folder itself is kept.
        AppPath::backupPath.deleteRecursively();
        AppPath::backupPath.createDirectory();
    }

    juce::String valueBytes() const
    {
        // The raw bytes are compared, so a trailing line break or any other extra byte would show.
        const auto block = bytesOf (valueFile());
        return juce::String::fromUTF8 (static_cast<const char*> (block.getData()), (int) block.getSize());
    }

    /** Opens the database and backs it up, as the installer does. */
    bool runBackup()
    {
        DatabaseKorvid db (dbFile().getFullPathName());
        const auto result = db.createBackup();
        // createBackup must leave the connection open and usable after it copies the file.
        EXPECT_TRUE (db.isOpen()) << "reopened after the copy";
        EXPECT_TRUE (DbCommand ("select 1;", db).success);
        return result.wasOk();
    }

#if ! JUCE_WINDOWS
    /** The same inside a child process; exit code 1 for a backup, 0 for none, 2 when the file did not open. */
    int runBackupInChild (bool unprivileged, rlim_t fileSizeLimit = RLIM_INFINITY)
    {
        // The child must reach every file, whatever the umask was.
        for (const auto& folder : { tmp.get(), AppPath::dataPath })
            chmod (folder.getFullPathName().toRawUTF8(), 0755);

        // The log folder is opened to everyone and the database made readable, so an unprivileged
        // child can log and read the file.
        chmod (AppPath::logPath.getFullPathName().toRawUTF8(), 0777);
        chmod (dbFile().getFullPathName().toRawUTF8(), 0644);

        const auto path = dbFile().getFullPathName();
        return runInChild (
            [path]
            {
                DatabaseKorvid db (path);

                if (! db.isOpen())
                    return 2;

                // createBackup's result converts to bool as its success.
                return db.createBackup() ? 1 : 0;
            },
            unprivileged, fileSizeLimit);
    }
#endif
};
} // namespace

TEST_F (BackupTest, ValueFileName)
{
    // FileSettings keeps each key in <dataPath>/<key>.val, and a key with no file reads as empty.
    EXPECT_EQ (FileSettings::last_backup_no, "last_backup_no");
    EXPECT_EQ (FileSettings::getFileName (FileSettings::last_backup_no), valueFile().getFullPathName());

    EXPECT_TRUE (FileSettings::set ("some_key", "42"));
    EXPECT_EQ (FileSettings::get ("some_key"), "42");
    EXPECT_EQ (FileSettings::get ("missing_key"), "");

    // With the data root unset, no file name is derived, and set fails instead of writing under
    // the file system's root.
    state.dataRoot (juce::File());
    EXPECT_EQ (FileSettings::getFileName (FileSettings::last_backup_no), "");
    EXPECT_FALSE (FileSettings::set ("some_key", "1")) << "an unset folder is not the root folder";
    EXPECT_EQ (FileSettings::get ("some_key"), "");
}

TEST_F (BackupTest, FirstRunMakesTheFirstBackup)
{
    // With no max_backups row and no number file, the first backup is number 1.
    makeDatabase (nullptr);
    const auto before = contentOf (dbFile());

    EXPECT_TRUE (runBackup());

    // contentOf compares schema and rows, so the backup matches the database as it stood before
    // the copy.
    EXPECT_EQ (contentOf (backup (1)), before) << "schema and rows of the file as it was";
    EXPECT_EQ (integrityOf (backup (1)), "ok");
    EXPECT_EQ (bytesOf (valueFile()).toString(), "1");
    // The number is stored as bare digits, so "1" is a single byte.
    EXPECT_EQ (bytesOf (valueFile()).getSize(), 1u) << "no line break";
    EXPECT_EQ (filesIn (AppPath::backupPath), juce::StringArray ("Korvid_1.bak")) << "no temporary file left";
    EXPECT_FALSE (filesIn (AppPath::dataPath).joinIntoString (" ").contains ("_temp"));
    // A successful backup logs nothing.
    EXPECT_TRUE (logEntries().empty());
}

TEST_F (BackupTest, NextNumber)
{
    struct Case
    {
        const char* name;
        const char* limit;
        const char* last;
        int next;
    };

    // The next number is last + 1, or 1 when last is at or above the limit or cannot be read:
    // "10","3" gives 4, "10","10" gives 1, and "5","7" gives 1. A missing, empty, zero, negative
    // or non-numeric limit acts as 10, so "0","4" gives 5 and "-3","9" gives 10. A line break
    // after the number is ignored, so "4\r\n" gives 5.
    const Case cases[] = {
        { "first run", nullptr, nullptr, 1 },
        { "empty value file", "10", "", 1 },
        { "next in the series", "10", "3", 4 },
        { "last below the limit", "10", "9", 10 },
        { "at the limit", "10", "10", 1 },
        { "default limit", nullptr, "10", 1 },
        { "empty limit", "", "9", 10 },
        { "small limit", "3", "2", 3 },
        { "lowered limit", "5", "7", 1 },
        { "limit 0 counts as the default", "0", "4", 5 },
        { "limit 0 still wraps", "0", "10", 1 },
        { "limit not a number", "many", "10", 1 },
        { "negative limit", "-3", "9", 10 },
        { "value not a number", "10", "abc", 1 },
        { "negative value", "10", "-5", 1 },
        { "value too large for a number", "10", "99999999999999999999", 1 },
        { "value with a line break", "10", "4\r\n", 5 },
    };

    for (const auto& c : cases)
    {
        makeDatabase (c.limit);
        setLastNumber (c.last);
        // Clearing first leaves the new backup as the only file, so its number alone is checked.
        clearBackups();
        const auto before = contentOf (dbFile());

        EXPECT_TRUE (runBackup()) << c.name;
        EXPECT_EQ (filesIn (AppPath::backupPath), juce::StringArray ("Korvid_" + juce::String (c.next) + ".bak"))
            << c.name;
        EXPECT_EQ (contentOf (backup (c.next)), before) << c.name;
        // The recorded number is written without the line break that the old value had.
        EXPECT_EQ (valueBytes(), juce::String (c.next)) << c.name;
    }

    EXPECT_TRUE (logEntries().empty());
}

TEST_F (BackupTest, SeriesRotatesWithinTheLimit)
{
    makeDatabase ("3");
    // With limit 3, the numbers go 1, 2, 3 and then back to 1.
    const int expected[] = { 1, 2, 3, 1, 2, 3, 1 };

    for (const auto n : expected)
    {
        // Each backup is told apart by its content.
        {
            DatabaseKorvid db (dbFile().getFullPathName());
            // A setting holding the run number and the time makes each backup's content differ, so
            // a backup of the wrong state would be caught.
            DbSettings::set ("run", juce::String (n) + juce::Time::getCurrentTime().toISO8601 (true), db);
        }
        const auto before = contentOf (dbFile());

        EXPECT_TRUE (runBackup());
        EXPECT_EQ (valueBytes(), juce::String (n));
        EXPECT_EQ (contentOf (backup (n)), before);
        // Pruning keeps the series at three files even after each wrap.
        EXPECT_LE (filesIn (AppPath::backupPath).size(), 3);
    }

    EXPECT_EQ (filesIn (AppPath::backupPath), juce::StringArray ("Korvid_1.bak", "Korvid_2.bak", "Korvid_3.bak"));
}

TEST_F (BackupTest, LoweredLimitKeepsTheNewestBackups)
{
    // Made with a limit of 10 up to number 7: 8 to 10 are left from the round before, 1 to 7 are newer.
    makeDatabase ("5");
    setLastNumber ("7");
    const auto start = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);

    for (int n = 1; n <= 10; ++n)
    {
        backup (n).replaceWithText ("old " + juce::String (n));
        // Backups 8 to 10 get the earliest times, start + 0 to 2 seconds. Backups 1 to 7 get start
        // + 11 to 17, so 7 is the newest earlier state.
        backup (n).setLastModificationTime (start + juce::RelativeTime::seconds (n <= 7 ? 10 + n : n - 8));
    }

    // Names outside the series must be left alone: a zero-padded number, a non-number, another
    // ending, another case and an unrelated file.
    const juce::StringArray others{ "Korvid_07.bak", "Korvid_x.bak", "Korvid_12.bak.keep", "korvid_9.bak",
                                    "notes.txt" };

    for (const auto& name : others)
        AppPath::backupPath.getChildFile (name).replaceWithText ("other");

    const auto expectSeries = [&] (const juce::StringArray& numbers, const char* when)
    {
        juce::StringArray expected (others);

        for (const auto& n : numbers)
            expected.add ("Korvid_" + n + ".bak");

        expected.sort (false);
        EXPECT_EQ (filesIn (AppPath::backupPath), expected) << when;
    };

    const auto before = contentOf (dbFile());
    // Last 7 is at or above limit 5, so the new backup is 1. The limit then keeps it and the four
    // newest earlier ones, 7, 6, 5 and 4.
    EXPECT_TRUE (runBackup());
    EXPECT_EQ (valueBytes(), "1");
    EXPECT_EQ (contentOf (backup (1)), before);
    expectSeries ({ "1", "4", "5", "6", "7" }, "the newest earlier states 4 to 7 stay; 2, 3 and 8 to 10 were older");
    EXPECT_EQ (backup (7).loadFileAsString(), "old 7");

    // The next backup is 2; with it in place, the oldest of the rest, 4, goes.
    EXPECT_TRUE (runBackup());
    EXPECT_EQ (valueBytes(), "2");
    expectSeries ({ "1", "2", "5", "6", "7" }, "the second backup drops the oldest, 4");

    // Three more runs make 3, 4 and 5 and drop 5, then 6, then 7, which leaves 1 to 5.
    EXPECT_TRUE (runBackup());
    EXPECT_TRUE (runBackup());
    EXPECT_TRUE (runBackup());
    expectSeries ({ "1", "2", "3", "4", "5" }, "a whole round later the series is 1 to 5");
}

TEST_F (BackupTest, BackupsWrittenAtOneMomentKeepTheRotationOrder)
{
    // Same write times (copied together, say): the numbers just behind the new one count as newer.
    makeDatabase ("3");
    // Last 5 is above limit 3, so the new backup is 1. Every old time is equal, so the tie keeps 5
    // and 4, the numbers just before 1 counting back past the wrap, and removes 2 and 3.
    setLastNumber ("5");
    const auto when = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);

    for (int n = 1; n <= 5; ++n)
    {
        backup (n).replaceWithText ("old");
        backup (n).setLastModificationTime (when);
    }

    EXPECT_TRUE (runBackup());
    EXPECT_EQ (filesIn (AppPath::backupPath), juce::StringArray ("Korvid_1.bak", "Korvid_4.bak", "Korvid_5.bak"));
}

TEST_F (BackupTest, OnlyALimitReallyReadRemovesBackups)
{
    struct Case
    {
        const char* name;
        const char* damage;
        bool removed;
    };

    // "select 1;" changes nothing, so the first case only lacks the row, and the default limit of
    // 10 applies.
    const Case cases[] = {
        { "no max_backups row: the default limit holds", "select 1;", true },
        { "Settings unreadable: nothing is removed", "drop table Settings;", false },
    };

    for (const auto& c : cases)
    {
        makeDatabase (nullptr);
        {
            RawDb raw (dbFile());
            ASSERT_TRUE (raw.exec (c.damage));
        }
        clearBackups();
        setLastNumber ("3");
        const auto start = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);

        for (int n = 1; n <= 12; ++n)
        {
            backup (n).replaceWithText ("old");
            // Times rise with the number, so 1 is the oldest and 12 the newest.
            backup (n).setLastModificationTime (start + juce::RelativeTime::seconds (n));
        }

        // Last 3 gives 4, which overwrites the old 4. With the default limit, 4 and the nine
        // newest earlier backups (12 down to 5, then 3) are kept, removing 1 and 2 and leaving ten
        // files. With Settings gone, no limit is read and all twelve stay.
        EXPECT_TRUE (runBackup()) << c.name;
        EXPECT_EQ (valueBytes(), "4") << c.name;
        EXPECT_EQ (backup (1).exists(), ! c.removed) << c.name << ": the oldest";
        EXPECT_EQ (backup (2).exists(), ! c.removed) << c.name;
        EXPECT_TRUE (backup (3).exists()) << c.name;
        EXPECT_TRUE (backup (12).exists()) << c.name << ": the newest earlier state";
        EXPECT_EQ (filesIn (AppPath::backupPath).size(), c.removed ? 10 : 12) << c.name;
    }
}

#if ! JUCE_WINDOWS
// Backups killed or run at once by forked processes, links and another user's files: POSIX's alone.
TEST_F (BackupTest, LeftoversOfAKilledBackupAreRemoved)
{
    // A process that is still running (its scratch files are in use), and one that is gone.
    struct Sleeper
    {
        // The forked child waits in pause until it is killed, so its pid names a live process for
        // the whole test. The destructor kills and reaps it.
        Sleeper()
            : pid (fork())
        {
            if (pid == 0)
            {
                for (;;)
                    pause();
            }
        }

        ~Sleeper()
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }

        const pid_t pid;
    } sleeper;

    const auto live = sleeper.pid;
    // This child exits at once and is reaped, so its pid names no running process.
    const auto dead = fork();

    // _exit leaves without running the test process's exit handlers in the child.
    if (dead == 0)
        _exit (0);

    waitpid (dead, nullptr, 0);
    ASSERT_GT (live, 0);

    enum class Kind
    {
        file,
        folder,
        link,
        foreignFile
    };

    struct Case
    {
        const char* name;
        bool inBackupFolder;
        juce::String file;
        bool dayOld;
        Kind kind;
        bool removed;
    };

    const auto pid = [] (int n) { return juce::String (n); };
    const auto self = (int) getpid();

    // A scratch file named .Korvid_temp-<pid>-<hex>.bak, its -journal, or
    // .last_backup_no-<pid>-<hex> is removed only when its pid is gone, the hex part is hex, the
    // name ends exactly so, and it is a plain file of this user. This process's own pid counts as
    // running. The _temp names without a pid are removed only once a day old, and every other name
    // stays.
    const std::vector<Case> cases{
        { "copy of a gone process", true, ".Korvid_temp-" + pid (dead) + "-1a2b3c4d.bak", false, Kind::file, true },
        { "its journal", true, ".Korvid_temp-" + pid (dead) + "-1a2b3c4d.bak-journal", false, Kind::file, true },
        { "number of a gone process", false, ".last_backup_no-" + pid (dead) + "-0000ff01", false, Kind::file, true },
        { "copy of a running process", true, ".Korvid_temp-" + pid (live) + "-1a2b3c4e.bak", true, Kind::file, false },
        { "its journal", true, ".Korvid_temp-" + pid (live) + "-1a2b3c4e.bak-journal", true, Kind::file, false },
        { "number of a running process", false, ".last_backup_no-" + pid (live) + "-0000ff02", true, Kind::file,
          false },
        { "copy of this process", true, ".Korvid_temp-" + pid (self) + "-1a2b3c4f.bak", true, Kind::file, false },
        { "a folder of that shape", true, ".Korvid_temp-" + pid (dead) + "-1a2b3c50.bak", true, Kind::folder, false },
        { "a link of that shape", true, ".Korvid_temp-" + pid (dead) + "-1a2b3c51.bak", true, Kind::link, false },
        { "another user's file", true, ".Korvid_temp-" + pid (dead) + "-1a2b3c52.bak", true, Kind::foreignFile, false },
        { "not hex", true, ".Korvid_temp-" + pid (dead) + "-xyz.bak", true, Kind::file, false },
        { "no pid", true, ".Korvid_temp--1a2b3c53.bak", true, Kind::file, false },
        { "another ending", true, ".Korvid_temp-" + pid (dead) + "-1a2b3c54.bak.keep", true, Kind::file, false },
        { "an earlier release's copy, a day old", true, ".Korvid_3_temp1a2b3c4d.bak", true, Kind::file, true },
        { "its journal, a day old", true, ".Korvid_3_temp1a2b3c4d.bak-journal", true, Kind::file, true },
        { "an earlier release's number, a day old", false, ".last_backup_no_temp5e6f.val", true, Kind::file, true },
        { "an earlier release's copy, fresh (it may still run)", true, ".Korvid_4_temp9a8b.bak", false, Kind::file,
          false },
        { "an earlier release's number, fresh", false, ".last_backup_no_temp5e70.val", false, Kind::file, false },
        { "other names", true, ".Korvid_x", true, Kind::file, false },
        { "other names", true, ".korvid_1.bak", true, Kind::file, false },
        { "other names", true, "..Korvid_1.bak", true, Kind::file, false },
        { "other names", true, ".Korvid", true, Kind::file, false },
        { "other names", true, "x.Korvid_1.bak", true, Kind::file, false },
        { "other names", true, "Korvid_tmp", true, Kind::file, false },
        { "other names", true, "notes.txt", true, Kind::file, false },
        { "other names", true, ".Korvid_folder", true, Kind::folder, false },
        { "other names", false, ".last_backup", true, Kind::file, false },
        { "other names", false, "last_backup_no_temp1.val", true, Kind::file, false },
        { "other names", false, ".other.val", true, Kind::file, false },
    };

    makeDatabase();
    // 25 hours puts these files past a day.
    const auto dayAgo = juce::Time::getCurrentTime() - juce::RelativeTime::hours (25);

    for (const auto& c : cases)
    {
        const auto item = (c.inBackupFolder ? AppPath::backupPath : AppPath::dataPath).getChildFile (c.file);

        // The link case makes a link at the item's name that points to notes.txt beside it.
        if (c.kind == Kind::folder)
            ASSERT_TRUE (item.createDirectory() && item.getChildFile ("inside").replaceWithText ("kept"));
        else if (c.kind == Kind::link)
            ASSERT_TRUE (item.getSiblingFile ("notes.txt").createSymbolicLink (item, true));
        else
            ASSERT_TRUE (item.replaceWithText ("partial"));

        // Only root can give a file away; for anyone else every file is their own.
        if (c.kind == Kind::foreignFile && geteuid() == 0)
        {
            // Hands the file to uid and gid 65534, so it no longer belongs to the user running the
            // test.
            ASSERT_EQ (lchown (item.getFullPathName().toRawUTF8(), 65534, 65534), 0);
        }

        if (c.dayOld)
            item.setLastModificationTime (dayAgo);
    }

    EXPECT_TRUE (runBackup());

    for (const auto& c : cases)
    {
        const auto item = (c.inBackupFolder ? AppPath::backupPath : AppPath::dataPath).getChildFile (c.file);
        // Without root the "other user's" file is this user's own.
        if (c.kind == Kind::foreignFile && geteuid() != 0)
            continue;

        // A link whose target is missing still counts as present, so the test checks both that the
        // item does not exist and that it is not a link.
        EXPECT_EQ (! item.exists() && ! item.isSymbolicLink(), c.removed) << c.name << ": " << c.file;
    }

    // A folder with a matching name is kept along with its contents.
    EXPECT_TRUE (AppPath::backupPath.getChildFile (".Korvid_folder/inside").existsAsFile());
    // The cleanup runs alongside a backup that still succeeds.
    EXPECT_TRUE (backup (1).existsAsFile());
}

TEST_F (BackupTest, TwoProcessesBackingUpAtOnceTakeTheirOwnNumbers)
{
    // A few megabytes, so that the two copies are on their way at the same time.
    makeDatabase();
    {
        DatabaseKorvid db (dbFile().getFullPathName());
        // 2000 rows, each holding 2000 random bytes as 4000 hex characters, make roughly 8 MB.
        ASSERT_TRUE (DbCommand ("with recursive n (v) as (select 1 union all select v + 1 from n where v < 2000) "
                                "insert into MidiTargetDevices select v, hex (randomblob (2000)), 1, 1 from n;",
                                db)
                         .success);
    }
    // Over 4 MB, so each copy takes long enough for the two to overlap.
    ASSERT_GT (dbFile().getSize(), 4 * 1024 * 1024);
    const auto content = contentOf (dbFile());
    const auto earlier = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);

    // Old backups 1 to 3, an hour old, must never be overwritten by either child.
    for (int n = 1; n <= 3; ++n)
    {
        backup (n).replaceWithText ("old " + juce::String (n));
        backup (n).setLastModificationTime (earlier);
    }

    setLastNumber ("3");
    const auto path = dbFile().getFullPathName();

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round + 1));
        int start[2];
        ASSERT_EQ (pipe (start), 0);
        pid_t children[2] = {};

        for (auto& child : children)
        {
            child = fork();

            if (child == 0)
            {
                // The child closes its own write end, or the pipe would never reach end of file
                // and its read would wait forever.
                close (start[1]);
                char go;
                // Both begin when the test closes its end of the pipe.
                [[maybe_unused]] const auto n = read (start[0], &go, 1);
                DatabaseKorvid db (path);
                // Status 1 means the database opened and the backup succeeded.
                _exit (db.isOpen() && db.createBackup() ? 1 : 0);
            }
        }

        // Closing both ends in the parent gives each child end of file at once, so both start
        // together.
        close (start[0]);
        close (start[1]);

        for (const auto child : children)
        {
            int status = 0;
            ASSERT_EQ (waitpid (child, &status, 0), child);
            // Both children must succeed, so neither loses its backup to the other.
            EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 1) << "each backup stands";
        }

        // Each round adds two numbers, giving 5, then 7, then 9. Nine backups stay under the
        // default limit of 10, so none is pruned.
        const auto last = 3 + 2 * (round + 1);
        EXPECT_EQ (valueBytes(), juce::String (last)) << "the later of the two numbers";

        juce::StringArray expected;

        for (int n = 1; n <= last; ++n)
            expected.add ("Korvid_" + juce::String (n) + ".bak");

        expected.sort (false);
        EXPECT_EQ (filesIn (AppPath::backupPath), expected) << "one backup a number, nothing else left";
    }

    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ (backup (n).loadFileAsString(), "old " + juce::String (n)) << "never overwritten";

    // Backups 4 to 9 each hold the full database.
    for (int n = 4; n <= 9; ++n)
        EXPECT_EQ (contentOf (backup (n)), content) << n;
}
#endif

TEST_F (BackupTest, ABackupNewerThanTheRecordedNumberIsPassedOver)
{
    // A run that was cut off after its backup stood but before its number was recorded.
    struct Case
    {
        const char* name;
        const char* last;
        juce::StringArray newer;
        int next;
    };

    // A backup newer than all the others, found right after the recorded number, is taken as
    // already made, and the next number is used instead. Last 3 with 4 newer gives 5, last 10 with
    // 1 newer wraps to 2, and with no number recorded a newer 1 gives 2.
    const Case cases[] = {
        { "the next slot", "3", { "4" }, 5 },
        { "two slots", "3", { "4", "5" }, 6 },
        { "the wrap to 1", "10", { "1" }, 2 },
        { "no number recorded yet", nullptr, { "1" }, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        makeDatabase();
        clearBackups();
        const auto earlier = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);

        for (int n = 1; n <= 10; ++n)
        {
            backup (n).replaceWithText ("old " + juce::String (n));
            backup (n).setLastModificationTime (earlier);
        }

        setLastNumber (c.last);

        for (const auto& n : c.newer)
        {
            backup (n.getIntValue()).replaceWithText ("newer " + n);
            // One second in the future, so these are newer than every other backup.
            backup (n.getIntValue())
                .setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (1));
        }

        EXPECT_TRUE (runBackup());
        EXPECT_EQ (valueBytes(), juce::String (c.next));
        EXPECT_EQ (integrityOf (backup (c.next)), "ok");

        // The passed-over backups keep their contents.
        for (const auto& n : c.newer)
            EXPECT_EQ (backup (n.getIntValue()).loadFileAsString(), "newer " + n);
    }
}

TEST_F (BackupTest, ValueFileIsReplacedWholeWithNothingLeftBeside)
{
    // The values include an empty one and twenty digits, and each is stored verbatim.
    const juce::String values[] = { "1", "10", "", "12345678901234567890", "7" };

    for (const auto& value : values)
    {
        EXPECT_TRUE (FileSettings::set (FileSettings::last_backup_no, value));
        EXPECT_EQ (valueBytes(), value);
        // Only the backup folder and the value file are left, so each write leaves no scratch file
        // beside it.
        EXPECT_EQ (filesIn (AppPath::dataPath), juce::StringArray ("backup", "last_backup_no.val"))
            << "no scratch file left";
    }

    // A folder where the file goes: the write fails and leaves nothing beside it.
    valueFile().deleteFile();
    ASSERT_TRUE (valueFile().createDirectory());
    ASSERT_TRUE (valueFile().getChildFile ("inside").replaceWithText ("x"));
    // A directory at the file's path makes set fail, and the directory and its contents stay.
    EXPECT_FALSE (FileSettings::set (FileSettings::last_backup_no, "3"));
    EXPECT_EQ (filesIn (AppPath::dataPath), juce::StringArray ("backup", "last_backup_no.val"));
}

TEST_F (BackupTest, MissingBackupFolder)
{
    makeDatabase();
    setLastNumber ("4");
    // Without the backup folder the copy fails, and the folder is not created again.
    AppPath::backupPath.deleteRecursively();
    const auto before = bytesOf (dbFile());

    EXPECT_FALSE (runBackup());
    EXPECT_FALSE (AppPath::backupPath.exists());
    EXPECT_EQ (valueBytes(), "4") << "the number stays for the next attempt";
    // bytesOf reads the raw file, so this shows the database was not touched.
    EXPECT_EQ (bytesOf (dbFile()), before);
    EXPECT_TRUE (logEntries().empty()) << "a failed copy is not logged";
}

TEST_F (BackupTest, UnsetBackupFolderIsNotTheRootFolder)
{
    makeDatabase();
    const auto database = dbFile();
    const auto value = valueFile();
    // With the root unset, the backup path is empty. The check is that no Korvid_1.bak appears at
    // the file system's root.
    state.dataRoot (juce::File());
    // Recorded first, so a file already there does not decide the result.
    const bool existedBefore = juce::File ("/Korvid_1.bak").exists();

    EXPECT_FALSE (DatabaseKorvid (database.getFullPathName()).createBackup());
    EXPECT_EQ (juce::File ("/Korvid_1.bak").exists(), existedBefore);
    // The value file under the former data folder is not written either.
    EXPECT_FALSE (value.exists());
}

#if ! JUCE_WINDOWS
// Rights, a file size limit and a full disk, set up in a child process: Windows has no fork, and wine ignores rights.
TEST_F (BackupTest, UnwritableBackupFolderKeepsTheOldBackup)
{
    makeDatabase();
    setLastNumber ("2");
    backup (3).replaceWithText ("old three");
    const auto before = bytesOf (dbFile());
    // Mode 0555 lets the child read the backup folder but not create files in it. The child runs
    // unprivileged, since a privileged process ignores these modes.
    chmod (AppPath::backupPath.getFullPathName().toRawUTF8(), 0555);

    const auto code = runBackupInChild (true);

    chmod (AppPath::backupPath.getFullPathName().toRawUTF8(), 0755);
    EXPECT_EQ (code, 0) << "the copy must fail";
    EXPECT_EQ (backup (3).loadFileAsString(), "old three");
    // The old backup 3 stays, and no partial file is left.
    EXPECT_EQ (filesIn (AppPath::backupPath), juce::StringArray ("Korvid_3.bak"));
    EXPECT_EQ (valueBytes(), "2");
    EXPECT_EQ (bytesOf (dbFile()), before);
    EXPECT_TRUE (logEntries().empty()) << "the check passed and the failed copy is not logged";
}

TEST_F (BackupTest, CopyFailingHalfwayKeepsTheOldBackup)
{
    // Filled past the size limit below, so that the copy breaks off in the middle.
    makeDatabase();
    {
        DatabaseKorvid db (dbFile().getFullPathName());
        // 200 rows of 400 random bytes, written as 800 hex characters, make more than 64 KB. If
        // generate_series is unavailable, the insert fails and the same rows are inserted one by
        // one.
        DbCommand fill ("insert into MidiTargetDevices select value, hex (randomblob (400)), 1, 1 "
                        "from generate_series (1, 200);",
                        db);

        if (! fill.success)
        {
            for (int i = 1; i <= 200; ++i)
                DbCommand (
                    ("insert into MidiTargetDevices values (" + juce::String (i) + ", hex (randomblob (400)), 1, 1);")
                        .toRawUTF8(),
                    db);
        }
    }
    ASSERT_GT (dbFile().getSize(), 65536);

    setLastNumber ("2");
    backup (3).replaceWithText ("old three");
    const auto before = bytesOf (dbFile());

    // The child runs with a 16384-byte file size limit, far below the database's size, so writing
    // the copy fails partway.
    const auto code = runBackupInChild (false, 16384);

    EXPECT_EQ (code, 0) << "the copy must fail";
    EXPECT_EQ (backup (3).loadFileAsString(), "old three");
    EXPECT_EQ (filesIn (AppPath::backupPath), juce::StringArray ("Korvid_3.bak")) << "no partial copy left";
    EXPECT_EQ (valueBytes(), "2");
    EXPECT_EQ (bytesOf (dbFile()), before);
}

TEST_F (BackupTest, UnwritableValueFileKeepsTheBackup)
{
    makeDatabase();
    setLastNumber ("2");
    const auto before = contentOf (dbFile());
    // The backup folder is opened to all, so the unprivileged child can still write the backup
    // itself.
    chmod (AppPath::backupPath.getFullPathName().toRawUTF8(), 0777);

    // As nobody the data folder is not writable; for an ordinary user its mode says so.
    if (geteuid() != 0)
        chmod (AppPath::dataPath.getFullPathName().toRawUTF8(), 0555);

    const auto code = runBackupInChild (true);

    chmod (AppPath::dataPath.getFullPathName().toRawUTF8(), 0755);
    // The backup counts as made even though its number could not be recorded.
    EXPECT_EQ (code, 1) << "the backup stands";
    EXPECT_EQ (contentOf (backup (3)), before);
    EXPECT_EQ (valueBytes(), "2") << "so the next run makes backup 3 again";
    // The data folder holds only its three entries.
    EXPECT_EQ (filesIn (AppPath::dataPath), juce::StringArray ("backup", "korvid.db", "last_backup_no.val"))
        << "no temporary file left";
}

TEST_F (BackupTest, FullDiskKeepsTheOldValue)
{
    // The value file's folder becomes a small, full tmpfs in a private mount namespace of a child process;
    // the database lives elsewhere and the backup folder is bound from elsewhere, so only writing the number
    // can fail.
    const auto backups = (tmp / "backups").getFullPathName();
    (tmp / "backups").createDirectory();
    const auto databasePath = (tmp / "korvid.db").getFullPathName();
    {
        DatabaseKorvid db (databasePath);
        db.initialize();
    }
    const auto before = contentOf (juce::File (databasePath));
    const auto dataFolder = AppPath::dataPath.getFullPathName();

    const auto code = runInChild (
        [databasePath, dataFolder, backups]
        {
            // A private mount namespace with "/" made recursively private keeps the mounts below
            // from reaching the rest of the system.
            if (unshare (CLONE_NEWNS) != 0 || mount ("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return 3;

            // A 64 KB tmpfs mounted over the data folder hides its real contents inside the child.
            if (mount ("none", dataFolder.toRawUTF8(), "tmpfs", 0, "size=64k") != 0)
                return 4;

            const auto backupFolder = dataFolder + "/backup";

            // The backup folder is recreated inside the tmpfs and bound to tmp/backups, so the
            // copy goes to a disk with room.
            if (mkdir (backupFolder.toRawUTF8(), 0755) != 0
                || mount (backups.toRawUTF8(), backupFolder.toRawUTF8(), nullptr, MS_BIND, nullptr) != 0)
                return 4;

            // Number 2 is written before the disk fills, so the next backup is 3.
            FileSettings::set (FileSettings::last_backup_no, "2");
            const auto filler = open ((dataFolder + "/filler").toRawUTF8(), O_WRONLY | O_CREAT, 0644);
            char block[4096] = {};

            // Writes 4096-byte blocks until a write fails, leaving the tmpfs full.
            while (write (filler, block, sizeof (block)) > 0)
            {
            }

            close (filler);

            const bool backedUp = DatabaseKorvid (databasePath).createBackup().wasOk();
            const auto left = filesIn (juce::File (dataFolder));

            if (! backedUp)
                return 5;

            // Writing 3 fails for lack of space, and the stored 2 must stay whole.
            if (FileSettings::get (FileSettings::last_backup_no) != "2")
                return 6;

            if (left != juce::StringArray ("backup", "filler", "last_backup_no.val"))
                return 7;

            return 10;
        },
        false);

    // Code 3 means the namespace could not be set up, which needs root.
    if (code == 3 && geteuid() != 0)
        GTEST_SKIP() << "a private mount namespace needs root";

    EXPECT_EQ (code, 10) << "5: no backup, 6: value lost, 7: files left behind";
    // Backup 3 exists and matches the database's content.
    EXPECT_EQ (contentOf ((tmp / "backups").getChildFile ("Korvid_3.bak")), before);
}
#endif

TEST_F (BackupTest, FileThatFailsTheCheckGetsNoBackupAndStaysUnchanged)
{
    struct Case
    {
        const char* name;
        std::function<void()> prepare;
        Entries entries;
    };

    const auto randomBytes = [this]
    {
        juce::MemoryBlock block (20000);
        // A fixed seed gives the same bytes on every run.
        juce::Random random (1234);
        random.fillBitsRandomly (block.getData(), block.getSize());
        static_cast<char*> (block.getData())[0] = 'X'; // never the SQLite header by chance
        dbFile().replaceWithData (block.getData(), block.getSize());
    };

    const auto truncated = [this] (int size)
    {
        makeDatabase();
        {
            DatabaseKorvid db (dbFile().getFullPathName());

            for (int i = 1; i <= 60; ++i)
                DbCommand (
                    ("insert into MidiTargetDevices values (" + juce::String (i) + ", hex (randomblob (300)), 1, 1);")
                        .toRawUTF8(),
                    db);
        }
        const auto whole = bytesOf (dbFile());
        // The file is filled with 60 rows of 300 random bytes, then cut to size bytes. The whole
        // must exceed four times size, so the cut loses most of the file.
        ASSERT_GT ((int) whole.getSize(), size * 4);
        dbFile().replaceWithData (whole.getData(), (size_t) size);
    };

    const auto raw = [this] (const char* sql)
    {
        // RawDb changes the file directly, outside DatabaseKorvid.
        RawDb db (dbFile());
        ASSERT_TRUE (db.exec (sql)) << db.lastError;
    };

    const juce::String createHealth (
        "create table if not exists _health_check (_selector integer primary key, _code CHARACTER(90) not null);");
    const juce::String insertHealth ("INSERT INTO _health_check (_selector, _code) VALUES (1, ?);");
    // Each expected log entry is a pair of source and message, shared by the cases below.
    const std::pair<juce::String, juce::String> missingTable{ "Database.checkIntegrity",
                                                              "Table _health_check doesn't exists!" };
    const std::pair<juce::String, juce::String> failed{ "DatabaseKorvid.createBackup", "checkIntegrity failed" };
    // An unreadable file is named as such, not as one without the health table.
    const auto unreadable = [] (const char* cause)
    { return std::pair<juce::String, juce::String> ("Database.checkIntegrity", cause); };
    const std::pair<juce::String, juce::String> lookup{
        "Database.checkIntegrity", "SELECT COUNT(name) FROM sqlite_master WHERE type='table' AND name=?;"
    };

    const std::vector<Case> cases{
        { "wrong health code",
          [&]
          {
              makeDatabase();
              // A wrong _code makes the health check fail after the query is logged.
              raw ("update _health_check set _code = 'abc';");
          },
          { { "Database.checkIntegrity", "" },
            { "Database.checkIntegrity", "select _code from _health_check where _selector = 1;" },
            failed } },
        { "health table missing (a view by that name)",
          [&]
          {
              dbFile().deleteFile();
              // A view with that name makes initialize's insert fail, and the table lookup then
              // finds no table of that name.
              raw ("create table Settings (Name varchar(50) primary key, Value text null);"
                   "create view _health_check as select 1 as _selector, 'x' as _code;");
          },
          { { "Database.initialize", "cannot modify _health_check because it is a view" },
            { "Database.initialize", insertHealth },
            missingTable,
            failed } },
        { "integrity check reports problems",
          [&]
          {
              makeDatabase();
              // Writing the schema directly redefines the index on column b while its entries
              // still index column a, so integrity_check reports the mismatch.
              raw ("create table t (a, b); create index i on t (a); insert into t values (1, 2), (3, 4);"
                   "pragma writable_schema = on; update sqlite_master set sql = 'CREATE INDEX i ON t (b)' "
                   "where name = 'i';");
          },
          { { "Database.checkIntegrity", "" }, { "Database.checkIntegrity", "pragma integrity_check;" }, failed } },
        // The health step's begin takes the write lock at once, so an unreadable file fails there.
        { "random bytes",
          randomBytes,
          { { "Database.beginTransaction", "file is not a database" },
            unreadable ("file is not a database"),
            lookup,
            failed } },
        { "truncated to two pages",
          [&] { truncated (8192); },
          { { "Database.beginTransaction", "database disk image is malformed" },
            unreadable ("database disk image is malformed"),
            lookup,
            failed } },
        { "truncated inside the header",
          [&] { truncated (50); },
          { { "Database.initialize", "database disk image is malformed" },
            { "Database.initialize", createHealth },
            unreadable ("database disk image is malformed"),
            lookup,
            failed } },
    };

    for (const auto& c : cases)
    {
        c.prepare();
        // Each case starts with no number file, an empty backup folder and no log, so every entry
        // and file found afterwards comes from this attempt.
        setLastNumber (nullptr);
        clearBackups();
        logFile().deleteFile();
        const auto before = bytesOf (dbFile());

        {
            DatabaseKorvid db (dbFile().getFullPathName());
            EXPECT_FALSE (db.createBackup()) << c.name;
        }

        EXPECT_EQ (logEntries(), c.entries) << c.name;
        EXPECT_TRUE (filesIn (AppPath::backupPath).isEmpty()) << c.name;
        EXPECT_FALSE (valueFile().exists()) << c.name;
        // The file must stay unchanged byte for byte, even though initialize ran on it.
        EXPECT_TRUE (bytesOf (dbFile()) == before) << c.name << ": the file must stay byte-identical";
        // No scratch file or value file is left in the data folder.
        EXPECT_EQ (filesIn (AppPath::dataPath), juce::StringArray ("backup", "korvid.db")) << c.name;
    }
}
