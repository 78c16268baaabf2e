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
    bool isActive() const noexcept { return begun.wasOk(); }

    /** How the begin went: ok, or SQLite's words. */
    const juce::Result& getBeginResult() const noexcept { return begun; }

    /** Commits. A failed commit is still rolled back at the end of the scope. */
    juce::Result commit();

private:
    Database& database;
    juce::Result begun;
    bool committed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DbTransaction)
};
