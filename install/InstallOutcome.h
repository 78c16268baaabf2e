#pragma once

#include <juce_core/juce_core.h>

/** How an installation ended: success, or the message that tells the user why it failed. */
struct InstallOutcome final
{
    bool success = false;
    juce::String message;
};
