#pragma once

#include <juce_core/juce_core.h>

/** A new file or folder built next to its final place under a hidden name, and moved there only
    once it is complete, so that the final place never holds a partly written item. */
class StagedItem final
{
public:
    /** Picks the hidden name; creates nothing. */
    explicit StagedItem (const juce::File& target);

    /** Removes the staged item unless it was committed. */
    ~StagedItem();

    const juce::File& getPath() const noexcept { return staged; }

    enum class Outcome
    {
        done,
        targetNotRemovable,
        failed
    };

    /** Puts the staged item in place of the target. A file replaces a file in one step; when
        mayReplaceFolder is set, an existing item of any kind (a whole folder too) is moved aside
        first and removed once the new item is in place. A target that is a folder is otherwise left
        alone and the commit fails. reason receives the text of a failure. */
    Outcome commit (bool mayReplaceFolder, juce::String& reason);

    /** Removes hidden items that runs of this installer left next to target when they were killed. */
    static void removeLeftovers (const juce::File& target);

    /** Whether the item at target (which must exist) may be removed or replaced by this process. */
    static bool canRemove (const juce::File& target);

    /** Whether something, even a dangling symbolic link, is at path. */
    static bool itemExists (const juce::File& path);

private:
    static juce::String prefixFor (const juce::File& target);

    juce::File target, staged, aside;
    bool committed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StagedItem)
};
