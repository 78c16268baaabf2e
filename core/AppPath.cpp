/*
 * Holds the product's data root and the folders derived from it in one static Paths value. Callers
 * read it only through const references bound to that value's members, so each reference sees
 * every later set(). set builds a complete replacement and assigns it in one step. The other
 * functions build folders from SystemFolders, KeptProgram and the current AppVar company and
 * product names each time they are called, and they cache nothing.
 */
#include "core/AppPath.h"

#include "core/AppVar.h"
#include "core/ProductLayout.h"
#include "platform/KeptProgram.h"
#include "platform/SystemFolders.h"

AppPath::Paths AppPath::paths;
// Each reference is an alias of a member of paths, not a copy, so it always shows the value from
// the latest set().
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
    // fresh starts with empty Files and rootExists false, so an empty root leaves every derived
    // path empty.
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
        // backup and the database lie under data, not directly under root, e.g. root/data/backup
        // and root/data/<databaseFileName>.
        fresh.backup = fresh.data.getChildFile ("backup");
        fresh.db = fresh.data.getChildFile (databaseFileName);
    }

    // Assigning the whole struct means readers never see old and new paths mixed.
    paths = fresh;
}

juce::File AppPath::getUserDataDirectory() { return getDataDirectory (getApplicationDataRoot (DataLocation::user)); }

juce::File AppPath::getDataDirectory (const juce::File& applicationDataRoot)
{
    return SystemFolders::applicationsBelow (applicationDataRoot)
        .getChildFile (AppVar::companyName)
        .getChildFile (AppVar::productName);
}

juce::File AppPath::getMachineDirectory() { return getDataDirectory (getApplicationDataRoot (DataLocation::common)); }

juce::File AppPath::getKeptUninstaller (InstallScope scope)
{
    const auto base = KeptProgram::baseFolder (scope == InstallScope::allUsers);

    // An empty base means this platform keeps no program, so the result is empty rather than
    // company/product/uninstaller resolved from nowhere.
    if (base == juce::File())
        return {};

    return base.getChildFile (AppVar::companyName)
        .getChildFile (AppVar::productName)
        .getChildFile (ProductLayout::uninstallerName);
}

juce::File AppPath::getMaxPluginCacheDirectory (const juce::File& applicationDataRoot)
{
    return SystemFolders::maxPluginCache (applicationDataRoot);
}

juce::File AppPath::getApplicationDataRoot (DataLocation dataLocation)
{
    // Any location other than user, that is common, asks SystemFolders for the shared root.
    return SystemFolders::dataRoot (dataLocation != DataLocation::user);
}

juce::File AppPath::getSystemPluginFolder() { return SystemFolders::vst3Folder (true); }
