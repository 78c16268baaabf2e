#include "data/DatabaseStep.h"

#include "core/AppPath.h"
#include "core/HomeOwner.h"
#include "core/TextValue.h"
#include "data/DatabaseKorvid.h"
#include "data/DbSettings.h"
#include "data/DbTransaction.h"
#include "data/Log.h"
#include "platform/DiskSync.h"

namespace
{
const char* const context = "DatabaseStep.afterInstall";

/** Ends the step: a failure goes to the log once, with what it means and why. */
DatabaseStep::Result finish (DatabaseStep::Outcome outcome, const juce::String& cause = {},
                             const juce::StringArray& details = {})
{
    using Outcome = DatabaseStep::Outcome;
    DatabaseStep::Result result{ outcome, cause, false };

    if (outcome == Outcome::recorded)
        return result;

    const juce::String meaning =
        outcome == Outcome::backupFailed  ? "No backup could be made; the database was left as it was"
        : outcome == Outcome::notRecorded ? "The installation folders could not be recorded; nothing of them was kept"
                                          : "The product's folders are not in place; the database was not touched";

    Log::write (meaning + ": " + (cause.isNotEmpty() ? cause : juce::String ("unknown cause")), context,
                LogEntryTyp::Error, details);
    result.logged = AppPath::logPath.getChildFile ("korvid.log").existsAsFile();
    return result;
}

/** Why a folder is not in place: not made at all, or made but not flushed to the disk. */
juce::String folderFailure (const juce::File& folder, const juce::Result& result)
{
    if (folder.isDirectory())
        return "the folder " + folder.getFullPathName() + " could not be made durable (" + result.getErrorMessage()
               + ")";

    return "the folder " + folder.getFullPathName() + " could not be created";
}
} // namespace

juce::String DatabaseStep::Result::userMessage() const
{
    if (succeeded())
        return {};

    // SQLite's own words ("database is locked") read as a sentence with an article.
    auto reason = cause.startsWith ("database ") ? "the " + cause : cause;

    if (reason.isEmpty())
        reason = outcome == Outcome::backupFailed ? "no backup could be made" : "the folders could not be recorded";

    return "The product's settings could not be updated (" + reason + ")."
           + (logged ? juce::String (" Details are in korvid.log.") : juce::String());
}

DatabaseStep::Result DatabaseStep::afterInstall (const juce::String& pluginPath, const juce::String& maxPath)
{
    const auto& root = AppPath::rootPath;

    if (root == juce::File())
        return finish (Outcome::noDataRoot, "the data folder is not known");

    // Nothing of the data store may be a link: it could lead the step out of the home, to files the home's
    // owner could not change.
    for (const auto* path : { &AppPath::logPath, &AppPath::assetPath, &AppPath::themePath, &AppPath::helpPath,
                              &AppPath::backupPath, &AppPath::downloadPath, &AppPath::dbPath })
        if (const auto link = HomeOwner::linkInside (*path); link != juce::File())
            return finish (Outcome::folderMissing,
                           "a link stands at " + link.getFullPathName() + "; nothing was written");

    // Each folder is flushed into its parent as it is made: a new data root that a power cut loses would take
    // the database and every backup with it, even after the finish page showed success.
    if (const auto created = DiskSync::createFolder (root); created.failed())
        return finish (Outcome::noDataRoot, folderFailure (root, created));

    for (const auto* folder : { &AppPath::logPath, &AppPath::assetPath, &AppPath::dataPath, &AppPath::themePath,
                                &AppPath::helpPath, &AppPath::backupPath, &AppPath::downloadPath })
    {
        // A plain file in the way is not a folder; creating the folder then fails and is recorded.
        if (folder->isDirectory())
            continue;

        if (const auto created = DiskSync::createFolder (*folder); created.failed())
            return finish (Outcome::folderMissing, folderFailure (*folder, created));
    }

    const juce::ScopedLock lock (DatabaseKorvid::lock);
    DatabaseKorvid database (AppPath::dbPath.getFullPathName());

    if (const auto backedUp = database.createBackup(); backedUp.failed())
        return finish (Outcome::backupFailed, backedUp.getErrorMessage());

    try
    {
        // Without its tables the step would fail on a missing table; the reason they are missing (a full disk,
        // most often) is what the user can act on.
        if (const auto made = database.initialize(); made.failed())
            return finish (Outcome::notRecorded, made.getErrorMessage(), { database.getLastErrorStatement() });

        DbTransaction transaction (database);

        if (! transaction.isActive())
            return finish (Outcome::notRecorded, transaction.getBeginResult().getErrorMessage());

        // The two folders are one fact: half of it would send the product to a folder nothing was installed in.
        auto stored = DbSettings::set (DbSettings::install_path_plugin, pluginPath, database);

        if (stored.wasOk() && maxPath.isNotEmpty())
            stored = DbSettings::set (DbSettings::install_path_max, maxPath, database);

        if (stored.failed())
            return finish (Outcome::notRecorded, stored.getErrorMessage(), { database.getLastErrorStatement() });

        if (const auto committed = transaction.commit(); committed.failed())
            return finish (Outcome::notRecorded, committed.getErrorMessage());

        return finish (Outcome::recorded);
    }
    catch (const std::exception& e)
    {
        database.rollbackTransaction();
        return finish (Outcome::notRecorded, TextValue::fromUtf8Lenient (e.what()));
    }
}

juce::String DatabaseStep::readEarlierMaxPath()
{
    if (! AppPath::rootPathExists || ! AppPath::dbPath.existsAsFile()
        || HomeOwner::linkInside (AppPath::dbPath) != juce::File())
        return {};

    Database database (AppPath::dbPath.getFullPathName(), Database::Access::readOnly);

    if (! database.isOpen())
        return {};

    return DbSettings::get (DbSettings::install_path_max, database);
}
