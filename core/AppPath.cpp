#include "core/AppPath.h"

#include "core/AppVar.h"
#include "core/ProductLayout.h"
#include "platform/KeptProgram.h"

#if JUCE_WINDOWS
#include "platform/windows/KnownFolder.h"
#endif

AppPath::Paths AppPath::paths;
const juce::File& AppPath::rootPath = AppPath::paths.root;
const bool& AppPath::rootPathExists = AppPath::paths.rootExists;
const juce::File& AppPath::logPath = AppPath::paths.log;
const juce::File& AppPath::assetPath = AppPath::paths.asset;
const juce::File& AppPath::themePath = AppPath::paths.theme;
const juce::File& AppPath::helpPath = AppPath::paths.help;
const juce::File& AppPath::dataPath = AppPath::paths.data;
const juce::File& AppPath::downloadPath = AppPath::paths.download;
const juce::File& AppPath::backupPath = AppPath::paths.backup;
const juce::File& AppPath::dbPath = AppPath::paths.db;

void AppPath::set (const juce::File& root, const juce::String& databaseFileName)
{
    Paths fresh;
    fresh.root = root;

    // An empty root has no children: they would land in the file system's root.
    if (root != juce::File())
    {
        fresh.rootExists = root.exists();
        fresh.log = root.getChildFile ("log");
        fresh.asset = root.getChildFile ("asset");
        fresh.theme = root.getChildFile ("theme");
        fresh.help = root.getChildFile (ProductLayout::helpFolderName);
        fresh.data = root.getChildFile ("data");
        fresh.download = root.getChildFile ("download");
        fresh.backup = fresh.data.getChildFile ("backup");
        fresh.db = fresh.data.getChildFile (databaseFileName);
    }

    paths = fresh;
}

juce::File AppPath::getUserDataDirectory() { return getDataDirectory (getApplicationDataRoot (DataLocation::user)); }

juce::File AppPath::getDataDirectory (const juce::File& applicationDataRoot)
{
#if JUCE_WINDOWS
    return applicationDataRoot.getChildFile (AppVar::companyName).getChildFile (AppVar::productName);
#endif
    return applicationDataRoot.getChildFile ("Application Support")
        .getChildFile (AppVar::companyName)
        .getChildFile (AppVar::productName);
}

juce::File AppPath::getMachineDirectory() { return getDataDirectory (getApplicationDataRoot (DataLocation::common)); }

juce::File AppPath::getKeptUninstaller (InstallScope scope)
{
    const auto base = KeptProgram::baseFolder (scope == InstallScope::allUsers);

    if (base == juce::File())
        return {};

    return base.getChildFile (AppVar::companyName)
        .getChildFile (AppVar::productName)
        .getChildFile (ProductLayout::uninstallerName);
}

juce::File AppPath::getMaxPluginCacheDirectory (const juce::File& applicationDataRoot)
{
#if JUCE_WINDOWS
    return applicationDataRoot.getChildFile ("Cycling '74")
        .getChildFile ("Max 8")
        .getChildFile ("Settings")
        .getChildFile ("VST3s");
#endif
    return applicationDataRoot.getChildFile ("Application Support")
        .getChildFile ("Cycling '74")
        .getChildFile ("Max 8")
        .getChildFile ("Settings")
        .getChildFile ("VST3s");
}

juce::File AppPath::getApplicationDataRoot (DataLocation dataLocation)
{
#if JUCE_WINDOWS
    // The roaming AppData and ProgramData the shell gives: a redirected AppData is followed.
    return KnownFolder::get (dataLocation == DataLocation::user ? KnownFolder::Which::roamingAppData
                                                                : KnownFolder::Which::programData);
#endif
    return juce::File::getSpecialLocation (dataLocation == DataLocation::user
                                               ? juce::File::userApplicationDataDirectory
                                               : juce::File::commonApplicationDataDirectory);
}

juce::File AppPath::getSystemPluginFolder()
{
#if JUCE_MAC
    return juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory)
        .getChildFile ("Audio")
        .getChildFile ("Plug-Ins")
        .getChildFile ("VST3");
#elif JUCE_WINDOWS
    return KnownFolder::get (KnownFolder::Which::commonProgramFiles).getChildFile ("VST3");
#else
    // Where Linux hosts look for plug-ins installed outside the package manager.
    return juce::File ("/usr/local/lib/vst3");
#endif
}
