#pragma once

#include <juce_core/juce_core.h>

/** The copy of the installer that stays on the machine to uninstall the product, where the platform expects one:
    Windows' Apps & features runs it once the downloaded installer is gone. Linux and macOS keep none: their users
    remove the product with the installer they have, or by hand. */
class KeptProgram final
{
public:
    /** The folder below which programs are kept: %ProgramFiles% for all users, %LOCALAPPDATA%\\Programs for one;
        none where the platform keeps no program. */
    static juce::File baseFolder (bool allUsers);

    /** The file of the program that is running. */
    static juce::File ownFile();

    /** The program file to keep: the running one, or on Windows, when the console twin (.com) runs, the window's
        program (.exe) beside it, which Apps & features starts without a console. */
    static juce::File programToKeep();

    /** Removes file, and then its folder when that is empty, once this process has ended: a running program's
        file cannot be removed on Windows. Elsewhere it is removed at once. */
    static juce::Result removeAfterExit (const juce::File& file);

    KeptProgram() = delete;
};
