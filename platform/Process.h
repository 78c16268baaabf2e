#pragma once

#include <juce_core/juce_core.h>

/** This process and the others on the machine, as far as the installer needs them. */
class Process final
{
public:
    /** This process's id. */
    static int id() noexcept;

    /** Whether no process with that id exists any more; one that exists but is another user's is not gone. */
    static bool isGone (int pid) noexcept;

    /** Whether the process's standard error is a terminal. */
    static bool errorGoesToTerminal() noexcept;

    /** Sets an environment variable for this process and its children, unless it is set already. */
    static void setEnvironmentDefault (const char* name, const char* value);

    Process() = delete;
};
