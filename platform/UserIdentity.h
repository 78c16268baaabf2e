#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/** Whom the process acts as: the user and groups the kernel checks each access against. The identity is the
    whole process's, every thread's. */
class UserIdentity final
{
public:
    /** Whether a process started with more rights than a home's owner may take on that owner's identity for the
        home (root with a HOME that someone else owns). Not on Windows: an installer runs as the user who started it
        (asInvoker), no account is root, and the home is the user profile the shell gives, named in UTF-16. */
    static const bool actsForHomeOwners;

    /** The user the process acts as now. */
    static juce::uint32 effective() noexcept;

    /** The home the user database gives the user who started the process; nullptr when it has none. The text
        lives until the next look-up in that database. */
    static const char* accountHome();

    /** The primary group the user database gives uid. */
    static std::optional<juce::uint32> primaryGroupOf (juce::uint32 uid);

    /** The user's supplementary groups, as a login of theirs would have them, gid among them. */
    static std::vector<juce::uint32> groupsOf (juce::uint32 uid, juce::uint32 gid);

    /** Acts as root again: root first gives back the right to change groups. */
    static bool becomeRoot() noexcept;

    /** Acts as uid with gid and groups, from root (taken back first when the process acts as someone else). */
    static bool become (juce::uint32 uid, juce::uint32 gid, const std::vector<juce::uint32>& groups) noexcept;

    UserIdentity() = delete;
};
