#include "data/DbStatement.h"

#include "data/Database.h"

#include <sqlite3.h>

DbStatement::DbStatement (Database& db, const juce::String& text, const juce::StringArray& values)
    : database (db)
    , sql (text)
{
    if (database.handle == nullptr)
    {
        fail();
        return;
    }

    const char* utf8 = sql.toRawUTF8();
    const char* tail = nullptr;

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

        if (sqlite3_bind_text (statement, i + 1, value.toRawUTF8(), (int) value.getNumBytesAsUTF8(), SQLITE_TRANSIENT)
            != SQLITE_OK)
        {
            fail();
            return;
        }
    }
}

DbStatement::~DbStatement() { sqlite3_finalize (statement); }

bool DbStatement::next()
{
    if (failed || finished || statement == nullptr)
        return false;

    const auto rc = sqlite3_step (statement);

    if (rc == SQLITE_ROW)
        return true;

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
    return text != nullptr ? juce::String::fromUTF8 (text, sqlite3_column_bytes (statement, column)) : juce::String();
}

void DbStatement::fail()
{
    failed = true;
    error = database.handle != nullptr ? juce::String::fromUTF8 (sqlite3_errmsg (database.handle)) : juce::String();
    database.lastError = error;
    database.lastErrorStatement = sql;
}
