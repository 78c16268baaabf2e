#pragma once

#include "platform/FileInfo.h"

#include <string>

/** What an open handle tells about its file, as the engine's FileInfo. Windows has no modes: a folder reads as 0755,
    a file as 0644 (0444 with the read-only attribute) and a link as 0777. The device is the volume's serial number,
    the inode the file's index on it. Symbolic links, junctions and other name-surrogate reparse points are links;
    other reparse points (cloud placeholders, deduplicated files) are what they stand for. */
class HandleInfo final
{
public:
    /** false with errno set when the handle cannot be asked. path is the \\?\ path the handle was opened by (empty
        when not known), itself whether it was opened as the entry at that path, no link at its last name followed:
        with them the volume and a folder's owner are asked once per folder while a FolderCache lives. */
    static bool read (void* handle, FileInfo& info, const std::wstring& path = {}, bool itself = false);

    /** The file's index on its volume (the inode), which the file system keeps with the file. */
    static bool indexOf (void* handle, juce::uint64& index);

    /** Whether the attributes and the reparse tag make a link. */
    static bool isLink (unsigned long attributes, unsigned long reparseTag) noexcept;

    HandleInfo() = delete;
};
