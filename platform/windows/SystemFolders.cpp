#include "platform/SystemFolders.h"

#include "platform/windows/KnownFolder.h"

// Windows' table: every folder as the shell gives it, so that a redirected one is followed.

juce::File SystemFolders::home() { return KnownFolder::get (KnownFolder::Which::profile); }

juce::File SystemFolders::vst3Folder (bool allUsers)
{
    if (allUsers)
        return KnownFolder::get (KnownFolder::Which::commonProgramFiles).getChildFile ("VST3");

    // Where hosts look for one user's plug-ins when the shared folder is not the user's to write.
    return KnownFolder::get (KnownFolder::Which::localAppData)
        .getChildFile ("Programs")
        .getChildFile ("Common")
        .getChildFile ("VST3");
}

juce::File SystemFolders::liveUserLibrary()
{
    return KnownFolder::get (KnownFolder::Which::documents).getChildFile ("Ableton").getChildFile ("User Library");
}

juce::File SystemFolders::dataRoot (bool allUsers)
{
    // The roaming AppData and ProgramData the shell gives: a redirected AppData is followed.
    return KnownFolder::get (allUsers ? KnownFolder::Which::programData : KnownFolder::Which::roamingAppData);
}

juce::File SystemFolders::applicationsBelow (const juce::File& dataRoot) { return dataRoot; }
