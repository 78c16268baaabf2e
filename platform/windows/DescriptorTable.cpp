#include "platform/windows/DescriptorTable.h"

#include <cerrno>
#include <map>
#include <mutex>

namespace
{
struct Table
{
    std::mutex mutex;
    std::map<int, DescriptorTable::Entry> entries;
};

Table& table()
{
    static Table instance;
    return instance;
}

/** Runs use on the entry of fd under the table's lock; false with errno EBADF for a descriptor that is not open. */
template <typename Use>
bool withEntry (int fd, Use&& use)
{
    auto& t = table();
    const std::lock_guard<std::mutex> guard (t.mutex);
    const auto found = t.entries.find (fd);

    if (found == t.entries.end())
    {
        errno = EBADF;
        return false;
    }

    use (t.entries, found);
    return true;
}
} // namespace

int DescriptorTable::add (Entry entry)
{
    auto& t = table();
    const std::lock_guard<std::mutex> guard (t.mutex);

    // The lowest free number, as POSIX gives: numbers stay small however many files a long run opens.
    int fd = 3;

    for (const auto& [number, unused] : t.entries)
    {
        if (number != fd)
            break;

        ++fd;
    }

    t.entries.emplace (fd, std::move (entry));
    return fd;
}

bool DescriptorTable::find (int fd, Entry& entry)
{
    return withEntry (fd, [&entry] (auto&, auto found) { entry = found->second; });
}

bool DescriptorTable::take (int fd, Entry& entry)
{
    return withEntry (fd,
                      [&entry] (auto& entries, auto found)
                      {
                          entry = std::move (found->second);
                          entries.erase (found);
                      });
}

bool DescriptorTable::setLock (int fd, std::shared_ptr<void> lock)
{
    return withEntry (fd, [&lock] (auto&, auto found) { found->second.lock = std::move (lock); });
}
