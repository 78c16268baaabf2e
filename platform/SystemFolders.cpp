/*
 * Linux's folders, as fixed paths or JUCE's special locations with child names added; nothing is
 * created.
 */
#include "platform/SystemFolders.h"

// Linux's table.

juce::File SystemFolders::home() { return juce::File::getSpecialLocation (juce::File::userHomeDirectory); }

juce::File SystemFolders::vst3Folder (bool allUsers)
{
    if (allUsers)
        // Where Linux hosts look for plug-ins installed outside the package manager.
        return juce::File ("/usr/local/lib/vst3");

    // The per-user VST3 folder is the hidden .vst3 folder in the home.
    return home().getChildFile (".vst3");
}

juce::File SystemFolders::liveUserLibrary()
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory)
        .getChildFile ("Ableton")
        .getChildFile ("User Library");
}

juce::File SystemFolders::dataRoot (bool allUsers)
{
    return juce::File::getSpecialLocation (allUsers ? juce::File::commonApplicationDataDirectory
                                                    : juce::File::userApplicationDataDirectory);
}

juce::File SystemFolders::applicationsBelow (const juce::File& dataRoot)
{
    // The same child name as on macOS, so maxPluginCache has one path shape below either data
    // root.
    return dataRoot.getChildFile ("Application Support");
}
