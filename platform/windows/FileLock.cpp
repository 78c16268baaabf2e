#include "platform/FileLock.h"

#include "platform/windows/DescriptorTable.h"
#include "platform/windows/KnownFolder.h"
#include "platform/windows/SystemError.h"
#include "platform/windows/WidePath.h"
#include "platform/windows/Win32.h"

#include <cerrno>
#include <cstdio>

namespace
{
/** Where the lock files of folders live: a folder every user of the machine may create files in (ProgramData, as the
    shell gives it), so that two users' installers into one shared folder meet there. */
std::wstring lockFolder()
{
    auto folder = WidePath::forSystem (KnownFolder::get (KnownFolder::Which::programData));

    if (folder.empty())
    {
        std::wstring base (32768, L'\0');
        base.resize (::GetTempPathW ((DWORD) base.size(), base.data()));
        folder = WidePath::forSystem (WidePath::toUtf8 (base).c_str());
    }

    for (const auto* name : { KORVID_COMPANY_NAME, KORVID_PRODUCT_NAME, "Locks" })
    {
        folder = WidePath::below (folder, name);
        ::CreateDirectoryW (folder.c_str(), nullptr);
    }

    return folder;
}

bool refusedBecauseHeld (DWORD error) { return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING; }

/** Takes the lock on the whole of an open file without waiting. */
bool lockHandle (HANDLE handle)
{
    OVERLAPPED whole{};

    if (::LockFileEx (handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole))
        return true;

    const auto error = ::GetLastError();
    errno = refusedBecauseHeld (error) ? EWOULDBLOCK : SystemError::toErrno (error);
    return false;
}

/** Locks a folder through a lock file named after the folder's identity (volume and file index): byte-range locks
    exist for files only. The lock file is opened anew for each lock and never removed, so that every holder locks
    the same file; the kernel lets go of the lock when the last handle to it closes, however the process ends. */
std::shared_ptr<void> lockFolder (HANDLE folder)
{
    BY_HANDLE_FILE_INFORMATION info{};

    if (! ::GetFileInformationByHandle (folder, &info))
    {
        SystemError::fromLast();
        return {};
    }

    char name[64];
    std::snprintf (name, sizeof (name), "%08lx-%08lx%08lx.lock", (unsigned long) info.dwVolumeSerialNumber,
                   (unsigned long) info.nFileIndexHigh, (unsigned long) info.nFileIndexLow);
    const auto path = WidePath::below (lockFolder(), name);
    auto handle = ::CreateFileW (path.c_str(), GENERIC_READ | GENERIC_WRITE, shareAll, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);

    // Another user's lock file may be only readable to us; a lock needs no more.
    if (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_ACCESS_DENIED)
        handle = ::CreateFileW (path.c_str(), GENERIC_READ, shareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                nullptr);

    if (handle == INVALID_HANDLE_VALUE)
    {
        SystemError::fromLast();
        return {};
    }

    if (! lockHandle (handle))
    {
        const auto error = errno;
        ::CloseHandle (handle);
        errno = error;
        return {};
    }

    return std::shared_ptr<void> (handle,
                                  [] (void* held)
                                  {
                                      OVERLAPPED whole{};
                                      ::UnlockFileEx (held, 0, MAXDWORD, MAXDWORD, &whole);
                                      ::CloseHandle (held);
                                  });
}
} // namespace

bool FileLock::tryExclusive (int fd)
{
    DescriptorTable::Entry entry;

    if (! DescriptorTable::find (fd, entry))
    {
        errno = EBADF;
        return false;
    }

    // A descriptor that holds the lock already keeps it, as flock does.
    if (entry.lock != nullptr)
        return true;

    std::shared_ptr<void> lock;

    if (entry.folder)
        lock = lockFolder (entry.handle);
    else if (lockHandle (entry.handle))
        // The lock lives with the descriptor's own handle; this only marks it as held.
        lock = std::shared_ptr<void> (entry.handle, [] (void*) {});

    if (lock == nullptr)
        return false;

    if (! DescriptorTable::setLock (fd, std::move (lock)))
    {
        errno = EBADF;
        return false;
    }

    return true;
}
