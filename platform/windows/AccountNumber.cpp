/*
 * Turns Windows SIDs into 32-bit numbers that stand in for POSIX user ids. The process token's
 * user and default owner are read once into a static. of hashes a SID's bytes, and ofOwner gives
 * either of the token's two SIDs the process's own number.
 */
#include "platform/windows/AccountNumber.h"

#include "platform/windows/Win32.h"

#include <vector>

namespace
{
/** The process token's user and default owner, read once. */
struct ProcessAccounts
{
    ProcessAccounts()
    {
        HANDLE token = nullptr;

        if (! ::OpenProcessToken (::GetCurrentProcess(), TOKEN_QUERY, &token))
            return;

        for (auto [kind, bytes] : { std::pair{ TokenUser, &user }, std::pair{ TokenOwner, &owner } })
        {
            // The first call only asks for the size; a failed read leaves the vector empty, which
            // userSid and ownerSid turn into nullptr.
            DWORD size = 0;
            ::GetTokenInformation (token, kind, nullptr, 0, &size);
            bytes->resize (size);

            if (size == 0 || ! ::GetTokenInformation (token, kind, bytes->data(), size, &size))
                bytes->clear();
        }

        ::CloseHandle (token);
    }

    PSID userSid() const
    {
        return user.empty() ? nullptr : reinterpret_cast<const TOKEN_USER*> (user.data())->User.Sid;
    }

    PSID ownerSid() const
    {
        return owner.empty() ? nullptr : reinterpret_cast<const TOKEN_OWNER*> (owner.data())->Owner;
    }

    std::vector<unsigned char> user, owner;
};

const ProcessAccounts& processAccounts()
{
    static const ProcessAccounts accounts;
    return accounts;
}
} // namespace

juce::uint32 AccountNumber::of (void* sid) noexcept
{
    if (sid == nullptr || ! ::IsValidSid (sid))
        return unknown;

    // FNV-1a over the SID's bytes: SIDs are unique, and a clash of two among the few a machine's files carry is
    // negligible.
    const auto* bytes = static_cast<const unsigned char*> (sid);
    juce::uint32 hash = 2166136261u;

    for (DWORD i = 0; i < ::GetLengthSid (sid); ++i)
        hash = (hash ^ bytes[i]) * 16777619u;

    // 0 means root to the engine and unknown marks an unreadable owner, so a hash that lands on
    // either becomes 1.
    return hash == 0 || hash == unknown ? 1u : hash;
}

juce::uint32 AccountNumber::ofProcess() noexcept { return of (processAccounts().userSid()); }

juce::uint32 AccountNumber::ofOwner (void* sid) noexcept
{
    if (sid == nullptr || ! ::IsValidSid (sid))
        return unknown;

    const auto& accounts = processAccounts();

    // EqualSid compares the SIDs themselves, so a match here never depends on their hashes.
    for (auto* own : { accounts.userSid(), accounts.ownerSid() })
        if (own != nullptr && ::EqualSid (sid, own))
            return ofProcess();

    return of (sid);
}
