#pragma once

#include "core/Version.h"

#include <juce_core/juce_core.h>

/** What the installer finds on the machine before anyone has chosen anything: its identity and release,
    the default folders, the product data root, the release already installed and the Max for Live folder
    an earlier installation recorded. Needs no window, so any front end starts from the same defaults. */
class Discovery final
{
public:
    /** The defaults and findings of one look at the machine. */
    struct Result
    {
        Version newVersion;
        /** 2 for the user's application-data root, 1 for the common one. */
        int dataLocation = 2;
        juce::String dataPath;
        juce::String pluginPath;
        bool pluginPathValid = false;
        juce::String maxPath;
        bool maxPathValid = false;
        /** The release in the VST3 folder; not set when there is none. */
        Version installedRelease;
    };

    /** Fills the identity strings and the data-root paths (their one writer), creates the default VST3
        folder when it is missing (quietly, when that is not allowed), and returns the rest. */
    static Result discover();

    /** The default VST3 folder: Audio/Plug-Ins/VST3 in the common application-data folder. */
    static juce::File getDefaultPluginFolder();

    /** The default folder of the Max for Live device, below the user's Ableton User Library. */
    static juce::File getDefaultMaxFolder();

    Discovery() = delete;
};
