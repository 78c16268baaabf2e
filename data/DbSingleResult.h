#pragma once

#include "data/DbCommand.h"

/** A query whose answer is one value: the first column of the last row it returns. */
class DbSingleResult final : public DbCommand
{
public:
    /** Runs the query at once; result stays empty for no row, a NULL, an empty column or a failure. */
    DbSingleResult (const char* sql, Database& database);

    /** The same for one statement, with the values bound to its placeholders in order. */
    DbSingleResult (const char* sql, Database& database, const juce::StringArray& values);

    juce::String result;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DbSingleResult)
};
