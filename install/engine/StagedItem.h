#pragma once

#include <juce_core/juce_core.h>

/** A new file or folder built next to its final place under a hidden name, and put in place in one
    step once it is complete. The old item is kept under the hidden name until commit(), so that
    restore() can put it back as it was. */
class StagedItem final
{
public:
    /** Picks the hidden name; creates nothing. */
    explicit StagedItem (const juce::File& target);

    /** Removes whatever lies under the hidden name: the new item when it was never placed or was
        restored, nothing once committed. A placed item that was neither committed nor restored is
        left for the next run's clean-up. */
    ~StagedItem();

    const juce::File& getPath() const noexcept { return staged; }
    const juce::File& getTarget() const noexcept { return target; }
    /** Where the old item waits when the file system cannot swap. */
    const juce::File& getAsidePath() const noexcept { return aside; }

    /** Puts the staged item in place of the target. An existing target trades places with the staged
        item in one step, so the final path always holds a whole item; where the file system cannot
        swap, the old item is renamed aside first. A target that is a folder is replaced only when
        mayReplaceFolder is set. The caller syncs the target's folder afterwards. On failure nothing has
        changed, and the result says why. */
    juce::Result place (bool mayReplaceFolder);

    /** For an item that leaves without a successor: moves the item at target to the aside name in one rename,
        so it is whole or not moved at all. restore() brings it back, commit() removes it. Nothing at target is
        fine (nothing moved). On failure the result holds the system's word for why. */
    juce::Result moveAside();

    /** After a failed place() or moveAside(): whether the old item stayed because this user may not remove it
        (no right, a read-only or busy file system), which the user can act on, rather than for another reason. */
    bool wasRefused() const noexcept { return refused; }

    /** Undoes place() or moveAside(): the old item returns to the target as it was, or, when there was none, the
        new item leaves it. */
    juce::Result restore();

    /** Drops the old item that place() kept; the new item stays for good. */
    void commit();

    /** Removes hidden items that runs of this installer left next to target when they were killed:
        only items of exactly the staged shape, owned by this user, of a process that is gone. */
    static void removeLeftovers (const juce::File& target);

    /** Whether the item at target (which must exist) may be removed or replaced by this process. */
    static bool canRemove (const juce::File& target);

    /** Removes the item at path: a folder with everything in it (a link to a folder only as the link). True when
        nothing is left there. */
    static bool removeItem (const juce::File& item);

    /** Whether something, even a dangling symbolic link, is at path. */
    static bool itemExists (const juce::File& path);

private:
    enum class State
    {
        staged,
        swapped,    // the old item waits under the staged name
        movedAside, // the old item waits under the aside name
        placedNew,  // there was no old item
        leftAside,  // the item left its place without a successor and waits under the aside name
        committed
    };

    static juce::String prefixFor (const juce::File& target);

    juce::File target, staged, aside;
    State state = State::staged;
    bool refused = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StagedItem)
};
