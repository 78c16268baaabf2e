#include "platform/MemoryPages.h"

#include "platform/windows/Win32.h"

#include <cstdint>

std::size_t MemoryPages::pageSize() noexcept
{
    static const auto size = []
    {
        SYSTEM_INFO info{};
        ::GetSystemInfo (&info);
        return (std::size_t) info.dwPageSize;
    }();

    return size;
}

void MemoryPages::release (const void* begin, const void* end) noexcept
{
    const auto size = (uintptr_t) pageSize();
    const auto first = ((uintptr_t) begin + size - 1) & ~(size - 1);
    const auto last = (uintptr_t) end & ~(size - 1);

    // Unlocking pages that were never locked takes them out of the working set; clean pages of the program's image
    // are read again from the file when touched. The call reports "not locked", which is expected.
    if (last > first)
        ::VirtualUnlock ((void*) first, last - first);
}
