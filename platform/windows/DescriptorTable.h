#pragma once

#include <memory>
#include <string>

/** The engine's int descriptors on Windows: each stands for an open handle and the path it was opened by, since
    Windows has no openat; a name below an open folder is found through the folder's path. */
class DescriptorTable final
{
public:
    struct Entry
    {
        /** The HANDLE. */
        void* handle = nullptr;
        /** The path in the \\?\ form. */
        std::wstring path;
        bool folder = false;
        bool writable = false;
        /** Opened as the entry at path: a link at its last name was not followed. */
        bool itself = false;
        /** The lock this descriptor holds, shared with its duplicates as a lock on one open file is. */
        std::shared_ptr<void> lock;
    };

    /** Stands for the current folder where a folder descriptor is asked for. */
    static constexpr int currentFolder = -100;

    /** Takes the entry's handle over; returns its descriptor. */
    static int add (Entry entry);

    /** A copy of the entry; false with errno EBADF for a descriptor that is not open. */
    static bool find (int fd, Entry& entry);

    /** Removes the entry and hands it to the caller, who closes its handle. */
    static bool take (int fd, Entry& entry);

    /** Records the lock the descriptor now holds. */
    static bool setLock (int fd, std::shared_ptr<void> lock);

    DescriptorTable() = delete;
};
