#include "data/DbSingleResult.h"

#include "data/Database.h"
#include "data/DbStatement.h"

DbSingleResult::DbSingleResult (const char* statement, Database& db)
    : DbCommand (statement, db, RunLater{})
{
    execute (&DbSingleResult::storeRow);

    // Rows that arrived before a failure are no answer.
    if (! success)
        result = {};
}

DbSingleResult::DbSingleResult (const char* statement, Database& db, const juce::StringArray& values)
    : DbCommand (statement, db, RunLater{})
{
    DbStatement bound (database, juce::String::fromUTF8 (sql), values);

    while (bound.next())
        result = bound.columnText (0);

    success = bound.done();

    if (! success)
    {
        result = {};
        message = database.lastError;
    }
}

int DbSingleResult::storeRow (void* command, int columnCount, char** columnTexts, char**)
{
    auto& self = static_cast<DbSingleResult&> (*static_cast<DbCommand*> (command));

    // An exception must not cross SQLite's C frames; aborting the query reports the failure instead.
    try
    {
        self.result =
            columnCount > 0 && columnTexts[0] != nullptr ? juce::String::fromUTF8 (columnTexts[0]) : juce::String();
    }
    catch (...)
    {
        return 1;
    }

    return 0;
}
