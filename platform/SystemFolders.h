#pragma once

#include <juce_core/juce_core.h>

/** The folders the system and other programs keep, which the installer works in or reads: one table per platform
    (platform/SystemFolders.cpp for Linux, platform/mac/ and platform/windows/ for the others). None of them need
    exist; asking makes nothing. */
class SystemFolders final
{
public:
    /** The user's home: HOME on Linux and macOS (the account's home when it is not set), the user profile the shell
        gives on Windows. */
    static juce::File home();

    /** The VST3 folder hosts scan: the one every user shares when allUsers, else the user's own. */
    static juce::File vst3Folder (bool allUsers);

    /** The user's Ableton Live "User Library" folder. */
    static juce::File liveUserLibrary();

    /** The root of application data: the one shared by every user when allUsers, else the user's own. */
    static juce::File dataRoot (bool allUsers);

    /** Where applications keep their folders below a data root, each in a folder of its maker's name. */
    static juce::File applicationsBelow (const juce::File& dataRoot);

    /** Max's folder of cached plug-in descriptions below a data root: below applicationsBelow, the same on every
        platform. */
    static juce::File maxPluginCache (const juce::File& dataRoot)
    {
        return applicationsBelow (dataRoot)
            .getChildFile ("Cycling '74")
            .getChildFile ("Max 8")
            .getChildFile ("Settings")
            .getChildFile ("VST3s");
    }

    SystemFolders() = delete;
};
