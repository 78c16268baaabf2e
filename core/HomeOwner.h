#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

/** Whom the installer acts as inside the user's home. Started with more rights than the home's owner (root
    with a HOME that belongs to someone else, as sudo often leaves it), it acts as that owner: every file it
    makes in the home is the owner's, with the modes an ordinary run gives, and the kernel checks every access
    there as the owner's, so no link planted in the home reaches anything the owner could not. Root's rights
    come back only for folders outside the home (the system plug-in folder), through ScopedRootRights. */
class HomeOwner final
{
public:
    /** Looks at HOME and the process's rights, once, before any file is touched, and takes on the home owner's
        identity when needed. Returns why the installer must not go on (empty when it may): a HOME that is a
        link or cannot be looked at while running with more rights than its owner. Later calls return the first
        answer. */
    static juce::String actAsHomeOwner();

    /** Whether actAsHomeOwner() will act for (or already acts for) another user: root with a HOME that someone
        else owns. Changes nothing, so it can be asked before the identity is settled. */
    static bool isRootForAnotherHome();

    /** True when the process runs as root on behalf of another user's home. */
    static bool isActingForOwner() noexcept;

    /** The home as found at start-up. */
    static juce::File getHome();

    /** Whether path lies inside the home (the home itself included), judged by its text. */
    static bool isInsideHome (const juce::File& path);

    /** The first of path's folders below the home, or path itself, that is a symbolic link: where a path
        inside the home cannot be trusted. juce::File() when there is none, or when path lies outside the home. */
    static juce::File linkInside (const juce::File& path);

    /** What the installer says when it refuses to run for another user's home. */
    static juce::String refusalFor (const juce::File& home, const juce::String& reason);

    HomeOwner() = delete;

private:
    friend class ScopedRootRights;
    /** Switches the effective identity: to root when toRoot, else back to the home's owner. */
    static bool switchTo (bool toRoot) noexcept;
};
