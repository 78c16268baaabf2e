#pragma once

#include <juce_core/juce_core.h>

/** The product database's part of an installation: what the installer reads from it before anything is
    chosen, and what it records in it after a successful install.
*/
class DatabaseStep final
{
public:
    /** What afterInstall did. */
    enum class Outcome
    {
        /** The data root is missing and could not be created; nothing else was done. */
        noDataRoot,
        /** A folder below the data root could not be created (the cause names it); the database is untouched. */
        folderMissing,
        /** The backup failed, so the database was left as it was. */
        backupFailed,
        /** The backup stands, but the two folders could not be stored; nothing of them was kept. */
        notRecorded,
        /** The backup stands and both folders are stored. */
        recorded
    };

    /** What afterInstall did, and why when it failed. */
    struct Result
    {
        Outcome outcome = Outcome::recorded;
        /** The cause of a failure, in the words of SQLite or of the folder check; empty after success. */
        juce::String cause;
        /** Whether the failure is in korvid.log. */
        bool logged = false;

        bool succeeded() const noexcept { return outcome == Outcome::recorded; }

        /** The line that tells the user what a failure means for the product; empty after success. */
        juce::String userMessage() const;
    };

    /** Creates the data root and its folders, backs the product database up, creates its missing tables and
        stores the two installation folders as a pair: both or, rolled back, neither. An empty maxPath (the
        device left out) stores the plug-in folder alone and leaves the Max folder recorded earlier as it is. A
        failure is written to the log once, with its cause. Holds DatabaseKorvid::lock while it works on the database. */
    static Result afterInstall (const juce::String& pluginPath, const juce::String& maxPath);

    /** The Max for Live folder an earlier installation stored; empty when there is none. Reads through a
        read-only connection, which creates and changes nothing, not even on a file of another program. */
    static juce::String readEarlierMaxPath();

    DatabaseStep() = delete;
};
