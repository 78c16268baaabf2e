#include "core/AppPath.h"

#include "core/AppVar.h"

juce::File AppPath::rootPath;
bool AppPath::rootPathExists = false;
juce::File AppPath::logPath;
juce::File AppPath::assetPath;
juce::File AppPath::themePath;
juce::File AppPath::helpPath;
juce::File AppPath::dataPath;
juce::File AppPath::downloadPath;
juce::File AppPath::backupPath;
juce::File AppPath::dbPath;

juce::File AppPath::getUserDataDirectory() { return getDataDirectory (getApplicationDataRoot (2)); }

juce::File AppPath::getDataDirectory (const juce::File& applicationDataRoot)
{
    return applicationDataRoot.getChildFile ("Application Support")
        .getChildFile (AppVar::companyName)
        .getChildFile (AppVar::productName);
}

juce::File AppPath::getMaxPluginCacheDirectory (const juce::File& applicationDataRoot)
{
    return applicationDataRoot.getChildFile ("Application Support")
        .getChildFile ("Cycling '74")
        .getChildFile ("Max 8")
        .getChildFile ("Settings")
        .getChildFile ("VST3s");
}

juce::File AppPath::getApplicationDataRoot (int dataLocation)
{
    return juce::File::getSpecialLocation (dataLocation == 2 ? juce::File::userApplicationDataDirectory
                                                             : juce::File::commonApplicationDataDirectory);
}

void AppPath::setApplicationsPaths (const juce::String& databaseFileName)
{
    if (! rootPathExists)
        return;

    logPath = rootPath.getChildFile ("log");
    assetPath = rootPath.getChildFile ("asset");
    themePath = rootPath.getChildFile ("theme");
    helpPath = rootPath.getChildFile ("help");
    dataPath = rootPath.getChildFile ("data");
    downloadPath = rootPath.getChildFile ("download");
    backupPath = dataPath.getChildFile ("backup");
    dbPath = dataPath.getChildFile (databaseFileName);
}
