#include "data/DbCommand.h"

#include "data/Database.h"
#include "data/DbStatement.h"

#include <sqlite3.h>

DbCommand::DbCommand (const char* statement, Database& db)
    : DbCommand (statement, db, RunLater{})
{
    execute (nullptr);
}

DbCommand::DbCommand (const char* statement, Database& db, const juce::StringArray& values)
    : DbCommand (statement, db, RunLater{})
{
    DbStatement bound (database, juce::String::fromUTF8 (sql), values);
    success = bound.run();

    if (! success)
        message = database.lastError;
}

DbCommand::DbCommand (const char* statement, Database& db, RunLater)
    : database (db)
    , sql (statement != nullptr ? statement : "")
{
}

void DbCommand::execute (RowCallback callback)
{
    char* error = nullptr;

    // Without a connection SQLite would only report misuse, with no text.
    const auto rc =
        database.handle != nullptr ? sqlite3_exec (database.handle, sql, callback, this, &error) : SQLITE_MISUSE;

    if (rc == SQLITE_OK)
    {
        success = true;
        return;
    }

    try
    {
        database.lastError = error != nullptr ? juce::String::fromUTF8 (error) : juce::String();
        database.lastErrorStatement = juce::String::fromUTF8 (sql);
    }
    catch (const std::exception& e)
    {
        database.lastError = e.what();
    }

    sqlite3_free (error);
    success = false;
    message = database.lastError;
}
