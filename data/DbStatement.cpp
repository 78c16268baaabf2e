/*
 * Wraps one SQLite prepared statement. The constructor prepares the first statement of the text,
 * keeps the rest for the caller and binds each value as text. next() steps through rows, and
 * columnText() checks each value as UTF-8. Every failure goes through fail(), which records
 * SQLite's message and stores the statement in the database's lastErrorStatement. After a failure
 * next() returns false and done() stays false.
 */
#include "data/DbStatement.h"

#include "core/TextValue.h"
#include "data/Database.h"
#include "data/Log.h"

#include <sqlite3.h>

DbStatement::DbStatement (Database& db, const juce::String& text, const juce::StringArray& values)
    : database (db)
    , sql (text)
{
    // Without a connection the error stays empty, and DbCommand supplies its own words.
    if (database.handle == nullptr)
    {
        fail();
        return;
    }

    const char* utf8 = sql.toRawUTF8();
    const char* tail = nullptr;

    // A length of -1 reads up to the terminator. utf8 stays valid because the sql member keeps the
    // text for the object's lifetime.
    if (sqlite3_prepare_v2 (database.handle, utf8, -1, &statement, &tail) != SQLITE_OK)
    {
        fail();
        return;
    }

    if (tail != nullptr)
        remaining = juce::String::fromUTF8 (tail);

    // Only white space or a comment: nothing to run, which is no failure.
    if (statement == nullptr)
    {
        finished = true;
        return;
    }

    for (int i = 0; i < values.size(); ++i)
    {
        const auto& value = values[i];

        // Placeholders count from 1, so values[0] binds to ?1. SQLITE_TRANSIENT makes SQLite copy
        // the bytes, so the temporary UTF-8 buffers may go away.
        if (sqlite3_bind_text (statement, i + 1, value.toRawUTF8(), (int) value.getNumBytesAsUTF8(), SQLITE_TRANSIENT)
            != SQLITE_OK)
        {
            fail();
            return;
        }
    }
}

// sqlite3_finalize accepts a null statement, the case after a failed prepare or empty text.
DbStatement::~DbStatement() { sqlite3_finalize (statement); }

bool DbStatement::next()
{
    if (failed || finished || statement == nullptr)
        return false;

    const auto rc = sqlite3_step (statement);

    if (rc == SQLITE_ROW)
        return true;

    // Set on SQLITE_DONE and on an error alike, so later calls to next() never step again.
    finished = true;

    if (rc != SQLITE_DONE)
        fail();

    return false;
}

bool DbStatement::run()
{
    while (next())
    {
    }

    return done();
}

juce::String DbStatement::columnText (int column) const
{
    if (statement == nullptr || column >= sqlite3_column_count (statement))
        return {};

    const auto* text = reinterpret_cast<const char*> (sqlite3_column_text (statement, column));

    if (text == nullptr)
        return {};

    // SQLite hands text back as it was stored, whether UTF-8 or not; whoever wrote the file may have put anything
    // there.
    const auto size = (size_t) sqlite3_column_bytes (statement, column);

    if (auto checked = TextValue::fromUtf8 (text, size))
        return *checked;

    // The flag is mutable so a const read can still limit the log to one entry per statement.
    if (! reportedBrokenText)
    {
        reportedBrokenText = true;
        const auto* name = sqlite3_column_name (statement, column);
        Log::write ("Column " + TextValue::fromUtf8Lenient (name) + " holds text that is not UTF-8; taken as missing",
                    "DbStatement.columnText", LogEntryTyp::Error,
                    { sql, "value: " + TextValue::fromUtf8Lenient (text, size).substring (0, 200) });
    }

    return {};
}

void DbStatement::fail()
{
    failed = true;
    error = database.handle != nullptr ? TextValue::fromUtf8Lenient (sqlite3_errmsg (database.handle)) : juce::String();

    // Another connection's lock must read as a lock wherever the failure is reported, whatever text came with it.
    if (database.handle != nullptr)
    {
        // Masking keeps the primary code, so an extended code such as SQLITE_BUSY_SNAPSHOT
        // compares as SQLITE_BUSY.
        const auto code = sqlite3_errcode (database.handle) & 0xff;

        if ((code == SQLITE_BUSY || code == SQLITE_LOCKED) && ! error.containsIgnoreCase ("locked"))
            error = "database is locked";
    }

    database.lastErrorStatement = sql;
}
