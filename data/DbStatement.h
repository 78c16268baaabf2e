#pragma once

#include <juce_core/juce_core.h>

class Database;
struct sqlite3_stmt;

/** One prepared statement whose values are bound, never spliced into the text. Finalized when destroyed.
    The statement of a failure is kept in the database's lastErrorStatement, for the log.
*/
class DbStatement final
{
public:
    /** Prepares the first statement of sql on the database's connection and binds values to its placeholders, in
        order. */
    DbStatement (Database& database, const juce::String& sql, const juce::StringArray& values = {});

    /** Finalizes the statement. */
    ~DbStatement();

    /** Steps once: true while a row is there to read; done() then tells whether the statement ran to its end. */
    bool next();

    /** Steps to the end, reading past every row; true if the statement ran without a failure. */
    bool run();

    /** The text of a column of the current row; empty for NULL, and for text that is not valid UTF-8, which is
        logged once per statement. */
    juce::String columnText (int column) const;

    /** True once the statement has run to its end without a failure. */
    bool done() const noexcept { return finished && ! failed; }

    /** True if preparing, binding or a step failed. */
    bool hasFailed() const noexcept { return failed; }

    /** The text after the first statement of sql, which this one does not run. */
    const juce::String& remainingSql() const noexcept { return remaining; }

    /** SQLite's text of the failure; empty without a connection. */
    juce::String errorMessage() const { return error; }

private:
    void fail();

    Database& database;
    juce::String sql;
    juce::String remaining;
    sqlite3_stmt* statement = nullptr;
    bool finished = false;
    bool failed = false;
    mutable bool reportedBrokenText = false;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DbStatement)
};
