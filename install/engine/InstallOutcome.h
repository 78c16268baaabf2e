#pragma once

#include <juce_core/juce_core.h>

/** How an installation ended: success, or the message that tells the user why it failed. */
struct InstallOutcome final
{
    InstallOutcome() = default;
    InstallOutcome (bool succeeded, juce::String text)
        : success (succeeded)
        , message (std::move (text))
    {
    }

    bool success = false;
    juce::String message;
    /** The Max for Live device that an earlier install put in and this one left out, removed with the change;
        none otherwise. */
    juce::File removedDevice;
};
