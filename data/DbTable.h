#pragma once

#include <juce_core/juce_core.h>

/** The names of the product database's tables. */
class DbTable final
{
public:
    static const juce::String settings;
    static const juce::String midiTargetDevices;
    static const juce::String midiTargetParameters;

    DbTable() = delete;
};
