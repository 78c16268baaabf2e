#pragma once

#include <juce_core/juce_core.h>

/** What the platform's fonts ask of a window that names a family. */
class SystemFonts final
{
public:
    /** The family with the same metrics that should stand in for family when that is not installed; empty when the
        system finds a face for any family itself. */
    static juce::String standInFor (const juce::String& family);

    SystemFonts() = delete;
};
