#pragma once

#include <juce_core/juce_core.h>

#include <functional>

class Database;
class DbStatement;

/** SQL without a result, run at construction: each statement of the text in turn, as prepared statements. */
class DbCommand
{
public:
    /** Runs the statements at once, stopping at the first failure; the caller keeps the text alive meanwhile. */
    DbCommand (const char* sql, Database& database);

    /** Runs one statement at once, with the values bound to its placeholders in order. */
    DbCommand (const char* sql, Database& database, const juce::StringArray& values);

    //==============================================================================
    bool success = false;
    juce::String message;

    /** The outcome as a result: ok, or the failure in SQLite's words. */
    juce::Result getResult() const;
    Database& database;
    const char* sql;

protected:
    struct RunLater
    {
    };

    /** Keeps the statement text without running it, for commands that read rows. */
    DbCommand (const char* sql, Database& database, RunLater);

    /** Runs the statements of sql in turn, the values bound to the first one, handing each row to onRow;
        stops at the first failure. */
    void run (const juce::StringArray& values, const std::function<void (const DbStatement&)>& onRow);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DbCommand)
};
