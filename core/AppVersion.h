#pragma once

#include <juce_core/juce_core.h>

/** Access to the tokens of AppVar::version. */
class AppVersion final
{
public:
    /** AppVar::version split at every "."; empty for an empty version. */
    static juce::StringArray getArray();

    AppVersion() = delete;
};
