#pragma once

#include "core/AppVar.h"
#include "core/DataLocation.h"
#include "core/InstallScope.h"
#include "core/Version.h"

#include <juce_core/juce_core.h>

/** The user's choices and the installation's outcome, shared by the pages, the main component and
    the install procedure. */
struct Data final
{
    Data() = default;

    DataLocation dataLocation = DataLocation::user;
    /** For whom the install is made, as the user chose it. */
    InstallScope scope = InstallScope::currentUser;
    /** Whether the process has an administrator's rights; without them, an install for all users asks for them
        where the platform can (Windows), and is not offered where it cannot. */
    bool elevated = false;
    bool canAskForRights = false;
    Version currentVersion;
    Version newVersion{ AppVar::installerVersion };
    Version userLocationVersion;
    Version commonLocationVersion;
    juce::String maxPath;
    juce::String pluginPath;
    juce::String dataPath;
    juce::String errorMessage;
    /** After a successful install whose database step failed: what that means for the product. */
    juce::String databaseMessage;
    bool pluginPathValid = false;
    bool maxPathValid = false;
    /** Whether the Max for Live device goes in; the plug-in and the manual always do. */
    bool installMaxDevice = false;
    /** After an install that left the device out: the device an earlier install put in, now removed. */
    juce::String removedDevicePath;
    bool overwriteAccepted = true;
    bool installed = false;

    JUCE_DECLARE_NON_COPYABLE (Data)
};
