#pragma once

#include <juce_core/juce_core.h>

/** A recorded failure: what went wrong and which check or operation saw it. */
struct Error final
{
    juce::String message;
    juce::String context;
};
