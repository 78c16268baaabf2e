#include "platform/StopSignal.h"

#include <atomic>
#include <csignal>
#include <mutex>

namespace
{
// Written only by the handler (one writer); lock-free, so the handler may touch it.
std::atomic<int> noted{ 0 };
static_assert (std::atomic<int>::is_always_lock_free);

constexpr int watched[] = { SIGINT, SIGTERM, SIGHUP };

std::mutex scopeMutex;
int depth = 0;
struct sigaction previous[std::size (watched)];

extern "C" void note (int signal)
{
    // The first request counts; a second Ctrl-C must not turn it into another.
    int none = 0;
    noted.compare_exchange_strong (none, signal);
}
} // namespace

StopSignal::Scope::Scope()
{
    const std::lock_guard<std::mutex> lock (scopeMutex);

    if (depth++ > 0)
        return;

    noted = 0;
    struct sigaction action = {};
    action.sa_handler = note;
    sigemptyset (&action.sa_mask);
    // Interrupted reads and writes resume: the change goes on and looks at received() where it may stop.
    action.sa_flags = SA_RESTART;

    for (size_t i = 0; i < std::size (watched); ++i)
        ::sigaction (watched[i], &action, &previous[i]);
}

StopSignal::Scope::~Scope()
{
    const std::lock_guard<std::mutex> lock (scopeMutex);

    if (--depth > 0)
        return;

    for (size_t i = 0; i < std::size (watched); ++i)
        ::sigaction (watched[i], &previous[i], nullptr);
}

int StopSignal::received() noexcept { return noted.load(); }

juce::String StopSignal::nameOf (int signal)
{
    switch (signal)
    {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "signal " + juce::String (signal);
    }
}
