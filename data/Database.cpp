#include "data/Database.h"

#include "data/DbCommand.h"
#include "data/DbSingleResult.h"
#include "data/Log.h"

#include "platform/FileSystem.h"
#include "platform/SqliteFiles.h"

#include <sqlite3.h>

namespace
{
/** True if the file's header marks it as a WAL database (read and write versions 2). */
bool isWalFile (const juce::File& file)
{
    juce::FileInputStream in (file);
    char header[20] = {};

    return in.openedOk() && in.read (header, sizeof (header)) == (int) sizeof (header) && header[18] == 2
           && header[19] == 2;
}

/** What stands at a name, in words for a message. */
juce::String describe (const FileInfo& info)
{
    switch (info.type)
    {
        case FileInfo::Type::folder:
            return "a folder";
        case FileInfo::Type::link:
            return "a link";
        case FileInfo::Type::file:
            return "a file";
        case FileInfo::Type::other:
            break;
    }

    return "a pipe, socket or device";
}

/** The URI of a file for sqlite3_open_v2 with SQLITE_OPEN_URI; only these three characters need escaping. */
juce::String fileUri (const juce::String& path)
{
    return "file:" + SqliteFiles::uriPathOf (path).replace ("%", "%25").replace ("?", "%3f").replace ("#", "%23");
}
} // namespace

Database::Database (const juce::String& databasePath, Access accessMode)
    : path (databasePath)
    , healthTable ("_health_check")
    , healthCode ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 !?=;:#$%&()*+-/,.[]{}_~@<>|")
    , access (accessMode)
{
    const bool fileExisted = juce::File (path).existsAsFile();

    open();

    if (opened && access == Access::readWrite)
    {
        newFile = ! fileExisted;
        opening = initialize();
        initialized = opening.wasOk();
    }
}

Database::~Database()
{
    close();

    // Only a statement left unfinalized makes sqlite3_close refuse; let SQLite finish the close later.
    if (handle != nullptr)
        sqlite3_close_v2 (handle);
}

juce::Result Database::checkPlace (const juce::File& file)
{
    if (FileInfo info; FileSystem::lookAt (file, info) && ! info.isFile())
        return juce::Result::fail ("the product database " + file.getFullPathName() + " is " + describe (info)
                                   + ", not a file");

    return juce::Result::ok();
}

juce::Result Database::openFile (const juce::File& file, const juce::String& name, int flags, sqlite3*& handle, int& rc)
{
    handle = nullptr;
    rc = SQLITE_CANTOPEN;

    // Only a plain file (or none yet) can be the product's database. SQLite would wait for ever on a pipe in its
    // place, call a folder or a device a damaged database, and only its Unix layer refuses a link
    // (SQLITE_OPEN_NOFOLLOW does nothing on Windows): each of them is refused here, with what it is, before SQLite
    // opens anything.
    if (const auto place = checkPlace (file); place.failed())
        return place;

    // A pipe put in its place after that look is still refused when SQLite opens it.
    SqliteFiles::refuseSpecialFiles();

    // A link where the product's database belongs could lead the installer to any file it may write.
    rc = sqlite3_open_v2 (name.toRawUTF8(), &handle, flags | SQLITE_OPEN_NOFOLLOW, nullptr);
    return juce::Result::ok();
}

void Database::open()
{
    if (opened)
    {
        close();

        if (opened)
            return;
    }

    const juce::File file (path);
    sqlite3* newHandle = nullptr;
    int rc = SQLITE_CANTOPEN;
    juce::Result place = juce::Result::ok();

    if (access == Access::readWrite)
    {
        place = openFile (file, path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, newHandle, rc);
    }
    // The place is looked at before the file's header is read too: a pipe there would hold the read up for ever.
    else if (place = checkPlace (file); place.wasOk() && file.existsAsFile())
    {
        // A reader of a WAL file creates its -wal and -shm files when the product has none open, and leaves
        // them behind. Without a -wal file every commit is in the main file, which can then be read as it is.
        auto uri = fileUri (path) + "?mode=ro";

        if (isWalFile (file) && ! juce::File (path + "-wal").exists())
            uri << "&immutable=1";

        place = openFile (file, uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, newHandle, rc);
    }

    if (place.failed())
    {
        opening = place;
        return;
    }

    if (rc != SQLITE_OK)
    {
        // The cause, in SQLite's words and the system's: whatever reports the failure later names it.
        if (access == Access::readWrite || rc != SQLITE_CANTOPEN)
        {
            auto cause = juce::String (newHandle != nullptr ? sqlite3_errmsg (newHandle) : sqlite3_errstr (rc));

            if (const auto system =
                    SqliteFiles::systemErrorText (newHandle != nullptr ? sqlite3_system_errno (newHandle) : 0);
                system.isNotEmpty())
                cause << ": " << system;

            opening = juce::Result::fail ("the product database " + path + " could not be opened (" + cause + ")");
        }

        // SQLite hands out a handle even when opening fails; it must be released.
        sqlite3_close (newHandle);
        return;
    }

    handle = newHandle;
    opened = true;
    // A reader only looks up a convenience (the folder an earlier installation chose) while the window opens;
    // it must not hold the window back for long when the product is writing.
    sqlite3_busy_timeout (handle, access == Access::readWrite ? busyTimeoutMilliseconds : readBusyTimeoutMilliseconds);

    // In rollback-journal mode a commit is the removal of the journal, and only EXTRA flushes that removal
    // into the folder: under FULL a power cut after the finish page can still roll the commit back. This is
    // a setting of this connection only; the file's journal mode stays the product's.
    if (access == Access::readWrite)
        sqlite3_exec (handle, "pragma synchronous = extra;", nullptr, nullptr, nullptr);
}

void Database::close()
{
    if (! opened || handle == nullptr)
        return;

    if (sqlite3_close (handle) == SQLITE_OK)
    {
        handle = nullptr;
        opened = false;
        inTransaction = false;
    }
}

bool Database::tableExists (const juce::String& name) { return countTables (name, nullptr) > 0; }

int Database::countTables (const juce::String& name, juce::String* failure)
{
    DbSingleResult query ("SELECT COUNT(name) FROM sqlite_master WHERE type='table' AND name=?;", *this, { name });

    if (! query.success)
    {
        if (failure != nullptr)
            *failure = query.message;

        return -1;
    }

    return query.result.getIntValue();
}

juce::Result Database::beginTransaction()
{
    if (inTransaction)
        return juce::Result::ok();

    // Immediate: the write lock is taken now, under the busy timeout. A deferred transaction that first reads
    // and then writes fails at once when the product committed in between (its snapshot is then stale).
    DbCommand command ("begin immediate transaction;", *this);

    if (! command.success)
    {
        Log::write (command.message, "Database.beginTransaction", LogEntryTyp::Error, {});
        return command.getResult();
    }

    inTransaction = true;
    return juce::Result::ok();
}

juce::Result Database::commitTransaction()
{
    if (! inTransaction)
        return juce::Result::ok();

    DbCommand command ("commit transaction;", *this);

    if (! command.success)
    {
        Log::write (command.message, "Database.commitTransaction", LogEntryTyp::Error, {});
        afterFailedTransactionEnd();
        return command.getResult();
    }

    inTransaction = false;
    return juce::Result::ok();
}

void Database::rollbackTransaction()
{
    if (! inTransaction)
        return;

    DbCommand command ("rollback transaction;", *this);

    if (! command.success)
    {
        Log::write (command.message, "Database.rollbackTransaction", LogEntryTyp::Error, {});
        afterFailedTransactionEnd();
        return;
    }

    inTransaction = false;
}

void Database::afterFailedTransactionEnd()
{
    // Some failures (a full disk, an I/O error) make SQLite roll the transaction back by itself. The flag
    // must not claim a transaction that is gone, or the next begin would join nothing.
    if (handle != nullptr && sqlite3_get_autocommit (handle) != 0)
        inTransaction = false;
}

juce::Result Database::initialize()
{
    // A database that did not open says why, never that it is damaged: a user told so may restore a backup over
    // good data.
    if (! opened)
    {
        const auto cause = opening.failed() ? opening : juce::Result::fail ("the product database is not open");
        Log::write (cause.getErrorMessage(), "Database.initialize", LogEntryTyp::Error, {});
        return cause;
    }

    juce::String failure;
    const auto healthTables = countTables (healthTable, &failure);

    if (healthTables > 0)
        return juce::Result::ok();

    // A lock that outlasted the busy timeout for the look-up outlasts it for the begin too: waiting for it
    // a second time would only hold the installer up longer.
    if (healthTables < 0 && handle != nullptr && sqlite3_errcode (handle) == SQLITE_BUSY)
    {
        Log::write (failure, "Database.initialize", LogEntryTyp::Error, { lastErrorStatement });
        return juce::Result::fail (failure);
    }

    if (const auto begun = beginTransaction(); begun.failed())
        return begun;

    const std::pair<juce::String, juce::StringArray> statements[] = {
        { "create table if not exists " + healthTable + " (_selector integer primary key, _code CHARACTER("
              + juce::String (healthCode.length()) + ") not null);",
          {} },
        { "INSERT INTO " + healthTable + " (_selector, _code) VALUES (1, ?);", { healthCode } },
    };

    for (const auto& [sql, values] : statements)
    {
        DbCommand command (sql.toRawUTF8(), *this, values);

        if (! command.success)
        {
            Log::write (command.message, "Database.initialize", LogEntryTyp::Error, { sql });
            rollbackTransaction();
            return command.getResult();
        }
    }

    return commitTransaction();
}

juce::Result Database::checkIntegrity()
{
    const auto context = "Database.checkIntegrity";
    // Foreign or damaged content has no words of SQLite's.
    const auto unsound = [] (const juce::String& words) {
        return juce::Result::fail (words.isNotEmpty() ? words
                                                      : juce::String ("the database failed its integrity check"));
    };

    // A database that did not open says why, never that it is damaged: a user told so may restore a backup over
    // good data.
    if (! opened)
    {
        const auto cause = opening.failed() ? opening : juce::Result::fail ("the product database is not open");
        Log::write (cause.getErrorMessage(), context, LogEntryTyp::Error, {});
        return cause;
    }

    if (! opened)
    {
        const auto cause = opening.failed() ? opening : juce::Result::fail ("the product database is not open");
        Log::write (cause.getErrorMessage(), context, LogEntryTyp::Error, {});
        return cause;
    }

    juce::String failure;
    const auto healthTables = countTables (healthTable, &failure);

    // A look-up that failed (the product holding a lock, most often) says nothing about the table.
    if (healthTables < 0)
    {
        Log::write (failure, context, LogEntryTyp::Error, { getLastErrorStatement() });
        return unsound (failure);
    }

    if (healthTables == 0)
    {
        Log::write ("Table " + healthTable + " doesn't exists!", context, LogEntryTyp::Error, {});
        // Missing because making it at opening failed (a full disk, say): that failure is the cause.
        return opening.failed() ? opening : unsound ({});
    }

    const auto codeQuery = "select _code from " + healthTable + " where _selector = 1;";
    DbSingleResult code (codeQuery.toRawUTF8(), *this);

    if (code.result != healthCode)
    {
        Log::write (code.message, context, LogEntryTyp::Error, { codeQuery });
        return unsound (code.message);
    }

    const juce::String integrityQuery ("pragma integrity_check;");
    DbSingleResult integrity (integrityQuery.toRawUTF8(), *this);

    if (integrity.result != "ok")
    {
        Log::write (integrity.message, context, LogEntryTyp::Error, { integrityQuery });
        return unsound (integrity.message);
    }

    return juce::Result::ok();
}
