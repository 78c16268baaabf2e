#pragma once

#include "platform/FileInfo.h"

/** What an open handle tells about its file, as the engine's FileInfo. Windows has no modes: a folder reads as 0755,
    a file as 0644 (0444 with the read-only attribute) and a link as 0777. The device is the volume's serial number,
    the inode the file's index on it. Symbolic links, junctions and other name-surrogate reparse points are links;
    other reparse points (cloud placeholders, deduplicated files) are what they stand for. */
class HandleInfo final
{
public:
    /** false with errno set when the handle cannot be asked. */
    static bool read (void* handle, FileInfo& info);

    /** Whether the attributes and the reparse tag make a link. */
    static bool isLink (unsigned long attributes, unsigned long reparseTag) noexcept;

    HandleInfo() = delete;
};
