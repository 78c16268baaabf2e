#pragma once

#include <juce_core/juce_core.h>

/** Root's rights for a step in the system plug-in folder while the installer acts for a home's owner; does
    nothing in an ordinary run, or for any other folder: those are worked on with the owner's rights. */
class ScopedRootRights final
{
public:
    /** Takes root's rights back for work in folder when that is the system plug-in folder or lies below it. */
    explicit ScopedRootRights (const juce::File& folder);
    ~ScopedRootRights();

private:
    bool raised = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedRootRights)
};
