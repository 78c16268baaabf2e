/*
 * Runs SQL text that may hold several statements by preparing one DbStatement after another, each
 * on the text the previous one left over, and stops at the first failure. The outcome is kept in
 * success and message. The public constructors run at once; the RunLater constructor only stores
 * the text, so a subclass can call run() with its own row handler.
 */
#include "data/DbCommand.h"

#include "data/Database.h"
#include "data/DbStatement.h"

DbCommand::DbCommand (const char* statement, Database& db)
    : DbCommand (statement, db, RunLater{})
{
    run ({}, {});
}

DbCommand::DbCommand (const char* statement, Database& db, const juce::StringArray& values)
    : DbCommand (statement, db, RunLater{})
{
    run (values, {});
}

// A null text is kept as an empty one, which prepares to no statement, so run() succeeds without
// running anything while the connection is open.
DbCommand::DbCommand (const char* statement, Database& db, RunLater)
    : database (db)
    , sql (statement != nullptr ? statement : "")
{
}

juce::Result DbCommand::getResult() const
{
    if (success)
        return juce::Result::ok();

    // Without a connection SQLite has no words for it.
    return juce::Result::fail (message.isNotEmpty() ? message : juce::String ("the database is not open"));
}

void DbCommand::run (const juce::StringArray& values, const std::function<void (const DbStatement&)>& onRow)
{
    auto text = juce::String::fromUTF8 (sql);
    auto bound = values;

    // A do-while prepares at least once, so even empty text fails when the database has no
    // connection.
    do
    {
        DbStatement current (database, text, bound);

        while (current.next())
            if (onRow)
                onRow (current);

        if (! current.done())
        {
            success = false;
            message = current.errorMessage();
            return;
        }

        // Values bind only to the first statement. With "UPDATE a ...; UPDATE b ..." and values
        // {x}, x goes to the first, and " UPDATE b ..." runs with nothing bound.
        text = current.remainingSql();
        bound.clear();
    } while (text.trim().isNotEmpty());

    success = true;
}
