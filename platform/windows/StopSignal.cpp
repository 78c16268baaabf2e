#include "platform/StopSignal.h"

// Not yet watched on Windows: a console's Ctrl-C still ends the process at once.
StopSignal::Scope::Scope() {}
StopSignal::Scope::~Scope() {}

int StopSignal::received() noexcept { return 0; }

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
