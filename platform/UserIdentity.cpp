/*
 * Reads and changes the process's user and groups through the POSIX user database and the set-id
 * calls. Only effective ids change, so root can be taken back later.
 */
#include "platform/UserIdentity.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

const bool UserIdentity::actsForHomeOwners = true;

juce::uint32 UserIdentity::effective() noexcept { return (juce::uint32)::geteuid(); }

const char* UserIdentity::accountHome()
{
    const auto* user = ::getpwuid (::getuid());
    return user != nullptr ? user->pw_dir : nullptr;
}

std::optional<juce::uint32> UserIdentity::primaryGroupOf (juce::uint32 uid)
{
    if (const auto* user = ::getpwuid ((uid_t) uid))
        return (juce::uint32) user->pw_gid;

    return std::nullopt;
}

std::vector<juce::uint32> UserIdentity::groupsOf (juce::uint32 uid, juce::uint32 gid)
{
    // When the user is not in the database, the list holds only gid.
    std::vector<juce::uint32> groups{ gid };

    if (const auto* user = ::getpwuid ((uid_t) uid))
    {
        // 64 is a first guess; when there are more groups, getgrouplist returns -1 and sets count
        // to the number needed, so the list is resized and read again.
        int count = 64;
#if defined(__APPLE__)
        // macOS keeps the older signature, with groups as plain ints.
        using Group = int;
#else
        using Group = gid_t;
#endif
        std::vector<Group> found ((size_t) count);

        if (::getgrouplist (user->pw_name, (Group) gid, found.data(), &count) < 0)
        {
            found.resize ((size_t) count);
            ::getgrouplist (user->pw_name, (Group) gid, found.data(), &count);
        }

        found.resize ((size_t) juce::jmax (0, count));
        groups.clear();

        for (const auto group : found)
            groups.push_back ((juce::uint32) group);
    }

    return groups;
}

bool UserIdentity::becomeRoot() noexcept
{
    // seteuid(0) comes first: only with root's effective id may the process change its group and
    // supplementary groups.
    return ::seteuid (0) == 0 && ::setegid (0) == 0 && ::setgroups (0, nullptr) == 0;
}

bool UserIdentity::become (juce::uint32 uid, juce::uint32 gid, const std::vector<juce::uint32>& groups) noexcept
{
    if (::geteuid() != 0 && ::seteuid (0) != 0)
        return false;

    static_assert (sizeof (gid_t) == sizeof (juce::uint32), "group ids are handed on as they are");
    // Groups first, then the group, then the user last, because once the effective user is no
    // longer root, setgroups and setegid are refused.
    return ::setgroups (groups.size(), reinterpret_cast<const gid_t*> (groups.data())) == 0
           && ::setegid ((gid_t) gid) == 0 && ::seteuid ((uid_t) uid) == 0;
}
