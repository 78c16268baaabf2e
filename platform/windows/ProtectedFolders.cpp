#include "platform/ProtectedFolders.h"

#include "platform/windows/KnownFolder.h"

namespace
{
bool isInside (const juce::File& path, const juce::File& folder)
{
    return folder != juce::File() && (path == folder || path.isAChildOf (folder));
}
} // namespace

juce::String ProtectedFolders::whyProtected (const juce::File& path)
{
    if (isInside (path, KnownFolder::get (KnownFolder::Which::windows)))
        return "the Windows folder";

    // Every profile but the user's own; the shared Public one holds nothing of a user's.
    const auto profiles = KnownFolder::get (KnownFolder::Which::userProfiles);
    const auto own = KnownFolder::get (KnownFolder::Which::profile);

    if (isInside (path, profiles) && ! isInside (path, own) && ! isInside (path, profiles.getChildFile ("Public")))
        return "another user's profile";

    return {};
}
