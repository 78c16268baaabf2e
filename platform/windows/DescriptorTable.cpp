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
    auto& t = table();
    const std::lock_guard<std::mutex> guard (t.mutex);
    const auto found = t.entries.find (fd);

    if (found == t.entries.end())
    {
        errno = EBADF;
        return false;
    }

    entry = found->second;
    return true;
}

bool DescriptorTable::take (int fd, Entry& entry)
{
    auto& t = table();
    const std::lock_guard<std::mutex> guard (t.mutex);
    const auto found = t.entries.find (fd);

    if (found == t.entries.end())
    {
        errno = EBADF;
        return false;
    }

    entry = std::move (found->second);
    t.entries.erase (found);
    return true;
}

bool DescriptorTable::setLock (int fd, std::shared_ptr<void> lock)
{
    auto& t = table();
    const std::lock_guard<std::mutex> guard (t.mutex);
    const auto found = t.entries.find (fd);

    if (found == t.entries.end())
    {
        errno = EBADF;
        return false;
    }

    found->second.lock = std::move (lock);
    return true;
}
