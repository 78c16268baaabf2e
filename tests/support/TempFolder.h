#pragma once

#include <juce_core/juce_core.h>

/** A fresh folder under the system's temp folder, removed again with everything in it. */
class TempFolder final
{
public:
    TempFolder()
        : folder (juce::File::createTempFile ("korvid"))
    {
        folder.createDirectory();
    }

    ~TempFolder() { folder.deleteRecursively(); }

    const juce::File& get() const noexcept { return folder; }
    juce::File operator/ (const juce::String& child) const { return folder.getChildFile (child); }

private:
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (TempFolder)
};
