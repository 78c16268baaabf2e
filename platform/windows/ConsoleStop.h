#pragma once

/** The console control handler behind StopSignal::Scope on Windows. Windows has no SIGINT, SIGTERM or SIGHUP for a
    program to catch: the console calls the process's control handlers (SetConsoleCtrlHandler) instead, each time on a
    thread of its own. Open to the Windows tests, which call the handler as Windows does with the events that wine
    cannot deliver. */
class ConsoleStop final
{
public:
    /** How long the handler for closing the console, logging off or shutting down waits for the change to end: below
        the 5 s after which Windows ends a process whose handler has not returned. */
    static constexpr unsigned long graceMilliseconds = 4500;

    /** Puts the handler first in the process's list, with nothing noted. */
    static void watch();

    /** Takes the handler out again, so that the system's default handling stands, and lets a handler that waits for
        the change's end return. */
    static void stopWatching();

    /** The event noted since watch(), as the POSIX signal it stands for (Ctrl-C and Ctrl-Break SIGINT 2, closing the
        console SIGHUP 1, logging off and shutting down SIGTERM 15); 0 when none. */
    static int noted() noexcept;

    /** What the handler does with a console control event (CTRL_C_EVENT ... CTRL_SHUTDOWN_EVENT): true when it handled
        it (noted while watching; for closing, logging off and shutting down only once stopWatching() was called or the
        grace has passed), false to leave it to the next handler and at last to the system's default. */
    static bool handle (unsigned long event) noexcept;

    ConsoleStop() = delete;
};
