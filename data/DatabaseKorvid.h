#pragma once

#include "data/Database.h"

/** The product database: creates the product's missing tables and backs the file up. */
class DatabaseKorvid final : public Database
{
public:
    /** Opens the file and sets up its health table; nothing else happens here. */
    explicit DatabaseKorvid (const juce::String& path);

    /** Creates the missing product tables, with the first Settings rows, in one transaction. Fails with the
        cause when they could not all be made (a full disk, a lock held too long). */
    juce::Result initialize();

    /** Copies the file, if it passes the integrity check, into the next slot of the rotating backup series.
        Fails with the cause, in words the user is shown after "the backup failed". */
    juce::Result createBackup();

    /** Removes what backups killed midway left behind (scratch copies in the backup folder, scratch value files in
        the data folder), only those of processes that are gone. Every start does it, as every backup does. */
    static void removeLeftovers();

    /** Held by whoever runs a sequence of work on the product database. */
    static juce::CriticalSection lock;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DatabaseKorvid)
};
