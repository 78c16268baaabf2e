#pragma once

#include <juce_core/juce_core.h>

/** Reading a small file that someone else may have put in place: only a plain file, never blocking on a pipe or a
    device in its place, never more than a limit. */
class SmallFile final
{
public:
    /** Whether to reach the file through a symbolic link at its own name. */
    enum class Links
    {
        follow,
        refuse
    };

    /** The bytes of a plain file of at most limit bytes; false for anything else. */
    static bool read (const juce::File& file, juce::int64 limit, juce::MemoryBlock& bytes, Links links = Links::follow);

    SmallFile() = delete;
};
