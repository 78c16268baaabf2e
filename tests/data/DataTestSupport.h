#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "core/AppPath.h"
#include "core/AppVar.h"
#include "data/Log.h"
#include "tests/support/ScopedProcessState.h"
#include "tests/support/TempFolder.h"

#include <functional>
#include <string>
#include <vector>

// The Windows build runs these fixtures without the POSIX child below.
#if ! JUCE_WINDOWS
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace juce
{
// Readable failure messages for string lists.
inline void PrintTo (const StringArray& array, std::ostream* out)
{
    *out << "[" << array.joinIntoString ("] [") << "]";
}
} // namespace juce

namespace datatest
{
/** A test's own SQLite connection, to prepare files and to read back what the data store wrote. */
class RawDb final
{
public:
    explicit RawDb (const juce::File& file) { sqlite3_open (file.getFullPathName().toRawUTF8(), &db); }
    ~RawDb() { sqlite3_close (db); }

    bool exec (const juce::String& sql)
    {
        char* error = nullptr;
        const auto rc = sqlite3_exec (db, sql.toRawUTF8(), nullptr, nullptr, &error);
        lastError = error != nullptr ? juce::String::fromUTF8 (error) : juce::String();
        sqlite3_free (error);
        return rc == SQLITE_OK;
    }

    /** Every row, every column as text; NULL reads as "<NULL>". */
    std::vector<juce::StringArray> rows (const juce::String& sql)
    {
        std::vector<juce::StringArray> result;
        sqlite3_stmt* stmt = nullptr;

        if (sqlite3_prepare_v2 (db, sql.toRawUTF8(), -1, &stmt, nullptr) != SQLITE_OK)
        {
            ADD_FAILURE() << "cannot prepare " << sql << ": " << sqlite3_errmsg (db);
            return result;
        }

        while (sqlite3_step (stmt) == SQLITE_ROW)
        {
            juce::StringArray row;

            for (int i = 0; i < sqlite3_column_count (stmt); ++i)
            {
                const auto* text = reinterpret_cast<const char*> (sqlite3_column_text (stmt, i));
                row.add (text != nullptr ? juce::String::fromUTF8 (text) : juce::String ("<NULL>"));
            }

            result.push_back (row);
        }

        sqlite3_finalize (stmt);
        return result;
    }

    juce::String value (const juce::String& sql)
    {
        const auto all = rows (sql);
        return all.empty() ? juce::String ("<no row>") : all.front()[0];
    }

    juce::StringArray tables()
    {
        juce::StringArray names;

        for (const auto& row : rows ("select name from sqlite_master where type='table' order by name"))
            names.add (row[0]);

        return names;
    }

    sqlite3* db = nullptr;
    juce::String lastError;
};

/** Counts the commits and rollbacks that end transactions on a connection. */
class TransactionCount final
{
public:
    explicit TransactionCount (sqlite3* db)
        : connection (db)
    {
        sqlite3_commit_hook (connection, &TransactionCount::onCommit, this);
        sqlite3_rollback_hook (connection, &TransactionCount::onRollback, this);
    }

    ~TransactionCount()
    {
        sqlite3_commit_hook (connection, nullptr, nullptr);
        sqlite3_rollback_hook (connection, nullptr, nullptr);
    }

    int commits = 0;
    int rollbacks = 0;

private:
    static int onCommit (void* self)
    {
        ++static_cast<TransactionCount*> (self)->commits;
        return 0;
    }

    static void onRollback (void* self) { ++static_cast<TransactionCount*> (self)->rollbacks; }

    sqlite3* connection;
};

/** What an SQLite file holds, schema and rows, read without creating or changing any file (a backup of a WAL
    database is itself a WAL file, which an ordinary reader would give -wal and -shm files). SQLite rewrites a
    few header fields in a backup, so backups are compared by this, never byte for byte. With withoutInstallKeys,
    the two Settings rows the installer writes are left out, and so are the tables in skipTables. With live, the
    file is read as the product's own connections see it (the -wal file of an open WAL database included). */
inline juce::StringArray contentOf (const juce::File& file, bool withoutInstallKeys = false, bool live = false,
                                    const juce::StringArray& skipTables = {})
{
    juce::StringArray lines;
    sqlite3* db = nullptr;
    const auto uri = "file:" + file.getFullPathName().replace ("%", "%25").replace ("?", "%3f")
                     + (live ? "?mode=ro" : "?immutable=1");

    if (sqlite3_open_v2 (uri.toRawUTF8(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK)
    {
        sqlite3_close (db);
        lines.add ("<cannot open>");
        return lines;
    }

    // A live read waits for the product's commits like any reader.
    sqlite3_busy_timeout (db, 10000);

    const auto query = [db] (const juce::String& sql)
    {
        std::vector<juce::StringArray> rows;
        sqlite3_stmt* stmt = nullptr;

        if (sqlite3_prepare_v2 (db, sql.toRawUTF8(), -1, &stmt, nullptr) != SQLITE_OK)
        {
            rows.push_back (juce::StringArray ("<error: " + juce::String (sqlite3_errmsg (db)) + ">"));
            return rows;
        }

        int rc;

        while ((rc = sqlite3_step (stmt)) == SQLITE_ROW)
        {
            juce::StringArray row;

            for (int i = 0; i < sqlite3_column_count (stmt); ++i)
            {
                const auto* text = reinterpret_cast<const char*> (sqlite3_column_text (stmt, i));
                row.add (text != nullptr ? juce::String::fromUTF8 (text) : juce::String ("<NULL>"));
            }

            rows.push_back (row);
        }

        if (rc != SQLITE_DONE)
            rows.push_back (juce::StringArray ("<error: " + juce::String (sqlite3_errmsg (db)) + ">"));

        sqlite3_finalize (stmt);
        return rows;
    };

    for (const auto& schema : query ("select type, name, sql from sqlite_master order by type, name"))
    {
        lines.add (schema.joinIntoString (" | "));

        if (schema[0] != "table" || skipTables.contains (schema[1]))
            continue;

        auto rowsQuery = "select * from \"" + schema[1] + "\"";

        if (withoutInstallKeys && schema[1] == "Settings")
            rowsQuery << " where Name not in ('install_path_plugin', 'install_path_max')";

        for (const auto& row : query (rowsQuery + " order by rowid"))
            lines.add ("  " + row.joinIntoString (" | "));
    }

    sqlite3_close (db);
    return lines;
}

/** The first column of the first row of a query on a file, read without creating or changing any file (or,
    with live, as the product's connections see it). */
inline juce::String valueOf (const juce::File& file, const juce::String& sql, bool live = false)
{
    sqlite3* db = nullptr;
    const auto uri = "file:" + file.getFullPathName() + (live ? "?mode=ro" : "?immutable=1");
    juce::String result ("<cannot open>");

    if (sqlite3_open_v2 (uri.toRawUTF8(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK)
    {
        sqlite3_busy_timeout (db, 10000);
        sqlite3_stmt* stmt = nullptr;
        result = "<no row>";

        if (sqlite3_prepare_v2 (db, sql.toRawUTF8(), -1, &stmt, nullptr) != SQLITE_OK)
            result = "<error: " + juce::String (sqlite3_errmsg (db)) + ">";
        else if (sqlite3_step (stmt) == SQLITE_ROW)
            result = juce::String::fromUTF8 (reinterpret_cast<const char*> (sqlite3_column_text (stmt, 0)));

        sqlite3_finalize (stmt);
    }

    sqlite3_close (db);
    return result;
}

/** The result of "pragma integrity_check" on a file, read without creating or changing any file. */
inline juce::String integrityOf (const juce::File& file) { return valueOf (file, "pragma integrity_check"); }

/** One parsed log line. */
struct LogLine
{
    juce::String time, version, type, text, context;
};

inline juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

/** The file change counter of an SQLite file: one more per committed write transaction. */
inline juce::uint32 changeCounter (const juce::File& file)
{
    const auto block = bytesOf (file);

    if (block.getSize() < 28)
        return 0;

    const auto* b = static_cast<const juce::uint8*> (block.getData());
    return (juce::uint32 (b[24]) << 24) | (juce::uint32 (b[25]) << 16) | (juce::uint32 (b[26]) << 8) | b[27];
}

/** Every file in a folder, hidden ones included, by name. */
inline juce::StringArray filesIn (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (f.getFileName());

    names.sort (false);
    return names;
}

#if ! JUCE_WINDOWS
/** Runs body in a forked child, as the unprivileged user nobody when this process is root, and returns
        the child's exit code (or -1 when it did not exit normally). */
inline int runInChild (const std::function<int()>& body, bool unprivileged, rlim_t fileSizeLimit = RLIM_INFINITY)
{
    const auto pid = fork();

    if (pid == 0)
    {
        if (fileSizeLimit != RLIM_INFINITY)
        {
            // A write past the limit must fail with EFBIG, not kill the child.
            signal (SIGXFSZ, SIG_IGN);
            const rlimit limit{ fileSizeLimit, fileSizeLimit };

            if (setrlimit (RLIMIT_FSIZE, &limit) != 0)
                _exit (90);
        }

        if (unprivileged && geteuid() == 0)
        {
            if (setgroups (0, nullptr) != 0 || setresgid (65534, 65534, 65534) != 0
                || setresuid (65534, 65534, 65534) != 0)
                _exit (91);
        }

        _exit (body());
    }

    int status = 0;

    if (pid < 0 || waitpid (pid, &status, 0) != pid || ! WIFEXITED (status))
        return -1;

    return WEXITSTATUS (status);
}
#endif

/** Points the data root at a fresh temporary folder with its sub-folders, and the log there too;
        puts every process-wide value back afterwards. */
class DataFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        state.identity (AppVar::companyName, AppVar::productName, {}, {});
        state.dataRoot (tmp.get());
        AppPath::logPath.createDirectory();
        AppPath::backupPath.createDirectory();
    }

    juce::File logFile() const { return AppPath::logPath.getChildFile ("korvid.log"); }

    /** The log's lines, split at CR LF; a bare LF anywhere fails the test. */
    std::vector<LogLine> logLines() const
    {
        std::vector<LogLine> lines;

        if (! logFile().existsAsFile())
            return lines;

        const auto text = logFile().loadFileAsString();

        if (text.isEmpty())
            return lines;

        EXPECT_TRUE (text.endsWith ("\r\n")) << text;
        EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "every line ends in CR LF";

        for (int start = 0; start < text.length();)
        {
            auto end = text.indexOf (start, "\r\n");

            if (end < 0)
                end = text.length();

            const auto line = text.substring (start, end);
            start = end + 2;
            LogLine parsed;
            parsed.time = line.upToFirstOccurrenceOf ("|", false, false);
            auto rest = line.fromFirstOccurrenceOf ("|", false, false);
            parsed.version = rest.upToFirstOccurrenceOf ("|", false, false);
            rest = rest.fromFirstOccurrenceOf ("|", false, false);
            parsed.type = rest.upToFirstOccurrenceOf ("|", false, false);
            rest = rest.fromFirstOccurrenceOf ("|", false, false);
            EXPECT_TRUE (rest.endsWith (")")) << line;
            parsed.text = rest.upToLastOccurrenceOf (" (", false, false);
            parsed.context = rest.fromLastOccurrenceOf (" (", false, false).dropLastCharacters (1);
            lines.push_back (parsed);
        }

        return lines;
    }

    /** The log as (context, text) pairs, the form most tests compare. */
    std::vector<std::pair<juce::String, juce::String>> logEntries() const
    {
        std::vector<std::pair<juce::String, juce::String>> entries;

        for (const auto& line : logLines())
            entries.emplace_back (line.context, line.text);

        return entries;
    }

    TempFolder tmp;
    ScopedProcessState state;
};
/** Works in the data root that the installer itself uses (below the test process's own HOME), because the
    database step finds its folders there; removes it again afterwards. */
class StepFixture : public DataFixture
{
protected:
    void SetUp() override
    {
        DataFixture::SetUp();
        state.identity();
        root = AppPath::getUserDataDirectory();
        root.deleteRecursively();
        state.dataRoot (root);
    }

    void TearDown() override
    {
        root.deleteRecursively();
        DataFixture::TearDown();
    }

    juce::File dbFile() const { return root.getChildFile ("data/korvid.db"); }
    juce::File backupFolder() const { return root.getChildFile ("data/backup"); }
    juce::File valueFile() const { return root.getChildFile ("data/last_backup_no.val"); }

    /** The product's folders and database with the product's own tables and rows; the product's notes come
        with a tally that each of its commits keeps equal to the number of notes. */
    void makeProductDatabase()
    {
        for (const auto* folder : { "log", "asset", "theme", "help", "download", "data/backup" })
            root.getChildFile (folder).createDirectory();

        RawDb raw (dbFile());
        ASSERT_TRUE (raw.exec (
            "create table _health_check (_selector integer primary key, _code CHARACTER(90) not null);"
            "insert into _health_check values (1, 'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 "
            "!?=;:#$%&()*+-/,.[]{}_~@<>|');"
            "create table Settings (Name varchar(50) primary key, Value text null);"
            "insert into Settings values ('current_theme', 'Dark'), ('max_backups', '10'),"
            " ('install_path_max', '/earlier/max'), ('install_path_plugin', '/earlier/vst3');"
            "create table MidiTargetDevices (DeviceId int primary key, DeviceName varchar(50) not null,"
            " DeviceType int not null, ParameterType int not null);"
            "create table MidiTargetParameters (DeviceId int , ParameterId int not null, ParameterName varchar(50)"
            " null, ParameterType int not null, primary key (DeviceId, ParameterId));"
            "insert into MidiTargetDevices values (1, 'Pad', 2, 3);"
            "create table Notes (Text text); create table Tally (Count int); insert into Tally values (0);"))
            << raw.lastError;
    }

    /** The backup files and anything else in the backup folder, hidden files included. */
    juce::StringArray backupFolderFiles() const { return filesIn (backupFolder()); }

    juce::File root;
};
} // namespace datatest
