#pragma once

#include "core/DataLocation.h"
#include "core/InstallScope.h"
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
        DataLocation dataLocation = DataLocation::user;
        juce::String dataPath;
        /** For whom the install is made unless the user says otherwise: all users when the process has an
            administrator's rights and the system folder can be written, else the user alone. */
        InstallScope scope = InstallScope::currentUser;
        /** The VST3 folder of that scope: the system one, or the user's own. */
        juce::String pluginPath;
        bool pluginPathValid = false;
        /** True when pluginPath is the user's own folder. */
        bool pluginPathPerUser = false;
        juce::String maxPath;
        bool maxPathValid = false;
        /** Whether the Max for Live device goes in unless the user says otherwise: the Max folder offered (the
            default, or the one an earlier install recorded) exists. */
        bool withMaxDevice = false;
        /** The release in the VST3 folder; not set when there is none. */
        Version installedRelease;
    };

    /** Fills the identity strings and the data-root paths (their one writer), creates the system VST3 folder
        when it is missing and may be made, and returns the rest. The user's own folder is only named: the
        install makes it once the user agreed. */
    static Result discover();

    /** The scope an install takes when none is asked for: all users with an administrator's rights (root, or an
        elevated process on Windows) over a system folder that can be written or created, else the user alone. */
    static InstallScope getDefaultScope();

    /** The VST3 folder of a scope: the system one for all users, the user's own for the user alone. */
    static juce::File getPluginFolder (InstallScope scope);

    /** The VST3 folder an install uses by default: that of the default scope. */
    static juce::File getDefaultPluginFolder();

    /** The VST3 folder every host scans for all users: /usr/local/lib/vst3 on Linux, /Library/Audio/Plug-Ins/VST3
        on macOS. */
    static juce::File getSystemPluginFolder();

    /** The VST3 folder of the user alone: ~/.vst3 on Linux, ~/Library/Audio/Plug-Ins/VST3 on macOS. */
    static juce::File getUserPluginFolder();

    /** Whether this process can write folder, or create it with its missing parents: judged with its effective
        identity, and as root when it acts for a home's owner and folder lies outside that home. */
    static bool canWriteOrCreate (const juce::File& folder);

    /** The default folder of the Max for Live device, below the user's Ableton User Library. */
    static juce::File getDefaultMaxFolder();

    Discovery() = delete;
};
