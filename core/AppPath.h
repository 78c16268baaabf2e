#pragma once

#include <juce_core/juce_core.h>

/** The product's per-user data root and the folders derived from it. */
class AppPath final
{
public:
    static juce::File rootPath;
    static bool rootPathExists;
    static juce::File logPath;
    static juce::File assetPath;
    static juce::File themePath;
    static juce::File helpPath;
    static juce::File dataPath;
    static juce::File downloadPath;
    static juce::File backupPath;
    static juce::File dbPath;

    /** <user application data>/Application Support/<company>/<product>; creates nothing. */
    static juce::File getUserDataDirectory();

    /** The product data root below an application-data root (the user's or the common one). */
    static juce::File getDataDirectory (const juce::File& applicationDataRoot);

    /** Max's folder of cached plug-in descriptions below an application-data root. */
    static juce::File getMaxPluginCacheDirectory (const juce::File& applicationDataRoot);

    /** The application-data root that a data location names: 2 is the user's, any other the common one. */
    static juce::File getApplicationDataRoot (int dataLocation);

    /** Derives every sub-folder from rootPath; does nothing while rootPathExists is false. */
    static void setApplicationsPaths (const juce::String& databaseFileName);

    AppPath() = delete;
};
