#pragma once

#include "core/AppPath.h"
#include "core/DataLocation.h"
#include "core/InstallScope.h"
#include "core/TextValue.h"
#include "install/engine/Payload.h"

#include <juce_core/juce_core.h>

/** What one installation is asked to do: the folders the items go to and the bytes to put there.
    Plain values, copied from the user's choices, so that the install can run on another thread
    while the window keeps its own record. */
struct InstallRequest final
{
    /** For all users, the receipt and the record of the change belong to the machine (recordFolder()); for the user
        alone, to the data folder. */
    InstallScope scope = InstallScope::currentUser;
    DataLocation dataLocation = DataLocation::user;
    juce::String dataPath;
    juce::String pluginPath;
    juce::String maxPath;
    /** The VST3 plug-in and the manual always go in; the Max for Live device only when chosen. Without it,
        maxPath plays no part. */
    bool withMaxDevice = true;
    Payload payload = Payload::embedded();
    /** Whether a copy of the installer stays to uninstall the product, with its entry in the system's list of
        programs (where the platform has them); the engine's tests of everything else leave both out. */
    bool keepUninstaller = true;

    /** Where the kept uninstaller goes; none when none is kept. */
    juce::File keptUninstaller() const { return keepUninstaller ? AppPath::getKeptUninstaller (scope) : juce::File(); }

    /** Where the receipt and the record of the change are kept. */
    juce::File recordFolder() const
    {
        return scope == InstallScope::allUsers ? AppPath::getMachineDirectory() : TextValue::toFile (dataPath);
    }
};
