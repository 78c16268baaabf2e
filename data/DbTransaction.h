#pragma once

#include <juce_core/juce_core.h>

class Database;

/** A transaction held for one scope: begun (or joined) at construction, rolled back at the end of the
    scope unless it was committed.
*/
class DbTransaction final
{
public:
    /** Begins a transaction on the database, or joins the one already open. */
    explicit DbTransaction (Database& database);

    /** Rolls the transaction back unless commit() succeeded. */
    ~DbTransaction();

    /** True if the begin succeeded. */
    bool isActive() const noexcept { return active; }

    /** Commits; true on success. A failed commit is still rolled back at the end of the scope. */
    bool commit();

private:
    Database& database;
    bool active = false;
    bool committed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DbTransaction)
};
