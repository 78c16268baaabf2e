#include "data/DbTransaction.h"

#include "data/Database.h"

DbTransaction::DbTransaction (Database& db)
    : database (db)
    , active (db.beginTransaction())
{
}

DbTransaction::~DbTransaction()
{
    if (active && ! committed)
        database.rollbackTransaction();
}

bool DbTransaction::commit()
{
    if (! active || committed)
        return committed;

    committed = database.commitTransaction();
    return committed;
}
