/*
 * Turns a receipt into the values of the installed-programs entry, then writes, removes or reads
 * that entry through UninstallKey, using the all-users entry only when the scope is
 * InstallScope::allUsers.
 */
#include "install/engine/AppsEntry.h"

#include "core/AppVar.h"

UninstallKey::Values AppsEntry::valuesFor (const Receipt& receipt)
{
    UninstallKey::Values values;
    values.displayName = "KORVID";
    values.displayVersion = receipt.version;
    values.publisher = AppVar::builtCompanyName;
    values.installLocation = receipt.uninstaller.getParentDirectory().getFullPathName();
    values.displayIcon = receipt.uninstaller.getFullPathName();
    values.urlInfoAbout = AppVar::productUrl;

    // The kept copy uninstalls the scope it was installed for: Apps & features asks first, winget does not.
    const auto command = "\"" + receipt.uninstaller.getFullPathName() + "\" uninstall --" + scopeName (receipt.scope);
    values.uninstallString = command;
    values.quietUninstallString = command + " --yes";

    // The estimate counts the kept uninstaller plus every file the receipt lists.
    juce::int64 bytes = receipt.uninstaller.getSize();

    for (const auto& file : receipt.files)
        bytes += file.size;

    // Rounded up to whole KiB: 2049 bytes gives (2049 + 1023) / 1024 = 3.
    values.estimatedSize = (juce::uint32) ((bytes + 1023) / 1024);
    return values;
}

juce::Result AppsEntry::match (InstallScope scope, const std::optional<Receipt>& receipt)
{
    const auto allUsers = scope == InstallScope::allUsers;

    // Where no such list exists, matching succeeds without touching anything.
    if (! UninstallKey::isSupported())
        return juce::Result::ok();

    // With no receipt, or one keeping no uninstaller, the entry is removed rather than written
    // with an empty command.
    if (! receipt || receipt->uninstaller == juce::File())
        return UninstallKey::remove (allUsers, keyName);

    return UninstallKey::write (allUsers, keyName, valuesFor (*receipt));
}

std::optional<UninstallKey::Values> AppsEntry::read (InstallScope scope)
{
    return UninstallKey::read (scope == InstallScope::allUsers, keyName);
}
