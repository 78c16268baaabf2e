#pragma once

#include "install/lifecycle/Discovery.h"

#include <juce_core/juce_core.h>
#include <unistd.h>

/** Removes what discovery and an install leave below the test's HOME and, as root, in the private system folders,
    so that each test starts from a machine without the product. */
inline void wipeInstallerFolders()
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    home.getChildFile (".config").deleteRecursively();
    home.getChildFile ("Music").deleteRecursively();
    home.getChildFile (".vst3").deleteRecursively();

    if (geteuid() == 0)
    {
        juce::File ("/opt/Audio").deleteRecursively();
        Discovery::getSystemPluginFolder().deleteRecursively();
    }
}
