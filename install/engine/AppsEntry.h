#pragma once

#include "core/InstallScope.h"
#include "install/engine/Receipt.h"
#include "platform/UninstallKey.h"

#include <juce_core/juce_core.h>

#include <optional>

/** The product's entry in the system's list of installed programs (Apps & features on Windows), kept to match the
    receipt of its scope: an install writes it beside its receipt, an uninstall removes it with the receipt, and a
    recovery makes it match the receipt that stands. Nothing on platforms without such a list. */
class AppsEntry final
{
public:
    /** The entry's values for an install that receipt describes. */
    static UninstallKey::Values valuesFor (const Receipt& receipt);

    /** Makes the entry of scope match receipt: written from it, or removed when there is none (or it keeps no
        uninstaller that could remove the product). */
    static juce::Result match (InstallScope scope, const std::optional<Receipt>& receipt);

    /** The entry as it stands for scope; none when there is none. */
    static std::optional<UninstallKey::Values> read (InstallScope scope);

    /** The key's name: also winget's product code for the package. */
    static constexpr const char* keyName = "Tollbergworks KORVID";

    AppsEntry() = delete;
};
