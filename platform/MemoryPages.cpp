#include "platform/MemoryPages.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

void MemoryPages::release (const void* begin, const void* end) noexcept
{
#if defined(__linux__)
    static const auto pageSize = (uintptr_t) sysconf (_SC_PAGESIZE);
    const auto first = ((uintptr_t) begin + pageSize - 1) & ~(pageSize - 1);
    const auto last = (uintptr_t) end & ~(pageSize - 1);

    if (last > first)
        madvise ((void*) first, last - first, MADV_DONTNEED);
#else
    (void) begin;
    (void) end;
#endif
}
