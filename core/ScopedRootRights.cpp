/*
 * Switches to root's rights when HomeOwner allows it for the folder, and back only if that switch
 * returned true.
 */
#include "core/ScopedRootRights.h"

#include "core/HomeOwner.h"

ScopedRootRights::ScopedRootRights (const juce::File& folder)
{
    if (HomeOwner::mayUseRootRights (folder))
        raised = HomeOwner::switchTo (true);
}

ScopedRootRights::~ScopedRootRights()
{
    if (raised)
        HomeOwner::switchTo (false);
}
