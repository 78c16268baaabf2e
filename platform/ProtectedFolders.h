#pragma once

#include <juce_core/juce_core.h>

/** Places no uninstall ever removes from, whatever a receipt names: the operating system's own folder, and the
    homes (profiles) of other users. A receipt is an ordinary file that its user, or anyone who could write it,
    may have changed. */
class ProtectedFolders final
{
public:
    /** Why nothing at path may be removed ("the Windows folder", "another user's profile"); empty when it may. */
    static juce::String whyProtected (const juce::File& path);

    ProtectedFolders() = delete;
};
