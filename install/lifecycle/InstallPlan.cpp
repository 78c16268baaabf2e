#include "install/lifecycle/InstallPlan.h"

#include "core/TextValue.h"
#include "install/lifecycle/BundleVersion.h"
#include "install/lifecycle/ReceiptCheck.h"

namespace
{
/** A folder as the user gave it, absolute and normalised, so that everything after works on the same path. */
juce::String normalised (const juce::String& folder)
{
    return folder.isEmpty() ? folder : TextValue::toFile (folder).getFullPathName();
}
} // namespace

InstallPlan::InstallPlan (const Discovery::Result& discovered, const Choices& choices)
    : found (discovered)
{
    request.scope = found.scope;

    // A folder the user names is the user's own install unless it is the shared one, or all users are asked for.
    if (choices.scope)
        request.scope = *choices.scope;
    else if (choices.vst3Folder.isNotEmpty())
        request.scope = TextValue::toFile (choices.vst3Folder) == Discovery::getSystemPluginFolder()
                                && found.scope == InstallScope::allUsers
                            ? InstallScope::allUsers
                            : InstallScope::currentUser;

    request.dataLocation = found.dataLocation;
    // Run elevated for a user, perhaps with another account's rights: the user's own data folder, not the
    // administrator's, takes the manual and the product database.
    request.dataPath = choices.dataFolder.isNotEmpty() ? normalised (choices.dataFolder) : found.dataPath;

    request.pluginPath =
        normalised (choices.vst3Folder.isNotEmpty() ? choices.vst3Folder
                                                    : Discovery::getPluginFolder (request.scope).getFullPathName());

    // The device goes where a Max folder was named; without one, where Live's User Library is found. Everybody
    // else (any other VST3 host, Linux) gets the plug-in and the manual.
    request.withMaxDevice = choices.maxDevice.value_or (choices.maxFolder.isNotEmpty() || found.withMaxDevice);
    request.maxPath =
        request.withMaxDevice ? normalised (choices.maxFolder.isNotEmpty() ? choices.maxFolder : found.maxPath) : "";
}

InstallPlan::InstallPlan (const Discovery::Result& discovered, const InstallRequest& requested)
    : found (discovered)
    , request (requested)
{
}

InstallPlan InstallPlan::forRepair (const Discovery::Result& found, const Receipt& receipt)
{
    // The receipt's folders as they are: they are the ones the items went into.
    InstallRequest request;
    request.scope = receipt.scope;
    request.dataLocation = found.dataLocation;
    request.dataPath = found.dataPath;
    request.pluginPath = receipt.vst3Folder.getFullPathName();
    // What was installed, no more: a device left out stays out.
    request.withMaxDevice = receipt.hasItem (ProductItem::device);
    request.maxPath = request.withMaxDevice ? receipt.maxFolder.getFullPathName() : juce::String();
    return { found, request };
}

InstallPlan::Installed InstallPlan::findInstalled() const
{
    const auto folder = TextValue::toFile (request.pluginPath);
    Installed installed;
    installed.release = found.pluginPath.isNotEmpty() && folder == TextValue::toFile (found.pluginPath)
                            ? found.installedRelease
                            : BundleVersion::read (folder);
    installed.newer = isNewer (installed.release, found.newVersion);
    return installed;
}

bool InstallPlan::isNewer (const Version& installed, const Version& release)
{
    return installed.isSet() && installed > release;
}

std::optional<Receipt> InstallPlan::findUnchanged() const
{
    // Nothing to do, and nothing is written, not even a backup.
    if (auto receipt = Receipt::read (request.recordFolder());
        receipt && receipt->databaseRecorded && receipt->sameInstallAs (Receipt::forInstall (request, request.payload))
        && ReceiptCheck::verify (*receipt).isIntact())
        return receipt;

    return std::nullopt;
}
