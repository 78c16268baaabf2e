#pragma once

#include <juce_core/juce_core.h>

/** Where the outside applications served by the product keep their folders. */
class InstallHelper final
{
public:
    /** The user's Ableton Live "User Library" folder: under the music folder on macOS and Linux, under Documents on
        Windows. */
    static juce::File getMax4LivePath();

    InstallHelper() = delete;
};
