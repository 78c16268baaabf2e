#include "install/Discovery.h"

#include "core/AppPath.h"
#include "core/AppVar.h"
#include "core/DiskSync.h"
#include "core/HomeOwner.h"
#include "core/ScopedRootRights.h"
#include "data/DatabaseStep.h"
#include "install/InstallHelper.h"
#include "install/InstallRecord.h"
#include "install/InstalledRelease.h"

Discovery::Result Discovery::discover()
{
    // Whom the installer acts as in the home is settled before the first file is looked at.
    HomeOwner::actAsHomeOwner();

    // The paths below are made from the identity strings, so they come first.
    AppVar::set (AppVar::builtCompanyName, AppVar::builtProductName);

    Result result;
    result.newVersion = Version (AppVar::installerVersion);
    result.dataLocation = 2;
    result.dataPath = AppPath::getUserDataDirectory().getFullPathName();

    const auto pluginFolder = getDefaultPluginFolder();
    // Without write access this fails quietly; the options page then shows whether the folder is usable.
    if (! pluginFolder.exists())
    {
        const ScopedRootRights rights (pluginFolder);
        DiskSync::createFolder (pluginFolder);
    }
    result.pluginPath = pluginFolder.getFullPathName();
    result.pluginPathValid = result.pluginPath.containsIgnoreCase ("vst3");

    const auto maxFolder = getDefaultMaxFolder();
    result.maxPath = maxFolder.getFullPathName();
    result.maxPathValid = maxFolder.exists();

    AppPath::set (AppPath::getUserDataDirectory(), "korvid.db");

    // An install cut off by a power cut or a kill left its record: its items are brought to one release
    // before anything reads them. A record of an installer still running is left to it.
    InstallRecord::recoverIfIdle (AppPath::rootPath);

    // The release already in the VST3 folder this install will use: the header shows it, and the options
    // page asks before a newer one is overwritten.
    result.installedRelease = InstalledRelease::read (pluginFolder);

    const auto earlier = DatabaseStep::readEarlierMaxPath();

    // A folder from the product database is a suggestion: run for another user's home, only one inside that
    // home is taken (the folder chooser can still pick any other).
    if (earlier.isNotEmpty()
        && (! HomeOwner::isActingForOwner()
            || (juce::File::isAbsolutePath (earlier) && HomeOwner::isInsideHome (juce::File (earlier)))))
        result.maxPath = earlier;

    return result;
}

juce::File Discovery::getDefaultPluginFolder()
{
    return juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory)
        .getChildFile ("Audio")
        .getChildFile ("Plug-Ins")
        .getChildFile ("VST3");
}

juce::File Discovery::getDefaultMaxFolder()
{
    return InstallHelper::getMax4LivePath()
        .getChildFile ("Presets")
        .getChildFile ("MIDI Effects")
        .getChildFile ("Max MIDI Effect");
}
