/*
 * Gives KeptProgram its POSIX behaviour: no program is kept, the running executable is the one to
 * keep, and removal happens at once.
 */
#include "platform/KeptProgram.h"

juce::File KeptProgram::baseFolder (bool) { return {}; }

juce::File KeptProgram::ownFile() { return juce::File::getSpecialLocation (juce::File::currentExecutableFile); }

juce::File KeptProgram::programToKeep() { return ownFile(); }

juce::Result KeptProgram::removeAfterExit (const juce::File& file)
{
    // A running program's file can go at once here.
    if (file.exists() && ! file.deleteFile())
        return juce::Result::fail ("Couldn't remove " + file.getFullPathName());

    // Removes the folder only when it is empty; a failure here is ignored.
    file.getParentDirectory().deleteFile();
    return juce::Result::ok();
}
