#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The kernel locks (FileLock) of one installation on what it may share with another: each destination folder
    and the product data root, with the folders above them up to the user's home. Taken without waiting, all
    or none; released when the object goes, or by the kernel when the process dies. Installs for two users,
    or into separate folders, take separate locks and run side by side. */
class InstallLock final
{
public:
    /** Tries to lock the folders for paths (destinations that may not exist yet). */
    explicit InstallLock (const juce::StringArray& paths);

    /** Lets go of every lock. */
    ~InstallLock();

    /** True when every lock was taken. */
    bool isHeld() const noexcept { return held; }

    /** True when a lock was not taken because another installation holds it; false when a lock could not be taken
        for another reason (whyNotHeld() says which). */
    bool isHeldByAnother() const noexcept { return ! held && failure.isEmpty(); }

    /** What to tell the user when a lock was not taken: busyMessage, or why a folder could not be locked. */
    juce::String whyNotHeld() const;

    /** What a second installer says when the lock is taken. */
    static constexpr const char* busyMessage =
        "Another installation of KORVID is in progress. Please wait until it has finished.";

private:
    bool lockFolder (const juce::File& folder);

    std::vector<int> descriptors;
    bool held = false;
    /** Why a folder could not be locked, when not because another installation holds it. */
    juce::String failure;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstallLock)
};
