#pragma once

#include <juce_core/juce_core.h>

/** Requests from outside to stop (Ctrl-C, SIGTERM, SIGHUP; on Windows the console's Ctrl-C, Ctrl-Break and close)
    while a change is under way. A process killed in the middle of a change leaves its record and hidden copies for
    a later start, and prints nothing, not even the one JSON object a script waits for. While a Scope lives, such a
    request no longer ends the process: it is noted, the change rolls back where it still can or finishes where it
    cannot, and the front end ends with the code that says so. */
class StopSignal final
{
public:
    /** Notes stop requests instead of dying of them, from construction to destruction; the previous handling comes
        back afterwards. Scopes may nest; the outermost one decides when the old handling returns. */
    class Scope final
    {
    public:
        Scope();
        ~Scope();

    private:
        JUCE_DECLARE_NON_COPYABLE (Scope)
    };

    /** The request noted since the outermost Scope began, as its POSIX signal number (SIGINT 2, SIGHUP 1,
        SIGTERM 15; on Windows Ctrl-C and Ctrl-Break count as SIGINT, closing the console as SIGHUP, logging off
        and shutting down as SIGTERM); 0 when none. Safe from any thread. */
    static int received() noexcept;

    /** The signal's name, for messages: "SIGINT", "SIGTERM", "SIGHUP". */
    static juce::String nameOf (int signal);

    /** The exit code a command ends with after stopping for signal: 128 + its number, as a shell reports a
        process that the signal ended. */
    static int exitCodeFor (int signal) noexcept { return 128 + signal; }

    StopSignal() = delete;
};
