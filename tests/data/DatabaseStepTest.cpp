/*
 * Drives DatabaseStep end to end on a temporary data root. afterInstall makes the data folders in
 * a fixed order, keeps a numbered backup, gives the database its full schema and records the
 * plugin and Max folders in Settings. It reports an Outcome together with a cause and whether it
 * was logged. readEarlierMaxPath reads a recorded Max folder and must leave every file as it was.
 * StepFixture supplies root, the state whose dataRoot the step uses, makeProductDatabase and the
 * backup helpers, and ProductProcess holds the database open from another process.
 */
#include "data/DatabaseStep.h"
#include "data/DatabaseKorvid.h"
#include "data/DbSettings.h"
#include "data/DbSingleResult.h"
#include "tests/data/DataTestSupport.h"
#include "tests/data/ProductProcess.h"

using namespace datatest;

namespace
{
using Outcome = DatabaseStep::Outcome;
using Entries = std::vector<std::pair<juce::String, juce::String>>;

class DatabaseStepTest : public StepFixture
{
protected:
    // Reads one stored Settings value through a fresh RawDb connection, so the check does not go
    // through DatabaseStep's own connection.
    juce::String setting (const juce::String& key)
    {
        RawDb raw (dbFile());
        return raw.value ("select Value from Settings where Name = '" + key + "'");
    }
};
} // namespace

TEST_F (DatabaseStepTest, FirstInstallationMakesTheFoldersTheTablesAndTheRecord)
{
    // The paths hold a quote, a semicolon and comment dashes; reading them back unchanged below
    // shows they reach SQLite as bound values, not as SQL text.
    EXPECT_EQ (DatabaseStep::afterInstall ("/opt/VST3 o'clock", "/music/Max; -- device").outcome, Outcome::recorded);

    for (const auto* folder : { "log", "asset", "data", "theme", "help", "data/backup", "download" })
        EXPECT_TRUE (root.getChildFile (folder).isDirectory()) << folder;

    RawDb raw (dbFile());
    EXPECT_EQ (raw.tables(),
               juce::StringArray ("MidiTargetDevices", "MidiTargetParameters", "Settings", "_health_check"));
    EXPECT_EQ (setting (DbSettings::install_path_plugin), "/opt/VST3 o'clock");
    EXPECT_EQ (setting (DbSettings::install_path_max), "/music/Max; -- device");
    // Even the first installation leaves one backup, numbered 1, and the copy passes SQLite's
    // integrity check.
    EXPECT_EQ (backupFolderFiles(), juce::StringArray ("Korvid_1.bak"));
    EXPECT_EQ (integrityOf (backupFolder().getChildFile ("Korvid_1.bak")), "ok");
    EXPECT_TRUE (logEntries().empty());
}

TEST_F (DatabaseStepTest, FolderThatCannotBeCreatedLeavesTheDatabaseAlone)
{
    root.createDirectory();
    // A plain file named theme stands where the theme folder must go, so creating that folder
    // fails.
    ASSERT_TRUE (root.getChildFile ("theme").replaceWithText ("a file where a folder belongs"));

    const auto result = DatabaseStep::afterInstall ("/p", "/m");
    EXPECT_EQ (result.outcome, Outcome::folderMissing);
    EXPECT_EQ (result.cause, "the folder " + root.getChildFile ("theme").getFullPathName() + " could not be created");
    EXPECT_TRUE (result.logged) << "the log names the folder";
    EXPECT_TRUE (root.getChildFile ("data").isDirectory()) << "folders before the failing one are made";
    EXPECT_FALSE (root.getChildFile ("download").exists()) << "the check stops at the first failure";
    // Once a folder is missing the database is not touched at all, and no database file is
    // created.
    EXPECT_FALSE (dbFile().exists());
}

TEST_F (DatabaseStepTest, FailedBackupWritesNothing)
{
    makeProductDatabase();
    {
        RawDb raw (dbFile());
        // A changed health code makes the database fail its integrity check, and with it the
        // backup, so the step must stop before writing.
        ASSERT_TRUE (raw.exec ("update _health_check set _code = 'somebody else';"));
    }
    const auto before = bytesOf (dbFile());

    EXPECT_EQ (DatabaseStep::afterInstall ("/p", "/m").outcome, Outcome::backupFailed);
    EXPECT_TRUE (bytesOf (dbFile()) == before);
    EXPECT_TRUE (backupFolderFiles().isEmpty());
    EXPECT_FALSE (valueFile().exists());
    const auto entries = logEntries();
    // Earlier entries come from the integrity check itself, so only the last two are compared: the
    // backup's reason and the step's outcome with its cause.
    ASSERT_GE (entries.size(), 2u);
    EXPECT_EQ (Entries (entries.end() - 2, entries.end()),
               (Entries{ { "DatabaseKorvid.createBackup", "checkIntegrity failed" },
                         { "DatabaseStep.afterInstall", "No backup could be made; the database was left as it was: "
                                                        "the database failed its integrity check" } }));
}

TEST_F (DatabaseStepTest, TheTwoFoldersAreStoredAsAPair)
{
    struct Case
    {
        const char* name;
        const char* blockedKey;
        bool rowsExist;
    };

    // The product's own trigger refuses one of the two writes; whichever it is, neither may stay.
    const Case cases[] = {
        { "first write fails, rows to update", "install_path_plugin", true },
        { "second write fails, rows to update", "install_path_max", true },
        { "first write fails, rows to insert", "install_path_plugin", false },
        { "second write fails, rows to insert", "install_path_max", false },
    };

    for (const auto& c : cases)
    {
        // Each case starts from an empty root with a fresh product database.
        root.deleteRecursively();
        makeProductDatabase();
        {
            RawDb raw (dbFile());
            const juce::String key (c.blockedKey);
            // Each trigger aborts the write for one key only; when the second write is the one
            // refused, the first has already succeeded and must be undone with it.
            ASSERT_TRUE (raw.exec ("create trigger NoUpdate before update on Settings when new.Name = '" + key
                                   + "' begin select raise (abort, 'refused by the product'); end;"
                                     "create trigger NoInsert before insert on Settings when new.Name = '"
                                   + key + "' begin select raise (abort, 'refused by the product'); end;"));

            if (! c.rowsExist)
            {
                // Without rows the step must insert both keys, which reaches the insert trigger
                // instead of the update one.
                ASSERT_TRUE (raw.exec ("delete from Settings where Name like 'install_path_%';"));
            }
        }
        // Equal content after the refused write shows both writes belonged to one transaction.
        const auto before = contentOf (dbFile());

        EXPECT_EQ (DatabaseStep::afterInstall ("/new/vst3", "/new/max").outcome, Outcome::notRecorded) << c.name;
        EXPECT_EQ (contentOf (dbFile()), before) << c.name << ": rolled back as a whole";
        // The backup survives even though recording the folders failed.
        EXPECT_TRUE (backupFolder().getChildFile ("Korvid_1.bak").existsAsFile()) << c.name;

        const auto entries = logLines();
        ASSERT_EQ (entries.size(), 2u) << c.name << ": the outcome with its cause, and the failed statement";
        EXPECT_EQ (entries[0].context, "DatabaseStep.afterInstall") << c.name;
        EXPECT_EQ (entries[0].text,
                   "The installation folders could not be recorded; nothing of them was kept: refused by the product")
            << c.name;
        EXPECT_EQ (entries[1].context, "DatabaseStep.afterInstall") << c.name;
        EXPECT_FALSE (entries[1].text.contains ("/new/")) << c.name << ": values are bound, never in the text";
        // Removing the log lets the next case count its own two lines.
        root.getChildFile ("log/korvid.log").deleteFile();
    }
}

TEST_F (DatabaseStepTest, ReadingTheEarlierFolderCreatesAndChangesNothing)
{
    struct Case
    {
        const char* name;
        std::function<void()> prepare;
        const char* expected;
    };

    // Runs SQL on a separate connection that is closed again before the step reads, and fails the
    // test with SQLite's message if the SQL fails.
    const auto sqlite = [this] (const juce::String& sql)
    {
        RawDb raw (dbFile());
        ASSERT_TRUE (raw.exec (sql)) << raw.lastError;
    };

    const std::vector<Case> cases{
        { "database of an earlier installation",
          [&]
          {
              sqlite ("create table Settings (Name text primary key, Value text); "
                      "insert into Settings values ('install_path_max', '/earlier');");
          },
          "/earlier" },
        { "foreign SQLite file without the health table",
          [&] { sqlite ("create table Notes (Text text); insert into Notes values ('keep me');"); }, "" },
        { "WAL file of a product that has closed it",
          [&]
          {
              // In WAL mode SQLite checkpoints the log into the main file and removes it when this
              // last connection closes, so the step reads a file whose header still says WAL with
              // no -wal file beside it.
              sqlite ("pragma journal_mode = wal; create table Settings (Name text primary key, Value text); "
                      "insert into Settings values ('install_path_max', '/from wal');");
              ASSERT_FALSE (juce::File (dbFile().getFullPathName() + "-wal").exists());
          },
          "/from wal" },
        { "not a database", [&] { dbFile().replaceWithText (juce::String::repeatedString ("no SQLite here ", 400)); },
          "" },
        { "empty file", [&] { dbFile().replaceWithText (""); }, "" },
        { "no file", [] {}, "" },
    };

    for (const auto& c : cases)
    {
        root.deleteRecursively();
        // Only the data folder exists, so any file made next to the database, such as a journal,
        // shows up in the listing.
        root.getChildFile ("data").createDirectory();
        state.dataRoot (root);
        c.prepare();
        const auto files = filesIn (root.getChildFile ("data"));
        const auto before = bytesOf (dbFile());

        EXPECT_EQ (DatabaseStep::readEarlierMaxPath(), c.expected) << c.name;
        EXPECT_EQ (filesIn (root.getChildFile ("data")), files) << c.name << ": no file created or removed";
        // Byte equality also rules out a header rewrite, such as a changed journal mode or change
        // counter.
        EXPECT_TRUE (bytesOf (dbFile()) == before) << c.name << ": byte-identical";
    }
}

TEST_F (DatabaseStepTest, TheInstallersConnectionFlushesItsCommitsAndLeavesTheJournalModeToTheProduct)
{
    makeProductDatabase();
    {
        // The installer's connection: a commit is flushed with the folder that held the journal.
        DatabaseKorvid database (dbFile().getFullPathName());
        // SQLite's synchronous level 3 is EXTRA, which also syncs the folder after a rollback
        // journal is deleted.
        DbSingleResult synchronous ("pragma synchronous;", database);
        EXPECT_EQ (synchronous.result, "3") << "extra";
    }

    // The product's connection runs in each journal mode in turn, and the step must record through
    // the open file without switching the mode.
    for (const juce::String mode : { "wal", "delete" })
    {
        SCOPED_TRACE (mode);
        root.deleteRecursively();
        makeProductDatabase();
        // ProductProcess keeps the database open in another process for the whole step.
        ProductProcess product;
        product.open (dbFile(), mode);
        // Only the header bytes 18 and 19 of this snapshot are compared later; the rest changes
        // with the recorded values.
        const auto header = bytesOf (dbFile());

        EXPECT_EQ (DatabaseStep::afterInstall ("/new/vst3", "/new/max").outcome, Outcome::recorded);

        EXPECT_EQ (product.sql ("pragma journal_mode"), mode) << "the product's connection";
        // The product's still-open connection sees the new value, so it was committed to the
        // shared file.
        EXPECT_EQ (product.sql ("select Value from Settings where Name = 'install_path_max'"), "/new/max");
        const auto after = bytesOf (dbFile());
        ASSERT_GE (after.getSize(), 20u);
        EXPECT_EQ (after[18], header[18]) << "the file's own journal mode (1 rollback journal, 2 WAL)";
        EXPECT_EQ (after[19], header[19]);
    }
}

TEST_F (DatabaseStepTest, ANewDataRootIsMadeLevelByLevel)
{
    // Two levels above the data root are missing too.
    const auto newRoot = tmp / "fresh/Tollbergworks/Korvid";
    // The root itself and the levels above it must be made before any of the data folders.
    state.dataRoot (newRoot);

    EXPECT_EQ (DatabaseStep::afterInstall ("/p", "/m").outcome, Outcome::recorded);

    for (const auto* folder : { "", "log", "asset", "data", "theme", "help", "data/backup", "download" })
        EXPECT_TRUE (newRoot.getChildFile (folder).isDirectory()) << folder;

    EXPECT_TRUE (newRoot.getChildFile ("data/backup/Korvid_1.bak").existsAsFile());
    // The backup number file holds 1, the number in the first backup's file name.
    EXPECT_EQ (bytesOf (newRoot.getChildFile ("data/last_backup_no.val")).toString(), "1");
}

TEST_F (DatabaseStepTest, WithoutTheDeviceTheMaxFolderIsLeftAsItWas)
{
    // Fresh: no Max folder is recorded at all. Earlier: the one recorded stays for a later install of the device.
    for (const juce::String earlier : { "", "/earlier max" })
    {
        root.deleteRecursively();

        if (earlier.isNotEmpty())
        {
            ASSERT_EQ (DatabaseStep::afterInstall ("/old/vst3", earlier).outcome, Outcome::recorded);
        }

        // An empty Max folder means the device is not installed, so the step writes only the
        // plugin folder.
        EXPECT_EQ (DatabaseStep::afterInstall ("/new/vst3", {}).outcome, Outcome::recorded);
        EXPECT_EQ (setting (DbSettings::install_path_plugin), "/new/vst3");

        RawDb raw (dbFile());
        // Counting rows tells no row apart from an empty value: a fresh file must have no Max row
        // at all.
        EXPECT_EQ (raw.value ("select count(*) from Settings where Name = 'install_path_max'"),
                   earlier.isEmpty() ? "0" : "1");
        if (earlier.isNotEmpty())
        {
            EXPECT_EQ (setting (DbSettings::install_path_max), earlier);
        }
    }
}
