#pragma once

#include <juce_core/juce_core.h>

struct sqlite3;

/** One connection to one SQLite file, which carries the health table that marks a database of this system.
    Nothing here throws: outcomes stand in results and flags, failures go to the log.
*/
class Database
{
public:
    /** How the connection may touch the file. */
    enum class Access
    {
        /** Opens or creates the file and sets up the health table. */
        readWrite,
        /** Opens an existing file only to read it: creates no file, table, journal or WAL file. */
        readOnly
    };

    /** Opens the file; a read-write connection also makes sure it holds the health table. */
    explicit Database (const juce::String& path, Access access = Access::readWrite);

    /** Closes the connection; SQLite rolls back a transaction that is still open. */
    ~Database();

    /** Opens the connection on path, closing an open one first. */
    void open();

    /** Closes the connection; it stays marked open if SQLite refuses. */
    void close();

    /** True if a table (not a view or an index) of that name exists. */
    bool tableExists (const juce::String& name);

    /** Begins a transaction, or joins the one already open. */
    bool beginTransaction();

    /** Commits the open transaction; true when there is none. */
    bool commitTransaction();

    /** Rolls back the open transaction, if there is one. */
    void rollbackTransaction();

    /** Creates the health table with its one row unless it exists. */
    bool initialize();

    /** True if the health table holds the health code and SQLite finds the file sound. */
    bool checkIntegrity();

    //==============================================================================
    juce::String lastError;
    juce::String lastErrorStatement;
    bool isInitialized = false;
    bool isConstructed = false;
    juce::String path;
    sqlite3* handle = nullptr;
    bool isOpen = false;
    bool isNewFile = false;
    bool inTransaction = false;
    juce::String healthTable;
    juce::String healthCode;
    Access access = Access::readWrite;

    /** How long a statement waits for another connection's lock before it gives up. */
    static constexpr int busyTimeoutMilliseconds = 3000;

    /** The same for a read-only connection. */
    static constexpr int readBusyTimeoutMilliseconds = 200;

private:
    void afterFailedTransactionEnd();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Database)
};
