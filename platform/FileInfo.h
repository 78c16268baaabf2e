#pragma once

#include <juce_core/juce_core.h>

/** What the file system tells about one name: what it is, who owns it and its size, mode and times. */
struct FileInfo final
{
    enum class Type
    {
        file,
        folder,
        link,
        other
    };

    Type type = Type::other;
    juce::int64 size = 0;
    /** The permission bits with set-id and sticky (07777). */
    int mode = 0;
    juce::uint32 owner = 0;
    juce::uint32 group = 0;
    juce::uint64 device = 0;
    juce::uint64 inode = 0;
    juce::int64 links = 0;
    juce::int64 modifiedSeconds = 0;
    /** Within modifiedSeconds. */
    juce::int64 modifiedNanoseconds = 0;

    /** The bit that lets only an item's owner or the folder's remove it from a folder. */
    static constexpr int sticky = 01000;

    bool isFile() const noexcept { return type == Type::file; }
    bool isFolder() const noexcept { return type == Type::folder; }
    bool isLink() const noexcept { return type == Type::link; }
};
