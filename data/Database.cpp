#include "data/Database.h"

#include "data/DbCommand.h"
#include "data/DbSingleResult.h"
#include "data/Log.h"

#include <sqlite3.h>

namespace
{
// The product may hold the file for a moment; wait that long for its lock before giving up.
constexpr int busyTimeoutMilliseconds = 3000;
} // namespace

Database::Database (const juce::String& databasePath)
    : path (databasePath)
    , healthTable ("_health_check")
    , healthCode ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 !?=;:#$%&()*+-/,.[]{}_~@<>|")
{
    const bool fileExisted = juce::File (path).existsAsFile();

    open();

    if (isOpen)
    {
        isNewFile = ! fileExisted;
        isInitialized = initialize();
    }

    isConstructed = true;
}

Database::~Database()
{
    close();

    // Only a statement left unfinalized makes sqlite3_close refuse; let SQLite finish the close later.
    if (handle != nullptr)
        sqlite3_close_v2 (handle);
}

void Database::open()
{
    if (isOpen)
    {
        close();

        if (isOpen)
            return;
    }

    sqlite3* newHandle = nullptr;

    if (sqlite3_open (path.toRawUTF8(), &newHandle) != SQLITE_OK)
    {
        // SQLite hands out a handle even when opening fails; it must be released.
        sqlite3_close (newHandle);
        return;
    }

    handle = newHandle;
    isOpen = true;
    sqlite3_busy_timeout (handle, busyTimeoutMilliseconds);
}

void Database::close()
{
    if (! isOpen || handle == nullptr)
        return;

    if (sqlite3_close (handle) == SQLITE_OK)
    {
        handle = nullptr;
        isOpen = false;
        inTransaction = false;
    }
}

bool Database::tableExists (const juce::String& name)
{
    const auto sql = "SELECT COUNT(name) FROM sqlite_master WHERE type='table' AND name='" + escape (name) + "';";
    DbSingleResult query (sql.toRawUTF8(), *this);
    return query.success && query.result.getIntValue() > 0;
}

bool Database::beginTransaction()
{
    if (inTransaction)
        return true;

    DbCommand command ("begin transaction;", *this);

    if (! command.success)
    {
        Log::write (command.message, "Database.beginTransaction", LogEntryTyp::Error, {});
        return false;
    }

    inTransaction = true;
    return true;
}

bool Database::commitTransaction()
{
    if (! inTransaction)
        return true;

    DbCommand command ("commit transaction;", *this);

    if (! command.success)
    {
        Log::write (command.message, "Database.commitTransaction", LogEntryTyp::Error, {});
        afterFailedTransactionEnd();
        return false;
    }

    inTransaction = false;
    return true;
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

bool Database::initialize()
{
    if (tableExists (healthTable))
        return true;

    if (! beginTransaction())
        return false;

    const juce::String statements[] = {
        "create table if not exists " + healthTable + " (_selector integer primary key, _code CHARACTER("
            + juce::String (healthCode.length()) + ") not null);",
        "INSERT INTO " + healthTable + " (_selector, _code) VALUES (1, '" + healthCode + "');"
    };

    for (const auto& sql : statements)
    {
        DbCommand command (sql.toRawUTF8(), *this);

        if (! command.success)
        {
            Log::write (command.message, "Database.initialize", LogEntryTyp::Error, { sql });
            rollbackTransaction();
            return false;
        }
    }

    return commitTransaction();
}

bool Database::checkIntegrity()
{
    const auto context = "Database.checkIntegrity";

    if (! tableExists (healthTable))
    {
        Log::write ("Table " + healthTable + " doesn't exists!", context, LogEntryTyp::Error, {});
        return false;
    }

    const auto codeQuery = "select _code from " + healthTable + " where _selector = 1;";
    DbSingleResult code (codeQuery.toRawUTF8(), *this);

    if (code.result != healthCode)
    {
        Log::write (code.message, context, LogEntryTyp::Error, { codeQuery });
        return false;
    }

    const juce::String integrityQuery ("pragma integrity_check;");
    DbSingleResult integrity (integrityQuery.toRawUTF8(), *this);

    if (integrity.result != "ok")
    {
        Log::write (integrity.message, context, LogEntryTyp::Error, { integrityQuery });
        return false;
    }

    return true;
}

juce::String Database::escape (const juce::String& text) { return text.replace ("'", "''"); }
