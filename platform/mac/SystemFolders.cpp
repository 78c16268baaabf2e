/*
 * macOS's folders, built from JUCE's special locations and the Library layout; nothing is created.
 */
#include "platform/SystemFolders.h"

// macOS's table.

juce::File SystemFolders::home() { return juce::File::getSpecialLocation (juce::File::userHomeDirectory); }

juce::File SystemFolders::vst3Folder (bool allUsers)
{
    // JUCE's shared application data folder is /Library, so both choices end in
    // Library/Audio/Plug-Ins/VST3.
    const auto library = allUsers ? juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory)
                                  : home().getChildFile ("Library");
    return library.getChildFile ("Audio").getChildFile ("Plug-Ins").getChildFile ("VST3");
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
    // Both data roots are Library folders, so this is /Library/Application Support or
    // ~/Library/Application Support.
    return dataRoot.getChildFile ("Application Support");
}
