#include "platform/Elevation.h"

#include <cstdlib>
#include <unistd.h>

namespace
{
bool testSaysStandard()
{
    const auto* played = std::getenv (Elevation::testVariable);
    return played != nullptr && *played != 0;
}
} // namespace

bool Elevation::isElevated()
{
    if (testSaysStandard())
        return false;

    // Acting for a home's owner, root keeps its real identity and takes its rights back where it needs them.
    return ::getuid() == 0 || ::geteuid() == 0;
}

Elevation::Answer Elevation::runElevated (const juce::StringArray&, int&) { return Answer::failed; }

bool Elevation::canAsk() noexcept { return false; }
