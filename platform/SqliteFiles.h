#pragma once

#include <juce_core/juce_core.h>

/** How SQLite meets the file system here: the files it opens and the system's word on a failure. */
class SqliteFiles final
{
public:
    /** From now on, SQLite's own opening of a database, journal or WAL file fails rather than wait on a pipe or a
        device that someone put in its place (the product database lies in a home whose owner may have fewer rights
        than the installer). Plain files and folders open as before. Idempotent. */
    static void refuseSpecialFiles();

    /** The path part of a file: URI that names the file at path, before escaping: the path itself on Linux and
        macOS. */
    static juce::String uriPathOf (const juce::String& path);

    /** The system's error behind SQLite's last failure on a connection (sqlite3_system_errno), in words; empty
        when there is none. */
    static juce::String systemErrorText (int systemError);

    SqliteFiles() = delete;
};
