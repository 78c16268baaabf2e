/*
 * Asks the page size once and, on Linux only, drops whole file-mapped pages within a range with
 * madvise.
 */
#include "platform/MemoryPages.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

std::size_t MemoryPages::pageSize() noexcept
{
    static const auto size = (std::size_t) sysconf (_SC_PAGESIZE);
    return size;
}

void MemoryPages::release (const void* begin, const void* end) noexcept
{
#if defined(__linux__)
    const auto size = (uintptr_t) pageSize();
    // Begin rounds up and end rounds down to page boundaries, assuming a power-of-two size: with
    // 4096-byte pages, 0x1010 to 0x3008 gives 0x2000 to 0x3000.
    const auto first = ((uintptr_t) begin + size - 1) & ~(size - 1);
    const auto last = (uintptr_t) end & ~(size - 1);

    // A range inside one page leaves last at or below first, and then nothing is dropped.
    if (last > first)
        madvise ((void*) first, last - first, MADV_DONTNEED);
#else
    (void) begin;
    (void) end;
#endif
}
