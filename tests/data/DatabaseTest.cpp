/*
 * Tests the Database base connection. Opening a file ensures a _health_check table whose row 1
 * holds a fixed 90-character code, refuses folders, pipes and links with a message naming what was
 * found, and never creates a missing folder. It also pins how DbCommand and DbSingleResult report
 * outcomes, and how the transaction flag follows SQLite instead of nesting. Further tests cover
 * what destruction and close do with an open transaction, how long a statement waits on another
 * connection's lock, and what checkIntegrity logs for each kind of failure. RawDb and
 * ProductProcess are second connections, the latter in another process.
 */
#include "data/Database.h"
#include "data/DbCommand.h"
#include "data/DbSingleResult.h"
#include "platform/SqliteFiles.h"
#include "tests/data/DataTestSupport.h"
#include "tests/data/ProductProcess.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace datatest;

namespace
{
// The expected content of _code in row 1; its 90 characters match the CHARACTER(90) declared for
// that column below.
const juce::String code ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 !?=;:#$%&()*+-/,.[]{}_~@<>|");

class DatabaseTest : public DataFixture
{
protected:
    juce::File dbFile() const { return AppPath::dbPath; }
};
} // namespace

TEST_F (DatabaseTest, NewFileGetsOnlyTheHealthTable)
{
    ASSERT_FALSE (dbFile().exists());
    {
        Database db (dbFile().getFullPathName());
        EXPECT_TRUE (db.isOpen());
        // isNewFile is true only because the file did not exist before this open; the reopens
        // below report false.
        EXPECT_TRUE (db.isNewFile());
        EXPECT_TRUE (db.isInitialized());
        EXPECT_FALSE (db.isInTransaction());
        EXPECT_EQ (db.getPath(), dbFile().getFullPathName());
        EXPECT_EQ (db.getHealthTable(), "_health_check");
        EXPECT_EQ (db.getHealthCode(), code);
        EXPECT_EQ (db.getHealthCode().length(), 90);
    }

    RawDb raw (dbFile());
    EXPECT_EQ (raw.tables(), juce::StringArray ("_health_check"));
    // The schema text is compared verbatim, column types and spacing included.
    EXPECT_EQ (raw.value ("select sql from sqlite_master where name='_health_check'"),
               "CREATE TABLE _health_check (_selector integer primary key, _code CHARACTER(90) not null)");
    const auto rows = raw.rows ("select _selector, _code from _health_check");
    ASSERT_EQ (rows.size(), 1u);
    EXPECT_EQ (rows[0][0], "1");
    EXPECT_EQ (rows[0][1], code);
    EXPECT_TRUE (logEntries().empty());
}

TEST_F (DatabaseTest, ExistingFileWithoutHealthTableGetsItInOneTransaction)
{
    {
        RawDb raw (dbFile());
        ASSERT_TRUE (raw.exec ("create table Other (x); insert into Other values ('kept');"));
    }
    // SQLite's header change counter rises once per committed write, so it is read before the open
    // that adds the table.
    const auto counterBefore = changeCounter (dbFile());

    {
        Database db (dbFile().getFullPathName());
        EXPECT_FALSE (db.isNewFile());
        EXPECT_TRUE (db.isInitialized());
    }

    EXPECT_EQ (changeCounter (dbFile()), counterBefore + 1) << "table and row in one write transaction";
    RawDb raw (dbFile());
    EXPECT_EQ (raw.value ("select _code from _health_check where _selector = 1"), code);
    // The file's own data stays in place.
    EXPECT_EQ (raw.value ("select x from Other"), "kept");
}

TEST_F (DatabaseTest, HealthStepAddsTableAndRowInOneCommit)
{
    Database db (dbFile().getFullPathName());
    // Dropping the table on the open connection lets initialize be run directly and counted.
    DbCommand drop ("drop table _health_check;", db);
    ASSERT_TRUE (drop.success);

    TransactionCount count (db.getHandle());
    EXPECT_TRUE (db.initialize());
    EXPECT_EQ (count.commits, 1);
    EXPECT_EQ (count.rollbacks, 0);
    EXPECT_FALSE (db.isInTransaction());

    RawDb raw (dbFile());
    EXPECT_EQ (raw.rows ("select _selector, _code from _health_check"),
               (std::vector<juce::StringArray>{ { "1", code } }));

    // A second count on the same handle shows that initialize on a complete file starts no
    // transaction at all.
    TransactionCount again (db.getHandle());
    EXPECT_TRUE (db.initialize());
    EXPECT_EQ (again.commits + again.rollbacks, 0) << "a file that has the table gets no transaction";
}

TEST_F (DatabaseTest, FileThatHasTheHealthTableIsUntouched)
{
    {
        Database first (dbFile().getFullPathName());
    }
    // The first open created the table; an identical file afterwards means the second open wrote
    // nothing.
    const auto before = bytesOf (dbFile());

    {
        Database db (dbFile().getFullPathName());
        EXPECT_FALSE (db.isNewFile());
        EXPECT_TRUE (db.isInitialized());
    }

    EXPECT_EQ (bytesOf (dbFile()), before);
}

TEST_F (DatabaseTest, FileThatCannotBeOpened)
{
    struct Case
    {
        const char* name;
        juce::File file;
    };

    (tmp / "folder.db").createDirectory();
    // A path under a missing folder and a path that is a folder; neither can be opened as a
    // database.
    const Case cases[] = { { "missing folder", (tmp / "nowhere").getChildFile ("korvid.db") },
                           { "a folder", tmp / "folder.db" } };

    for (const auto& c : cases)
    {
        // Each case starts with an empty log so the single entry from beginTransaction can be
        // compared exactly.
        logFile().deleteFile();
        Database db (c.file.getFullPathName());
        EXPECT_FALSE (db.isOpen()) << c.name;
        EXPECT_FALSE (db.isInitialized()) << c.name;
        EXPECT_FALSE (db.isNewFile()) << c.name;
        EXPECT_EQ (db.getHandle(), nullptr) << c.name;
        // Opening must not create the missing parent folder.
        EXPECT_FALSE ((tmp / "nowhere").exists()) << c.name;
        EXPECT_TRUE (logEntries().empty()) << "opening logs nothing: " << c.name;

        DbCommand command ("select 1;", db);
        EXPECT_FALSE (command.success);
        // A command on a closed database fails without a SQLite message, yet its statement is
        // still kept as the last failed one.
        EXPECT_TRUE (command.message.isEmpty());
        EXPECT_EQ (db.getLastErrorStatement(), "select 1;");

        // beginTransaction is where the failure is logged, with an empty text.
        EXPECT_FALSE (db.beginTransaction());
        EXPECT_EQ (logEntries(),
                   (std::vector<std::pair<juce::String, juce::String>>{ { "Database.beginTransaction", "" } }));
    }
}

TEST_F (DatabaseTest, SomethingOtherThanAFileIsRefusedAndNamedForWhatItIs)
{
    struct Case
    {
        const char* name;
        std::function<bool (const juce::File&)> make;
        const char* said;
    };

    const Case cases[] = {
        { "a folder", [] (const juce::File& f) { return f.createDirectory().wasOk(); }, " is a folder, not a file" },
        // SQLite would wait for a writer for ever: the installer must come back and say why.
        { "a pipe", [] (const juce::File& f) { return mkfifo (f.getFullPathName().toRawUTF8(), 0644) == 0; },
          " is a pipe, socket or device, not a file" },
        { "a link", [] (const juce::File& f) { return symlink ("elsewhere.db", f.getFullPathName().toRawUTF8()) == 0; },
          " is a link, not a file" },
    };

    for (const auto& c : cases)
    {
        const auto file = tmp / "korvid.db";

        // Each kind is tried with both access modes, so read-only opening must refuse it too.
        for (const auto access : { Database::Access::readWrite, Database::Access::readOnly })
        {
            // deleteRecursively(false) does not follow links, so between rounds the link itself is
            // removed, never its target.
            ASSERT_TRUE (file.deleteRecursively (false)) << c.name;
            ASSERT_TRUE (c.make (file)) << c.name;

            Database db (file.getFullPathName(), access);
            EXPECT_FALSE (db.isOpen()) << c.name;
            // checkIntegrity returns a juce::Result whose message names the file and its kind, and
            // it must equal what checkPlace says for the same path.
            const auto check = db.checkIntegrity();
            EXPECT_EQ (check.getErrorMessage(), "the product database " + file.getFullPathName() + c.said) << c.name;
            EXPECT_EQ (Database::checkPlace (file).getErrorMessage(), check.getErrorMessage()) << c.name;
            EXPECT_FALSE (check.getErrorMessage().contains ("integrity")) << "no damage to tell of: " << c.name;
        }

        // Every other database file (the backup's copy) is opened the same way: SQLite is never reached, and
        // nothing is made at the link's target.
        sqlite3* handle = nullptr;
        int rc = SQLITE_OK;
        // openFile takes raw SQLite flags and refuses before SQLite runs, so the handle stays
        // null.
        const auto opened =
            Database::openFile (file, file.getFullPathName(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, handle, rc);
        EXPECT_EQ (opened.getErrorMessage(), "the product database " + file.getFullPathName() + c.said) << c.name;
        EXPECT_EQ (handle, nullptr) << c.name;
        // The link points at elsewhere.db relative to its own folder; with SQLITE_OPEN_CREATE a
        // followed link would have made that file.
        EXPECT_FALSE ((tmp / "elsewhere.db").exists()) << c.name;
    }

    EXPECT_TRUE (Database::checkPlace (tmp / "none.db").wasOk()) << "no database yet is no fault";
}

TEST_F (DatabaseTest, APipePutInPlaceAfterTheLookIsRefusedByTheOpeningItself)
{
    // The look before opening can be raced; SQLite's own opening must not wait on a pipe either.
    const auto pipe = tmp / "raced.db";
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0644), 0);
    // Puts the refusal into SQLite's own opening, so it holds even when the earlier look misses
    // the pipe.
    SqliteFiles::refuseSpecialFiles();

    for (const auto flags : { SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, SQLITE_OPEN_READONLY })
    {
        sqlite3* handle = nullptr;
        const auto rc = sqlite3_open_v2 (pipe.getFullPathName().toRawUTF8(), &handle, flags, nullptr);
        auto* statement = static_cast<sqlite3_stmt*> (nullptr);
        // sqlite3_open_v2 may succeed before the file is read, so a prepare that reads
        // sqlite_master is what touches the pipe; a failure at either step passes.
        const auto read =
            rc == SQLITE_OK ? sqlite3_prepare_v2 (handle, "select 1 from sqlite_master;", -1, &statement, nullptr) : rc;
        // sqlite3_finalize and sqlite3_close accept null, so cleanup runs whichever step failed.
        sqlite3_finalize (statement);
        sqlite3_close (handle);
        EXPECT_NE (read, SQLITE_OK) << "flags " << flags;
    }
}

TEST_F (DatabaseTest, TableExistsOnlyForTables)
{
    Database db (dbFile().getFullPathName());
    // A table, an index and a view, of which only the table may count.
    DbCommand setup ("create table T (a); create index I on T (a); create view V as select a from T;", db);
    ASSERT_TRUE (setup.success);

    EXPECT_TRUE (db.tableExists ("T"));
    EXPECT_TRUE (db.tableExists ("_health_check"));
    EXPECT_FALSE (db.tableExists ("I"));
    EXPECT_FALSE (db.tableExists ("V"));
    EXPECT_FALSE (db.tableExists ("t")) << "names compare exactly";
    // Quotes in the name must not widen the query; a name spliced into SQL would match every row
    // here.
    EXPECT_FALSE (db.tableExists ("T' OR '1'='1"));
    EXPECT_FALSE (db.tableExists ("T'; drop table T; --"));
    EXPECT_TRUE (db.tableExists ("T")) << "a name is a value, never SQL";
}

TEST_F (DatabaseTest, CommandsReportOutcomes)
{
    Database db (dbFile().getFullPathName());

    DbCommand failing ("select * from Missing;", db);
    EXPECT_FALSE (failing.success);
    // The message is SQLite's own error text for the statement.
    EXPECT_EQ (failing.message, "no such table: Missing");
    EXPECT_EQ (db.getLastErrorStatement(), "select * from Missing;");
    EXPECT_TRUE (logEntries().empty()) << "a command alone logs nothing";

    DbCommand setup ("create table T (a); insert into T values ('first'); insert into T values (NULL);", db);
    ASSERT_TRUE (setup.success);
    EXPECT_TRUE (setup.message.isEmpty());

    struct Case
    {
        const char* sql;
        const char* result;
    };

    // DbSingleResult keeps the first column of the last row; NULL, no row and an empty first
    // column all give an empty result.
    const Case cases[] = {
        { "select 'a' union all select 'b';", "b" }, // the last row wins
        { "select a from T where a is null;", "" },  { "select a from T where 0;", "" },
        { "select '', 'second column';", "" },       { "select a, 'x' from T where a = 'first';", "first" },
    };

    for (const auto& c : cases)
    {
        DbSingleResult query (c.sql, db);
        EXPECT_TRUE (query.success) << c.sql;
        EXPECT_EQ (query.result, c.result) << c.sql;
    }

    // The first row arrives before the compound select fails, and the failure clears it, so no
    // partial result is kept.
    DbSingleResult failedQuery ("select 'partial' union all select * from Missing;", db);
    EXPECT_FALSE (failedQuery.success);
    EXPECT_TRUE (failedQuery.result.isEmpty());
}

TEST_F (DatabaseTest, TransactionsDoNotNest)
{
    Database db (dbFile().getFullPathName());
    // The table is created before any transactions are counted.
    DbCommand setup ("create table T (a);", db);

    {
        TransactionCount count (db.getHandle());
        EXPECT_TRUE (db.beginTransaction());
        // A second begin is not nested; it joins the one already open, so a single commit ends
        // both.
        EXPECT_TRUE (db.beginTransaction());
        EXPECT_TRUE (db.isInTransaction());
        DbCommand insert ("insert into T values (1);", db);
        EXPECT_EQ (sqlite3_get_autocommit (db.getHandle()), 0) << "the second begin joined the first";
        EXPECT_TRUE (db.commitTransaction());
        EXPECT_FALSE (db.isInTransaction());
        EXPECT_NE (sqlite3_get_autocommit (db.getHandle()), 0);
        EXPECT_EQ (count.commits, 1);
    }

    {
        TransactionCount count (db.getHandle());
        // With no transaction open, commit reports success and rollback is silent, and neither
        // runs SQL.
        EXPECT_TRUE (db.commitTransaction());
        db.rollbackTransaction();
        EXPECT_EQ (count.commits + count.rollbacks, 0) << "nothing to end, nothing run";
    }

    EXPECT_TRUE (db.beginTransaction());
    DbCommand insert ("insert into T values (2);", db);
    db.rollbackTransaction();
    EXPECT_FALSE (db.isInTransaction());
    // Only the committed 1 remains; the rolled-back 2 is gone.
    EXPECT_EQ (DbSingleResult ("select group_concat(a) from T;", db).result, "1");
    EXPECT_TRUE (logEntries().empty());
}

TEST_F (DatabaseTest, TransactionFlagFollowsSqlite)
{
    Database db (dbFile().getFullPathName());
    ASSERT_TRUE (db.beginTransaction());

    // SQLite ends a transaction by itself after some failures; simulated here by ending it behind the flag.
    DbCommand behindTheBack ("rollback;", db);
    ASSERT_TRUE (behindTheBack.success);

    // Commit fails because SQLite has no transaction left; it logs SQLite's message and clears the
    // flag to match.
    EXPECT_FALSE (db.commitTransaction());
    EXPECT_FALSE (db.isInTransaction()) << "no transaction is left to claim";
    EXPECT_EQ (logEntries(), (std::vector<std::pair<juce::String, juce::String>>{
                                 { "Database.commitTransaction", "cannot commit - no transaction is active" } }));

    EXPECT_TRUE (db.beginTransaction());
    EXPECT_EQ (sqlite3_get_autocommit (db.getHandle()), 0) << "a real begin, not a join";
    db.rollbackTransaction();
}

TEST_F (DatabaseTest, FailedCommitKeepsTheFlagWhileTheTransactionLasts)
{
    Database db (dbFile().getFullPathName());
    // A deferred foreign key is checked only at commit, so the orphan insert succeeds and the
    // commit is what fails.
    DbCommand setup ("create table P (id integer primary key); "
                     "create table C (p integer references P (id) deferrable initially deferred);",
                     db);
    DbCommand keys ("pragma foreign_keys = on;", db);
    ASSERT_TRUE (db.beginTransaction());
    DbCommand orphan ("insert into C values (7);", db);
    ASSERT_TRUE (orphan.success);

    // SQLite keeps the transaction open after a failed deferred-key commit, so the flag stays set
    // and rollback is still possible.
    EXPECT_FALSE (db.commitTransaction());
    EXPECT_TRUE (db.isInTransaction());
    // The one entry comes from the failed commit.
    EXPECT_EQ (logEntries().size(), 1u);

    db.rollbackTransaction();
    EXPECT_FALSE (db.isInTransaction());
    EXPECT_EQ (DbSingleResult ("select count(*) from C;", db).result, "0");
}

TEST_F (DatabaseTest, OpenTransactionIsRolledBackAtDestruction)
{
    {
        Database db (dbFile().getFullPathName());
        DbCommand setup ("create table T (a);", db);
        // The database goes out of scope below with this insert still uncommitted.
        ASSERT_TRUE (db.beginTransaction());
        DbCommand insert ("insert into T values ('uncommitted');", db);
        ASSERT_TRUE (insert.success);
    }

    RawDb raw (dbFile());
    // Destruction rolled the insert back, and no rollback journal is left beside the file.
    EXPECT_EQ (raw.value ("select count(*) from T"), "0");
    EXPECT_FALSE (juce::File (dbFile().getFullPathName() + "-journal").exists());
}

TEST_F (DatabaseTest, CloseAndReopen)
{
    Database db (dbFile().getFullPathName());
    db.close();
    EXPECT_FALSE (db.isOpen());
    EXPECT_EQ (db.getHandle(), nullptr);
    EXPECT_FALSE (DbCommand ("select 1;", db).success);

    // After close every command fails until open, and a second open on an open database keeps it
    // open.
    db.open();
    EXPECT_TRUE (db.isOpen());
    db.open();
    EXPECT_TRUE (db.isOpen());
    EXPECT_TRUE (DbCommand ("select 1;", db).success);
}

TEST_F (DatabaseTest, StatementWaitsForAShortLock)
{
    Database db (dbFile().getFullPathName());
    DbCommand setup ("create table T (a);", db);

    // A second connection takes an exclusive lock that blocks the insert below.
    RawDb other (dbFile());
    ASSERT_TRUE (other.exec ("begin exclusive;"));

    // The other connection lets go while our statement waits; without a busy timeout it would fail at once.
    std::thread releaser (
        [&other]
        {
            // The test relies on the busy timeout being longer than these 300 ms, so the insert
            // waits and then succeeds.
            std::this_thread::sleep_for (std::chrono::milliseconds (300));
            other.exec ("commit;");
        });

    DbCommand insert ("insert into T values (1);", db);
    releaser.join();
    EXPECT_TRUE (insert.success) << insert.message;
}

TEST_F (DatabaseTest, StatementGivesUpOnALockThatStays)
{
    Database db (dbFile().getFullPathName());
    DbCommand setup ("create table T (a);", db);

    RawDb other (dbFile());
    ASSERT_TRUE (other.exec ("begin exclusive;"));

    // The lock is held throughout, so the insert fails once its busy timeout runs out, with
    // SQLite's locked message.
    DbCommand insert ("insert into T values (1);", db);
    EXPECT_FALSE (insert.success);
    EXPECT_EQ (insert.message, "database is locked");
    other.exec ("rollback;");
}

TEST_F (DatabaseTest, CheckIntegrityOfASoundFile)
{
    Database db (dbFile().getFullPathName());
    EXPECT_TRUE (db.checkIntegrity());
    EXPECT_TRUE (logEntries().empty());
}

TEST_F (DatabaseTest, CheckIntegrityFailures)
{
    struct Case
    {
        const char* name;
        const char* damage;
        std::vector<std::pair<juce::String, juce::String>> entries;
    };

    // Each case damages a fresh file in its own way. The log shows an empty-text entry followed by
    // the statement that found the fault, or one message when the table is gone.
    const std::vector<Case> cases{
        { "wrong code",
          "update _health_check set _code = 'abc' where _selector = 1;",
          { { "Database.checkIntegrity", "" },
            { "Database.checkIntegrity", "select _code from _health_check where _selector = 1;" } } },
        { "no row",
          "delete from _health_check;",
          { { "Database.checkIntegrity", "" },
            { "Database.checkIntegrity", "select _code from _health_check where _selector = 1;" } } },
        { "missing table",
          "drop table _health_check;",
          { { "Database.checkIntegrity", "Table _health_check doesn't exists!" } } },
        { "index out of step",
          "create table t (a, b); create index i on t (a); insert into t values (1, 2), (3, 4);"
          "pragma writable_schema = on; update sqlite_master set sql = 'CREATE INDEX i ON t (b)' where name = 'i';",
          { { "Database.checkIntegrity", "" }, { "Database.checkIntegrity", "pragma integrity_check;" } } },
    };

    for (const auto& c : cases)
    {
        // Each case starts with a fresh file and an empty log.
        dbFile().deleteFile();
        logFile().deleteFile();
        {
            Database setup (dbFile().getFullPathName());
            DbCommand damage (c.damage, setup);
            ASSERT_TRUE (damage.success) << c.name << ": " << damage.message;
        }

        Database db (dbFile().getFullPathName());
        // Opening recreates a missing health table, so for this case it is dropped again on the
        // connection being checked.
        if (juce::String (c.name) == "missing table")
            DbCommand ("drop table _health_check;", db);

        EXPECT_FALSE (db.checkIntegrity()) << c.name;
        EXPECT_EQ (logEntries(), c.entries) << c.name;
    }
}

TEST_F (DatabaseTest, CheckIntegrityUnderTheProductsLockNamesTheLock)
{
    Database db (dbFile().getFullPathName());
    ASSERT_TRUE (db.isInitialized());
    // Closed before the other process locks the file, then reopened under that lock.
    db.close();

    ProductProcess product;
    product.open (dbFile(), "delete");
    // An exclusive lock held by another process blocks every read of the file.
    product.sql ("begin exclusive");

    db.open();
    EXPECT_FALSE (db.checkIntegrity());

    const auto entries = logEntries();
    ASSERT_FALSE (entries.empty());
    EXPECT_EQ (entries.front(),
               std::make_pair (juce::String ("Database.checkIntegrity"), juce::String ("database is locked")));

    for (const auto& [context, text] : entries)
        EXPECT_FALSE (text.contains ("doesn't exists")) << "the table is there; only the lock keeps it from view";

    product.sql ("rollback");
    logFile().deleteFile();
    EXPECT_TRUE (db.checkIntegrity()) << "with the lock gone the same file passes";
    EXPECT_TRUE (logEntries().empty());
}
