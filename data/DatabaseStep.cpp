#include "data/DatabaseStep.h"

#include "core/AppPath.h"
#include "core/Health.h"
#include "data/DatabaseKorvid.h"
#include "data/DbSettings.h"
#include "data/DbTransaction.h"
#include "data/Log.h"

DatabaseStep::Outcome DatabaseStep::afterInstall (const juce::String& pluginPath, const juce::String& maxPath)
{
    auto root = AppPath::getUserDataDirectory();

    if (! root.exists())
        root.createDirectory();

    AppPath::rootPath = root;
    AppPath::rootPathExists = root.exists();

    if (! AppPath::rootPathExists)
        return Outcome::noDataRoot;

    AppPath::setApplicationsPaths ("korvid.db");

    for (const auto* folder : { &AppPath::logPath, &AppPath::assetPath, &AppPath::dataPath, &AppPath::themePath,
                                &AppPath::helpPath, &AppPath::backupPath, &AppPath::downloadPath })
    {
        // A plain file in the way is not a folder; creating the folder then fails and is recorded.
        if (folder->isDirectory())
            continue;

        if (folder->createDirectory().failed())
        {
            Health::lastError = { "path '" + folder->getFullPathName() + "' not available and couldn't be created.",
                                  "Environment::checkFilesAndDirectories" };
            return Outcome::folderMissing;
        }
    }

    const juce::ScopedLock lock (DatabaseKorvid::lock);
    DatabaseKorvid database (AppPath::dbPath.getFullPathName());

    if (! database.createBackup())
        return Outcome::backupFailed;

    try
    {
        database.initialize();

        DbTransaction transaction (database);

        if (! transaction.isActive())
            return Outcome::notRecorded;

        // The two folders are one fact: half of it would send the product to a folder nothing was installed in.
        const bool stored = DbSettings::set (DbSettings::install_path_plugin, pluginPath, database)
                            && DbSettings::set (DbSettings::install_path_max, maxPath, database);

        if (! stored)
        {
            Log::write (database.lastError, "DatabaseStep.afterInstall", LogEntryTyp::Error,
                        { database.lastErrorStatement });
            return Outcome::notRecorded;
        }

        return transaction.commit() ? Outcome::recorded : Outcome::notRecorded;
    }
    catch (const std::exception&)
    {
        database.rollbackTransaction();
    }

    return Outcome::notRecorded;
}

juce::String DatabaseStep::readEarlierMaxPath()
{
    if (! AppPath::rootPathExists || ! AppPath::dbPath.existsAsFile())
        return {};

    Database database (AppPath::dbPath.getFullPathName(), Database::Access::readOnly);

    if (! database.isOpen)
        return {};

    return DbSettings::get (DbSettings::install_path_max, database);
}
