#pragma once

#include <cstddef>

/** The pages of memory mapped from a file. */
class MemoryPages final
{
public:
    /** Drops the pages lying wholly inside [begin, end) where the system allows: they must be clean copies of a
        mapped file, which touching them again only reloads. Does nothing elsewhere. */
    static void release (const void* begin, const void* end) noexcept;

    /** The size of a page of memory. */
    static std::size_t pageSize() noexcept;

    MemoryPages() = delete;
};
