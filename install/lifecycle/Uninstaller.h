#pragma once

#include "core/AppPath.h"
#include "install/engine/InstallOutcome.h"
#include "install/engine/Receipt.h"

#include <juce_core/juce_core.h>

/** Takes the product off the machine as a receipt describes it: the bundle folder, the device file and the manual
    file, each whole, all three or none, and then the files an install removes too (the former device file and
    Max's cached plug-in descriptions). The product database, its backups, the log and the data folder hold the
    user's data and stay. */
class Uninstaller final
{
public:
    Uninstaller() = default;

    /** Sets the three items aside under hidden names in their own folders, putting back those already aside
        when one cannot be; then removes them, the other files, and the receipt in dataRoot last, durably. Items
        already missing are fine. The caller holds the install lock of the receipt's folders. On success the
        message says what was kept and where. */
    InstallOutcome uninstall (const Receipt& receipt, const juce::File& dataRoot);

    /** The two application-data roots, below which Max keeps its settings. */
    juce::File userRoot = AppPath::getApplicationDataRoot (DataLocation::user);
    juce::File commonRoot = AppPath::getApplicationDataRoot (DataLocation::common);

    /** The files an uninstall of receipt removes besides its items. */
    juce::Array<juce::File> otherFiles (const Receipt& receipt) const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Uninstaller)
};
