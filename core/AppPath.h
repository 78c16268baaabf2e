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

    /** Derives every sub-folder from rootPath; does nothing while rootPathExists is false. */
    static void setApplicationsPaths (const juce::String& databaseFileName);

    AppPath() = delete;
};
