#pragma once

#include <juce_core/juce_core.h>

/** Root's rights for a step outside the home (the system plug-in folder) while the installer acts for a
    home's owner; does nothing in an ordinary run, or when the step's folder lies inside the home. */
class ScopedRootRights final
{
public:
    /** Takes root's rights back for work in folder when that lies outside the home. */
    explicit ScopedRootRights (const juce::File& folder);
    ~ScopedRootRights();

private:
    bool raised = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedRootRights)
};
