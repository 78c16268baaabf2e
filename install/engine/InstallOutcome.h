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
    /** The stop request (a signal number, see StopSignal) that ended the install before anything took its place;
        0 otherwise. A request that came once the items were being swapped let the change finish. */
    int stoppedBy = 0;
};
