#pragma once

#include <juce_core/juce_core.h>

class Database;

/** One SQL statement without a result, run at construction through sqlite3_exec. */
class DbCommand
{
public:
    /** SQLite's exec callback: user data (the command), column count, column texts, column names. */
    using RowCallback = int (*) (void*, int, char**, char**);

    /** Runs the statement at once; the caller keeps the text alive meanwhile. */
    DbCommand (const char* sql, Database& database);

    /** Runs one statement at once as a prepared statement, with the values bound to its placeholders in order. */
    DbCommand (const char* sql, Database& database, const juce::StringArray& values);

    /** Runs sql, handing every row to the callback with this command as user data. */
    void execute (RowCallback callback);

    //==============================================================================
    bool success = false;
    juce::String message;
    Database& database;
    const char* sql;

protected:
    struct RunLater
    {
    };

    /** Stores the statement without running it, for commands that bring their own callback. */
    DbCommand (const char* sql, Database& database, RunLater);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DbCommand)
};
