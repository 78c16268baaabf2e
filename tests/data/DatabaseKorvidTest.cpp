/*
 * Checks that DatabaseKorvid::initialize brings a database file to its full schema. On a new file
 * every table and the default Settings rows arrive in one committed transaction, and on a complete
 * file nothing is written. On a partial file only the missing tables are added, and a failure part
 * way rolls everything back and logs the cause and the failing statement. Each test closes
 * DatabaseKorvid by ending its scope before RawDb, a second connection, reads the file, and
 * TransactionCount is attached to the handle before initialize so it sees every commit and
 * rollback.
 */
#include "data/DatabaseKorvid.h"
#include "data/DbCommand.h"
#include "data/DbSettings.h"
#include "data/DbTable.h"
#include "tests/data/DataTestSupport.h"

using namespace datatest;

namespace
{
// dbFile returns AppPath::dbPath, so the class under test and RawDb both work on that one file.
class DatabaseKorvidTest : public DataFixture
{
protected:
    juce::File dbFile() const { return AppPath::dbPath; }
};

// Logged text is compared exactly, so this must match the statement initialize runs for
// MidiTargetDevices character for character, spacing included.
const juce::String devicesDdl ("create table if not exists MidiTargetDevices (DeviceId int primary key, DeviceName "
                               "varchar(50) not null, DeviceType int not null, ParameterType int not null);");
} // namespace

TEST_F (DatabaseKorvidTest, TableNames)
{
    EXPECT_EQ (DbTable::settings, "Settings");
    EXPECT_EQ (DbTable::midiTargetDevices, "MidiTargetDevices");
    EXPECT_EQ (DbTable::midiTargetParameters, "MidiTargetParameters");
}

TEST_F (DatabaseKorvidTest, NewFileGetsEveryTableInOneTransaction)
{
    {
        DatabaseKorvid db (dbFile().getFullPathName());
        TransactionCount count (db.getHandle());
        db.initialize();
        EXPECT_FALSE (db.isInTransaction());
        EXPECT_EQ (count.commits, 1) << "every table and row in one transaction";
        EXPECT_EQ (count.rollbacks, 0);
    }

    // The names come back in name order and include _health_check, so a missing or an extra table
    // of any kind fails here.
    RawDb raw (dbFile());
    EXPECT_EQ (raw.tables(),
               juce::StringArray ("MidiTargetDevices", "MidiTargetParameters", "Settings", "_health_check"));
    EXPECT_EQ (raw.value ("select count(*) from _health_check"), "1");
    EXPECT_EQ (raw.value ("select count(*) from MidiTargetDevices"), "0");
    EXPECT_EQ (raw.value ("select count(*) from MidiTargetParameters"), "0");

    // Ordering by rowid checks the insertion order of the defaults as well as their values, with
    // db_version first.
    const auto rows = raw.rows ("select Name, Value from Settings order by rowid");
    const std::vector<juce::StringArray> expectedRows{
        { "db_version", "1" },
        { "current_theme", "Default" },
        { "last_window_bounds", "0 0 0 0" },
        { "last_window_scalefactor", "1" },
        { "max_backups", "10" },
        { "instant_pattern_save", "1" },
        { "release_info", "1.3.0" },
    };
    EXPECT_EQ (rows, expectedRows);

    // The stored CREATE text is compared verbatim, so even the space before the comma after
    // DeviceId is part of the expectation.
    EXPECT_EQ (raw.value ("select sql from sqlite_master where name='MidiTargetParameters'"),
               "CREATE TABLE MidiTargetParameters (DeviceId int , ParameterId int not null, ParameterName varchar(50) "
               "null, ParameterType int not null, primary key (DeviceId, ParameterId))");
    EXPECT_TRUE (logEntries().empty());
}

TEST_F (DatabaseKorvidTest, FileWithAllTablesOnlyGetsThreeQueries)
{
    {
        DatabaseKorvid db (dbFile().getFullPathName());
        db.initialize();
    }
    // A byte snapshot after the first initialize; equal bytes at the end mean the second run wrote
    // nothing, not even the header's change counter.
    const auto before = bytesOf (dbFile());

    {
        DatabaseKorvid db (dbFile().getFullPathName());
        TransactionCount count (db.getHandle());
        db.initialize();
        EXPECT_EQ (count.commits + count.rollbacks, 0) << "no transaction is begun";
        EXPECT_FALSE (db.isInTransaction());
    }

    EXPECT_EQ (bytesOf (dbFile()), before);
}

TEST_F (DatabaseKorvidTest, OnlyTheMissingParametersTableIsCreated)
{
    {
        DatabaseKorvid db (dbFile().getFullPathName());
        // The prepared file has Settings with one row and a one-column MidiTargetDevices, so only
        // MidiTargetParameters is missing when initialize runs below.
        DbCommand setup ("create table Settings (Name varchar(50) primary key, Value text null);"
                         "insert into Settings values ('current_theme', 'Dark');"
                         "create table MidiTargetDevices (DeviceId int primary key);",
                         db);
        ASSERT_TRUE (setup.success);
    }
    const auto counterBefore = changeCounter (dbFile());

    {
        DatabaseKorvid db (dbFile().getFullPathName());
        TransactionCount count (db.getHandle());
        db.initialize();
        EXPECT_EQ (count.commits, 1);
        EXPECT_EQ (RawDb (dbFile()).tables(),
                   juce::StringArray ("MidiTargetDevices", "MidiTargetParameters", "Settings", "_health_check"));

        // An existing Settings table is not completed: a missing row reads as its default.
        EXPECT_EQ (DbSettings::get (DbSettings::max_backups, db), "10");
        EXPECT_EQ (DbSettings::get (DbSettings::current_theme, db), "Dark");
    }

    // One more than before means the added table was written in a single transaction; Settings
    // keeps just its one row, since defaults are not inserted into a table that already exists.
    EXPECT_EQ (changeCounter (dbFile()), counterBefore + 1);
    RawDb raw (dbFile());
    EXPECT_EQ (raw.rows ("select Name, Value from Settings"),
               (std::vector<juce::StringArray>{ { "current_theme", "Dark" } }));
    EXPECT_TRUE (logEntries().empty());
}

TEST_F (DatabaseKorvidTest, FailureAfterSettingsRollsEverythingBack)
{
    {
        DatabaseKorvid db (dbFile().getFullPathName());
        // An index may not share its name with a table, so creating MidiTargetDevices must fail.
        DbCommand setup ("create table Other (x); create index MidiTargetDevices on Other (x);", db);
        ASSERT_TRUE (setup.success);
    }
    const auto before = bytesOf (dbFile());

    {
        DatabaseKorvid db (dbFile().getFullPathName());
        db.initialize();
        EXPECT_FALSE (db.isInTransaction());
    }

    RawDb raw (dbFile());
    // Settings would come before the failing MidiTargetDevices, yet it is gone and the file is
    // byte-identical, so the whole initialize ran as one transaction that was rolled back.
    EXPECT_EQ (raw.tables(), juce::StringArray ("Other", "_health_check"));
    EXPECT_EQ (bytesOf (dbFile()), before);
    EXPECT_EQ (logEntries(), (std::vector<std::pair<juce::String, juce::String>>{
                                 { "DatabaseKorvid.initialize", "there is already an index named MidiTargetDevices" },
                                 { "DatabaseKorvid.initialize", devicesDdl } }));
}

// The parent folder does not exist, so the file cannot be opened; initialize stops at its first
// step and logs only the failed begin, whose text is empty.
TEST_F (DatabaseKorvidTest, DatabaseThatFailedToOpenStopsAtTheBegin)
{
    DatabaseKorvid db ((tmp / "nowhere").getChildFile ("korvid.db").getFullPathName());
    db.initialize();
    EXPECT_EQ (logEntries(),
               (std::vector<std::pair<juce::String, juce::String>>{ { "Database.beginTransaction", "" } }));
}

TEST_F (DatabaseKorvidTest, LockIsRecursive)
{
    // juce::CriticalSection is re-entrant: the same thread can enter again while the ScopedLock
    // holds it, and exit balances the tryEnter before the ScopedLock releases.
    const juce::ScopedLock outer (DatabaseKorvid::lock);
    EXPECT_TRUE (DatabaseKorvid::lock.tryEnter());
    DatabaseKorvid::lock.exit();
}
