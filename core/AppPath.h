#pragma once

#include "core/DataLocation.h"
#include "core/InstallScope.h"

#include <juce_core/juce_core.h>

/** The product's per-user data root and the folders derived from it. Filled once, by discovery at
    start-up (AppPath::set); everything else reads them. */
class AppPath final
{
public:
    static const juce::File& rootPath;
    /** Whether the root existed when the paths were set. */
    static const bool& rootPathExists;
    static const juce::File& logPath;
    static const juce::File& assetPath;
    static const juce::File& themePath;
    static const juce::File& helpPath;
    static const juce::File& dataPath;
    static const juce::File& downloadPath;
    static const juce::File& backupPath;
    static const juce::File& dbPath;

    /** The one writer of the paths: takes root and derives every sub-folder and the database file from it
        (none from an empty root), noting whether root exists now. Creates nothing. */
    static void set (const juce::File& root, const juce::String& databaseFileName);

    /** The product data root below the user's application-data folder (getDataDirectory); creates nothing. */
    static juce::File getUserDataDirectory();

    /** The product data root below an application-data root (the user's or the common one):
        Application Support/<company>/<product> on macOS and Linux, <company>\\<product> on Windows. */
    static juce::File getDataDirectory (const juce::File& applicationDataRoot);

    /** Max's folder of cached plug-in descriptions below an application-data root. */
    static juce::File getMaxPluginCacheDirectory (const juce::File& applicationDataRoot);

    /** The VST3 folder every host scans for all users: /usr/local/lib/vst3 on Linux, /Library/Audio/Plug-Ins/VST3
        on macOS, %CommonProgramFiles%\\VST3 on Windows. The one folder outside a user's home that the installer
        writes with root's rights (on Windows, only when the user may write it). */
    static juce::File getSystemPluginFolder();

    /** Where an installation made for all users keeps its receipt and its record: the product data root below the
        common application-data root (%ProgramData% on Windows, /Library/Application Support on macOS, /opt on
        Linux), which belongs to the machine rather than to the user who installed. */
    static juce::File getMachineDirectory();

    /** Where the copy of the installer that uninstalls the product is kept for a scope: <company>\\<product> below
        %ProgramFiles% or %LOCALAPPDATA%\\Programs on Windows; none on platforms that keep no program. */
    static juce::File getKeptUninstaller (InstallScope scope);

    /** The application-data root that a data location names. */
    static juce::File getApplicationDataRoot (DataLocation dataLocation);

    AppPath() = delete;

private:
    struct Paths
    {
        juce::File root;
        bool rootExists = false;
        juce::File log, asset, theme, help, data, download, backup, db;
    };

    static Paths paths;
};
