#include "install/lifecycle/Discovery.h"

#include "core/AppPath.h"
#include "core/AppVar.h"
#include "core/HomeOwner.h"
#include "core/ScopedRootRights.h"
#include "core/TextValue.h"
#include "data/DatabaseKorvid.h"
#include "data/DatabaseStep.h"
#include "install/engine/InstallJournal.h"
#include "install/lifecycle/BundleVersion.h"
#include "install/lifecycle/InstallHelper.h"
#include "platform/DiskSync.h"
#include "platform/Elevation.h"
#include "platform/FileSystem.h"
#include "platform/SystemFolders.h"

Discovery::Result Discovery::discover()
{
    // Whom the installer acts as in the home is settled before the first file is looked at.
    HomeOwner::actAsHomeOwner();

    // The paths below are made from the identity strings, so they come first.
    AppVar::set (AppVar::builtCompanyName, AppVar::builtProductName);

    Result result;
    result.newVersion = Version (AppVar::installerVersion);
    result.dataLocation = DataLocation::user;
    result.dataPath = AppPath::getUserDataDirectory().getFullPathName();

    result.scope = getDefaultScope();
    const auto pluginFolder = getPluginFolder (result.scope);
    result.pluginPathPerUser = result.scope == InstallScope::currentUser;

    // Only the system folder is made before the user agreed; the user's own is the install's to make.
    if (! result.pluginPathPerUser && ! pluginFolder.exists())
    {
        const ScopedRootRights rights (pluginFolder);
        DiskSync::createFolder (pluginFolder, 0755);
    }
    result.pluginPath = pluginFolder.getFullPathName();
    result.pluginPathValid = result.pluginPath.containsIgnoreCase ("vst3");

    const auto maxFolder = getDefaultMaxFolder();
    result.maxPath = maxFolder.getFullPathName();

    AppPath::set (AppPath::getUserDataDirectory(), "korvid.db");

    // An install cut off by a power cut or a kill left its record: its items are brought to one release
    // before anything reads them. A record of an installer still running is left to it.
    InstallJournal::recoverIfIdle (AppPath::rootPath);

    // So is one made for all users, where this process may finish it.
    if (const auto machine = AppPath::getMachineDirectory();
        result.scope == InstallScope::allUsers && machine.isDirectory())
        InstallJournal::recoverIfIdle (machine);

    // So do the scratch copies of a backup killed midway, not only at the next backup. Nothing of ours is reached
    // through a link.
    if (HomeOwner::linkInside (AppPath::backupPath) == juce::File())
        DatabaseKorvid::removeLeftovers();

    // The release already in the VST3 folder this install will use: the header shows it, and the options
    // page asks before a newer one is overwritten.
    result.installedRelease = BundleVersion::read (pluginFolder);

    const auto earlier = DatabaseStep::readEarlierMaxPath();

    // A folder from the product database is a suggestion: run for another user's home, only one inside that
    // home is taken (the folder chooser can still pick any other).
    if (earlier.isNotEmpty()
        && (! HomeOwner::isActingForOwner()
            || (juce::File::isAbsolutePath (earlier) && HomeOwner::isInsideHome (juce::File (earlier)))))
        result.maxPath = earlier;

    // Judged on the folder offered, the earlier one included; the device goes in by default where it exists.
    result.maxPathValid = TextValue::toFile (result.maxPath).exists();
    result.withMaxDevice = result.maxPathValid;
    return result;
}

InstallScope Discovery::getDefaultScope()
{
    return Elevation::isElevated() && canWriteOrCreate (getSystemPluginFolder()) ? InstallScope::allUsers
                                                                                 : InstallScope::currentUser;
}

juce::File Discovery::getPluginFolder (InstallScope scope)
{
    return scope == InstallScope::allUsers ? getSystemPluginFolder() : getUserPluginFolder();
}

juce::File Discovery::getDefaultPluginFolder() { return getPluginFolder (getDefaultScope()); }

juce::File Discovery::getSystemPluginFolder() { return AppPath::getSystemPluginFolder(); }

juce::File Discovery::getUserPluginFolder() { return SystemFolders::vst3Folder (false); }

bool Discovery::canWriteOrCreate (const juce::File& folder)
{
    // The rights the install will work with there: root's, when acting for a home's owner outside the home.
    const ScopedRootRights rights (folder);

    auto existing = folder;
    FileInfo info;

    while (! FileSystem::lookAt (existing, info) && existing.getParentDirectory() != existing)
        existing = existing.getParentDirectory();

    if (! FileSystem::lookThrough (existing, info) || ! info.isFolder())
        return false;

    // A read-only file system counts for root too.
    return FileSystem::mayAccess (existing, FileSystem::write | FileSystem::search);
}

juce::File Discovery::getDefaultMaxFolder()
{
    return InstallHelper::getMax4LivePath()
        .getChildFile ("Presets")
        .getChildFile ("MIDI Effects")
        .getChildFile ("Max MIDI Effect");
}
