#pragma once

#include <juce_core/juce_core.h>

/** Whom the installer acts as inside the user's home. Started with more rights than the home's owner (root
    with a HOME that belongs to someone else, as sudo often leaves it), it acts as that owner: every file it
    makes in the home is the owner's, with the modes an ordinary run gives, and the kernel checks every access
    there as the owner's, so no link planted in the home reaches anything the owner could not. Root's rights
    come back only for the system plug-in folder, through ScopedRootRights. Everything else outside the home,
    whatever a file in the home names, is worked on with the owner's rights. */
class HomeOwner final
{
public:
    /** Looks at HOME and the process's rights, once, before any file is touched, and takes on the home owner's
        identity when needed. Fails with why the installer must not go on: a HOME whose name is not UTF-8,
        or, while running with more rights than its owner, one that is a link or cannot be looked at. Later calls
        return the first answer. */
    static juce::Result actAsHomeOwner();

    /** Whether actAsHomeOwner() will act for (or already acts for) another user: root with a HOME that someone
        else owns. Changes nothing, so it can be asked before the identity is settled. */
    static bool isRootForAnotherHome();

    /** True when the process runs as root on behalf of another user's home. */
    static bool isActingForOwner() noexcept;

    /** The home as found at start-up. */
    static juce::File getHome();

    /** Whether path lies inside the home (the home itself included), judged by its text. */
    static bool isInsideHome (const juce::File& path);

    /** Whether a step in folder runs with root's rights: only while acting for a home's owner, and only in the
        system plug-in folder itself (the items in it; work inside the bundle keeps the rights its step took). */
    static bool mayUseRootRights (const juce::File& folder);

    /** Whether folder, named by something in the home (a receipt, a record, the product database), may be used:
        always in an ordinary run; acting for a home's owner, only inside the home, or, when mayBeSystemPluginFolder,
        the system plug-in folder itself. The home is the owner's to write, so nothing in it may lead root
        elsewhere. */
    static bool isTrusted (const juce::File& folder, bool mayBeSystemPluginFolder);

    /** The first of path's folders below the home, or path itself, that is a symbolic link: where a path
        inside the home cannot be trusted. juce::File() when there is none, or when path lies outside the home. */
    static juce::File linkInside (const juce::File& path);

    /** linkInside() of each path in turn, the first link found; a folder the paths share is looked at once. */
    static juce::File linkInside (const juce::Array<juce::File>& paths);

    /** What the installer says when it refuses to run for another user's home. */
    static juce::String refusalFor (const juce::File& home, const juce::String& reason);

    HomeOwner() = delete;

private:
    friend class ScopedRootRights;
    /** Switches the effective identity: to root when toRoot, else back to the home's owner. */
    static bool switchTo (bool toRoot) noexcept;
};
