/*
 * Ties a transaction to a scope, with the begin result governing everything. commit() commits at
 * most once, and the destructor rolls back any begun transaction that was not committed.
 */
#include "data/DbTransaction.h"

#include "data/Database.h"

DbTransaction::DbTransaction (Database& db)
    : database (db)
    , begun (db.beginTransaction())
{
}

DbTransaction::~DbTransaction()
{
    if (begun.wasOk() && ! committed)
        database.rollbackTransaction();
}

juce::Result DbTransaction::commit()
{
    if (begun.failed())
        return begun;

    if (committed)
        return juce::Result::ok();

    const auto result = database.commitTransaction();
    committed = result.wasOk();
    return result;
}
