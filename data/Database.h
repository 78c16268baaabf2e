#pragma once

#include <juce_core/juce_core.h>

struct sqlite3;

/** One connection to one SQLite file, which carries the health table that marks a database of this system.
    Nothing here throws: a step that can fail returns a juce::Result with SQLite's words, and goes to the log.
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

    /** Fails, saying what stands there, when something other than a plain file stands at the database's name (a
        folder, a link, a pipe, a device): no database opens there, and a pipe would hold SQLite up for ever. Ok when
        nothing does. */
    static juce::Result checkPlace (const juce::File& file);

    /** Opens an SQLite connection to file, only where a plain file stands (or nothing yet, when flags let SQLite
        create it) and never through a link: checkPlace first, then sqlite3_open_v2 with flags and
        SQLITE_OPEN_NOFOLLOW, a pipe or a device put there after the look refused too. name is what SQLite is given:
        file's path, or its URI with SQLITE_OPEN_URI. Fails with checkPlace's words, and nothing is opened; otherwise
        rc holds SQLite's code and handle its connection, which the caller closes even when opening failed. */
    static juce::Result openFile (const juce::File& file, const juce::String& name, int flags, sqlite3*& handle,
                                  int& rc);

    /** Opens the connection on path, closing an open one first. */
    void open();

    /** Closes the connection; it stays marked open if SQLite refuses. */
    void close();

    /** True if a table (not a view or an index) of that name exists. */
    bool tableExists (const juce::String& name);

    /** Begins a transaction, or joins the one already open. */
    juce::Result beginTransaction();

    /** Commits the open transaction; ok when there is none. */
    juce::Result commitTransaction();

    /** Rolls back the open transaction, if there is one. */
    void rollbackTransaction();

    /** Creates the health table with its one row unless it exists. */
    juce::Result initialize();

    /** Ok if the health table holds the health code and SQLite finds the file sound; otherwise SQLite's words when
        a look-up failed (another connection's lock, most often), or that the check failed. */
    juce::Result checkIntegrity();

    //==============================================================================
    /** The statement of the last failure, for the log: the failure itself travels in the results. */
    const juce::String& getLastErrorStatement() const noexcept { return lastErrorStatement; }

    /** The connection, for work the statements here do not cover (an online backup, a count of commits). */
    sqlite3* getHandle() const noexcept { return handle; }

    bool isOpen() const noexcept { return opened; }
    bool isInTransaction() const noexcept { return inTransaction; }
    /** Whether a read-write connection created the file. */
    bool isNewFile() const noexcept { return newFile; }
    /** Whether the health table was in place after opening. */
    bool isInitialized() const noexcept { return initialized; }
    const juce::String& getPath() const noexcept { return path; }
    const juce::String& getHealthTable() const noexcept { return healthTable; }
    const juce::String& getHealthCode() const noexcept { return healthCode; }

    /** How long a statement waits for another connection's lock before it gives up. */
    static constexpr int busyTimeoutMilliseconds = 3000;

    /** The same for a read-only connection. */
    static constexpr int readBusyTimeoutMilliseconds = 200;

private:
    friend class DbStatement;

    void afterFailedTransactionEnd();

    /** The number of tables of that name; -1 when the look-up failed, with SQLite's text in failure. */
    int countTables (const juce::String& name, juce::String* failure);

    juce::String lastErrorStatement;
    /** How setting up the health table went when the connection opened. */
    juce::Result opening = juce::Result::ok();
    juce::String path;
    sqlite3* handle = nullptr;
    bool opened = false;
    bool newFile = false;
    bool initialized = false;
    bool inTransaction = false;
    juce::String healthTable;
    juce::String healthCode;
    Access access = Access::readWrite;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Database)
};
