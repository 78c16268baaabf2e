#pragma once

#include <juce_core/juce_core.h>

/** A number for a Windows account (a SID), where the engine compares owners as POSIX user ids: the same SID gives
    the same number, and never 0, which the engine reads as root. */
class AccountNumber final
{
public:
    /** The number of the SID; unknown for none. */
    static juce::uint32 of (void* sid) noexcept;

    /** The number of the account this process acts as: its token's user. */
    static juce::uint32 ofProcess() noexcept;

    /** The number of an item's owner. An item owned by this process's user, or by its token's default owner (the
        Administrators group, for an elevated process: what it creates is theirs), counts as the process's own. */
    static juce::uint32 ofOwner (void* sid) noexcept;

    /** Stands for an owner that could not be read; it is nobody's. */
    static constexpr juce::uint32 unknown = 0xffffffffu;

    AccountNumber() = delete;
};
