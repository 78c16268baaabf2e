#pragma once

#include "core/DataLocation.h"
#include "install/engine/Payload.h"

#include <juce_core/juce_core.h>

/** What one installation is asked to do: the folders the items go to and the bytes to put there.
    Plain values, copied from the user's choices, so that the install can run on another thread
    while the window keeps its own record. */
struct InstallRequest final
{
    DataLocation dataLocation = DataLocation::user;
    juce::String dataPath;
    juce::String pluginPath;
    juce::String maxPath;
    /** The VST3 plug-in and the manual always go in; the Max for Live device only when chosen. Without it,
        maxPath plays no part. */
    bool withMaxDevice = true;
    Payload payload = Payload::embedded();
};
