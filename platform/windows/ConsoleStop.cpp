#include "platform/windows/ConsoleStop.h"

#include "platform/windows/Win32.h"

#include <atomic>

namespace
{
// Written by the handler only, but for the reset in watch(), which comes before the handler is in place.
std::atomic<int> first{ 0 };
// Whether a change is watched: otherwise the handler notes nothing and leaves the event to the system.
std::atomic<bool> watching{ false };
// Set when watching stops, reset when it starts: what a handler for closing the console, logging off or shutting down
// waits for, since Windows ends the process as soon as that handler returns. Made once and kept for the process's life.
std::atomic<HANDLE> changeEnded{ nullptr };

constexpr int sigHup = 1, sigInt = 2, sigTerm = 15;

int signalFor (unsigned long event) noexcept
{
    switch (event)
    {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            return sigInt;
        case CTRL_CLOSE_EVENT:
            return sigHup;
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            return sigTerm;
        default:
            return 0;
    }
}

BOOL WINAPI onConsoleEvent (DWORD event) { return ConsoleStop::handle (event) ? TRUE : FALSE; }
} // namespace

void ConsoleStop::watch()
{
    if (changeEnded.load() == nullptr)
        changeEnded = ::CreateEventW (nullptr, TRUE, FALSE, nullptr);

    if (const auto ended = changeEnded.load(); ended != nullptr)
        ::ResetEvent (ended);

    first = 0;
    watching = true;
    // Added last, asked first: before any other handler, and the system's default last of all.
    ::SetConsoleCtrlHandler (onConsoleEvent, TRUE);
}

void ConsoleStop::stopWatching()
{
    watching = false;
    ::SetConsoleCtrlHandler (onConsoleEvent, FALSE);

    // Manual reset: every handler still waiting lets Windows end the process now that the change is over.
    if (const auto ended = changeEnded.load(); ended != nullptr)
        ::SetEvent (ended);
}

int ConsoleStop::noted() noexcept { return first.load(); }

bool ConsoleStop::handle (unsigned long event) noexcept
{
    const auto signal = signalFor (event);

    // Not watching (the handler is on its way out), or an event it does not know: the default handling stands.
    if (signal == 0 || ! watching.load())
        return false;

    // The first request counts; a second Ctrl-C must not turn it into another.
    int none = 0;
    first.compare_exchange_strong (none, signal);

    // Ctrl-C and Ctrl-Break: handled, the process goes on and the change looks at what was noted where it may stop.
    if (signal == sigInt)
        return true;

    // Closing the console, logging off, shutting down: the process ends once this returns, whatever it returns. It
    // waits for the change to roll back or finish, but no longer than Windows waits for it.
    if (const auto ended = changeEnded.load(); ended != nullptr)
        ::WaitForSingleObject (ended, graceMilliseconds);

    return true;
}
