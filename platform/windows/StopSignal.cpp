/*
 * Maps the stop signals onto ConsoleStop's watching of the console's control events, and names the
 * signal numbers received reports.
 */
#include "platform/StopSignal.h"

#include "platform/windows/ConsoleStop.h"

#include <mutex>

// The console's control events stand in for the signals here (platform/windows/ConsoleStop.cpp).

namespace
{
std::mutex scopeMutex;
int depth = 0;
} // namespace

StopSignal::Scope::Scope()
{
    const std::lock_guard<std::mutex> lock (scopeMutex);

    // Scopes nest: a count kept under the mutex starts the watch with the first scope and ends it
    // with the last, whichever threads hold them.
    if (depth++ == 0)
        ConsoleStop::watch();
}

StopSignal::Scope::~Scope()
{
    const std::lock_guard<std::mutex> lock (scopeMutex);

    if (--depth == 0)
        ConsoleStop::stopWatching();
}

int StopSignal::received() noexcept { return ConsoleStop::noted(); }

juce::String StopSignal::nameOf (int signal)
{
    switch (signal)
    {
        case 2:
            return "SIGINT";
        case 15:
            return "SIGTERM";
        case 1:
            return "SIGHUP";
        default:
            return "signal " + juce::String (signal);
    }
}
