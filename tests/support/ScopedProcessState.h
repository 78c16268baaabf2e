#pragma once

#include "core/AppPath.h"
#include "core/AppVar.h"
#include "core/Installation.h"
#include "data/Log.h"

#include <juce_core/juce_core.h>

/** Process-wide state for one test: sets what the test asks for, through the holders' own writers, and puts
    everything back when it goes (identity, data-root paths, the last error, the install flag, the log's file). */
class ScopedProcessState final
{
public:
    ScopedProcessState()
        : company (AppVar::companyName)
        , product (AppVar::productName)
        , version (AppVar::version)
        , buildNo (AppVar::buildNo)
        , root (AppPath::rootPath)
        , databaseName (AppPath::dbPath.getFileName())
        , active (Installation::isActive)
    {
        Log::reset();
    }

    ~ScopedProcessState()
    {
        AppVar::set (company, product, version, buildNo);
        AppPath::set (root, databaseName);
        Installation::isActive = active;
        Log::reset();
    }

    /** The product's own identity, with a version and build for the log's stamp. */
    ScopedProcessState& identity (const juce::String& newCompany = AppVar::builtCompanyName,
                                  const juce::String& newProduct = AppVar::builtProductName,
                                  const juce::String& newVersion = {}, const juce::String& newBuild = {})
    {
        AppVar::set (newCompany, newProduct, newVersion, newBuild);
        return *this;
    }

    /** Puts the data root (and with it the log folder) at newRoot; an empty file unsets every path. The log
        keeps the file its first entry fixed. */
    ScopedProcessState& dataRoot (const juce::File& newRoot, const juce::String& newDatabaseName = "korvid.db")
    {
        AppPath::set (newRoot, newDatabaseName);
        return *this;
    }

private:
    juce::String company, product, version, buildNo;
    juce::File root;
    juce::String databaseName;
    bool active;

    JUCE_DECLARE_NON_COPYABLE (ScopedProcessState)
};
