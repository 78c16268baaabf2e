#pragma once

#include <juce_core/juce_core.h>

#include "platform/DiskSync.h"

#include <set>

#if JUCE_WINDOWS
#include "platform/windows/WidePath.h"
#include "platform/windows/Win32.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

/** The yardsticks' plain durable write: a file written piece by piece, flushed to the disk and closed; a folder
    flushed; and folders made. The system's own calls, with nothing around them: write(2), fsync and mkdir on POSIX,
    and on Windows CreateFileW, WriteFile, FlushFileBuffers and CreateDirectoryW on the same \\?\ paths the engine
    uses. Every failure ends in false. */
class DurableWriter final
{
public:
    /** The folder and any missing folders above it, made as the install makes them; the folder that received each new
        one goes into madeIn, to be flushed: a new folder's name is durable only once its parent is. */
    static bool makeFolder (const juce::File& folder, std::set<juce::String>& madeIn)
    {
        juce::Array<juce::File> parents;
        const auto made = DiskSync::createFolder (folder, std::nullopt, parents).wasOk();

        for (const auto& parent : parents)
            madeIn.insert (parent.getFullPathName());

        return made;
    }

#if JUCE_WINDOWS
    explicit DurableWriter (const juce::File& file)
        : handle (::CreateFileW (WidePath::forSystem (file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr))
        , ok (handle != INVALID_HANDLE_VALUE)
    {
    }

    ~DurableWriter()
    {
        if (handle != INVALID_HANDLE_VALUE)
            ::CloseHandle (handle);
    }

    void write (const void* bytes, size_t count)
    {
        const auto* p = static_cast<const char*> (bytes);

        while (count > 0 && ok)
        {
            DWORD written = 0;
            ok = ::WriteFile (handle, p, (DWORD) juce::jmin (count, (size_t) 1 << 30), &written, nullptr) != 0
                 && written > 0;
            p += written;
            count -= written;
        }
    }

    bool finish()
    {
        ok = ok && ::FlushFileBuffers (handle) != 0;
        ok = ::CloseHandle (handle) != 0 && ok;
        handle = INVALID_HANDLE_VALUE;
        return ok;
    }

    /** A folder's entries flushed: FlushFileBuffers on the folder opened for writing (backup semantics). */
    static bool syncFolder (const juce::File& folder)
    {
        const auto folderHandle = ::CreateFileW (WidePath::forSystem (folder).c_str(), GENERIC_WRITE,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);

        if (folderHandle == INVALID_HANDLE_VALUE)
            return false;

        const auto synced = ::FlushFileBuffers (folderHandle) != 0;
        ::CloseHandle (folderHandle);
        return synced;
    }

private:
    HANDLE handle;
    bool ok;
#else
    explicit DurableWriter (const juce::File& file)
        : fd (::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644))
        , ok (fd >= 0)
    {
    }

    ~DurableWriter()
    {
        if (fd >= 0)
            ::close (fd);
    }

    void write (const void* bytes, size_t count)
    {
        const auto* p = static_cast<const char*> (bytes);

        while (count > 0 && ok)
        {
            const auto n = ::write (fd, p, count);
            ok = n > 0;
            p += n > 0 ? n : 0;
            count -= n > 0 ? (size_t) n : 0;
        }
    }

    bool finish()
    {
        ok = ok && ::fsync (fd) == 0;
        ok = ::close (fd) == 0 && ok;
        fd = -1;
        return ok;
    }

    static bool syncFolder (const juce::File& folder)
    {
        const auto folderFd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const auto synced = folderFd >= 0 && ::fsync (folderFd) == 0;

        if (folderFd >= 0)
            ::close (folderFd);

        return synced;
    }

private:
    int fd;
    bool ok;
#endif

    JUCE_DECLARE_NON_COPYABLE (DurableWriter)
};
