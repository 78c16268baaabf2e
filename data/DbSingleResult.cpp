/*
 * Runs a query through DbCommand::run and overwrites result with column 0 of each row, so the last
 * row's value remains. It clears result again when the run failed.
 */
#include "data/DbSingleResult.h"

#include "data/DbStatement.h"

DbSingleResult::DbSingleResult (const char* statement, Database& db)
    : DbSingleResult (statement, db, juce::StringArray())
{
}

DbSingleResult::DbSingleResult (const char* statement, Database& db, const juce::StringArray& values)
    : DbCommand (statement, db, RunLater{})
{
    run (values, [this] (const DbStatement& row) { result = row.columnText (0); });

    // Rows that arrived before a failure are no answer.
    if (! success)
        result = {};
}
