#include "platform/FileDescriptor.h"

#include "platform/windows/DescriptorTable.h"
#include "platform/windows/FolderFacts.h"
#include "platform/windows/HandleInfo.h"
#include "platform/windows/SystemError.h"
#include "platform/windows/WidePath.h"
#include "platform/windows/Win32.h"

#include <cerrno>

const int FileDescriptor::currentFolder = DescriptorTable::currentFolder;

namespace
{
/** The path a name stands for: a whole path, or a name below an open folder. */
bool pathFor (int folder, const char* name, std::wstring& path)
{
    if (name == nullptr || *name == 0)
    {
        errno = ENOENT;
        return false;
    }

    if (folder == FileDescriptor::currentFolder)
    {
        path = WidePath::forSystem (name);
    }
    else
    {
        DescriptorTable::Entry entry;

        if (! DescriptorTable::find (folder, entry))
            return false;

        if (! entry.folder)
        {
            errno = ENOTDIR;
            return false;
        }

        path = WidePath::below (entry.path, name);
    }

    if (path.empty())
    {
        errno = ENOENT;
        return false;
    }

    return true;
}

void closeHandle (HANDLE handle)
{
    const auto error = errno;
    ::CloseHandle (handle);
    errno = error;
}

/** Opens what stands at path with the given access, without following a link there. For the handles that only
    describe an item or flush it. */
HANDLE openItself (const std::wstring& path, DWORD access)
{
    return ::CreateFileW (path.c_str(), access, shareAll, nullptr, OPEN_EXISTING,
                          FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}
} // namespace

int FileDescriptor::open (const juce::File& path, int flags, int mode)
{
    return openAt (currentFolder, path.getFullPathName().toRawUTF8(), flags, mode);
}

int FileDescriptor::openAt (int folder, const char* name, int flags, int)
{
    std::wstring path;

    if (! pathFor (folder, name, path))
        return -1;

    const bool writing = (flags & writeOnly) != 0;
    const bool appending = writing && (flags & append) != 0;

    // Appending without FILE_WRITE_DATA makes every write go to the end in one step, as O_APPEND does.
    DWORD access = ! writing ? GENERIC_READ
                   : appending
                       ? FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | READ_CONTROL | SYNCHRONIZE
                       : GENERIC_WRITE | FILE_READ_ATTRIBUTES | READ_CONTROL;

    // Flushing needs write access, a folder's too: asked for at once, so that flush() need not open the item a
    // second time. Where this user may not write, the item is opened for reading alone and flush() decides.
    const bool flushable = ! writing && (flags & toFlush) != 0;

    if (flushable)
        access |= GENERIC_WRITE;

    DWORD disposition = OPEN_EXISTING;

    // CREATE_ALWAYS and TRUNCATE_EXISTING refuse an existing hidden file; the size is cut below instead.
    if ((flags & create) != 0)
        disposition = (flags & exclusive) != 0 ? CREATE_NEW : OPEN_ALWAYS;

    // Folders open only with backup semantics. A new file whose name starts with a dot is hidden as Windows hides.
    DWORD attributes = FILE_FLAG_BACKUP_SEMANTICS | ((flags & noFollow) != 0 ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    attributes |=
        (flags & create) != 0 && WidePath::isHiddenName (path) ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_NORMAL;

    auto handle = ::CreateFileW (path.c_str(), access, shareAll, nullptr, disposition, attributes, nullptr);

    if (handle == INVALID_HANDLE_VALUE && flushable && ::GetLastError() != ERROR_FILE_NOT_FOUND
        && ::GetLastError() != ERROR_PATH_NOT_FOUND)
    {
        access = GENERIC_READ;
        handle = ::CreateFileW (path.c_str(), access, shareAll, nullptr, disposition, attributes, nullptr);
    }

    if (handle == INVALID_HANDLE_VALUE)
    {
        SystemError::fromLast();
        return -1;
    }

    // A file this call made is empty already: cutting it would be one more request to the file system.
    const bool made = disposition == CREATE_NEW || (disposition == OPEN_ALWAYS && ::GetLastError() == 0);

    FILE_ATTRIBUTE_TAG_INFO tag{};

    if (! ::GetFileInformationByHandleEx (handle, FileAttributeTagInfo, &tag, sizeof (tag)))
    {
        SystemError::fromLast();
        closeHandle (handle);
        return -1;
    }

    if ((flags & noFollow) != 0 && (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    {
        if (HandleInfo::isLink (tag.FileAttributes, tag.ReparseTag))
        {
            ::CloseHandle (handle);
            errno = (flags & folderOnly) != 0 ? ENOTDIR : ELOOP;
            return -1;
        }

        // A reparse point that is no link (a cloud placeholder, a deduplicated file) is opened as what it stands for,
        // through its file system filter.
        ::CloseHandle (handle);
        handle =
            ::CreateFileW (path.c_str(), access, shareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);

        if (handle == INVALID_HANDLE_VALUE)
        {
            SystemError::fromLast();
            return -1;
        }
    }

    const bool isFolder = (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;

    if (((flags & folderOnly) != 0 && ! isFolder) || (writing && isFolder))
    {
        ::CloseHandle (handle);
        errno = isFolder ? EISDIR : ENOTDIR;
        return -1;
    }

    if (writing && ! appending && (flags & truncate) != 0 && ! made)
    {
        FILE_END_OF_FILE_INFO end{};

        if (! ::SetFileInformationByHandle (handle, FileEndOfFileInfo, &end, sizeof (end)))
        {
            SystemError::fromLast();
            closeHandle (handle);
            return -1;
        }
    }

    DescriptorTable::Entry entry;
    entry.handle = handle;
    entry.path = std::move (path);
    entry.folder = isFolder;
    entry.writable = writing || (access & GENERIC_WRITE) != 0;
    entry.itself = (flags & noFollow) != 0;
    return DescriptorTable::add (std::move (entry));
}

int FileDescriptor::duplicate (int fd)
{
    DescriptorTable::Entry entry;

    if (! DescriptorTable::find (fd, entry))
        return -1;

    HANDLE copy = nullptr;

    if (! ::DuplicateHandle (::GetCurrentProcess(), entry.handle, ::GetCurrentProcess(), &copy, 0, FALSE,
                             DUPLICATE_SAME_ACCESS))
    {
        SystemError::fromLast();
        return -1;
    }

    entry.handle = copy;
    return DescriptorTable::add (std::move (entry));
}

int FileDescriptor::close (int fd)
{
    DescriptorTable::Entry entry;

    if (! DescriptorTable::take (fd, entry))
        return -1;

    // The lock goes with the last descriptor that shares it (entry.lock), the handle with this one.
    if (! ::CloseHandle (entry.handle))
    {
        SystemError::fromLast();
        return -1;
    }

    return 0;
}

juce::int64 FileDescriptor::read (int fd, void* buffer, size_t count)
{
    DescriptorTable::Entry entry;

    if (! DescriptorTable::find (fd, entry))
        return -1;

    if (entry.folder)
    {
        errno = EISDIR;
        return -1;
    }

    DWORD got = 0;

    if (! ::ReadFile (entry.handle, buffer, (DWORD) juce::jmin (count, (size_t) 1 << 30), &got, nullptr))
    {
        const auto error = ::GetLastError();

        if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE)
            return 0;

        errno = SystemError::toErrno (error);
        return -1;
    }

    return (juce::int64) got;
}

juce::int64 FileDescriptor::write (int fd, const void* bytes, size_t count)
{
    DescriptorTable::Entry entry;

    if (! DescriptorTable::find (fd, entry))
        return -1;

    DWORD written = 0;

    if (! ::WriteFile (entry.handle, bytes, (DWORD) juce::jmin (count, (size_t) 1 << 30), &written, nullptr))
    {
        SystemError::fromLast();
        return -1;
    }

    return (juce::int64) written;
}

bool FileDescriptor::flush (int fd)
{
    DescriptorTable::Entry entry;

    if (! DescriptorTable::find (fd, entry))
        return false;

    if (entry.writable && ::FlushFileBuffers (entry.handle))
        return true;

    // FlushFileBuffers needs write access, which a folder's handle and a file opened for reading lack: the same
    // item is opened again for writing, only to flush it.
    auto writable = ::ReOpenFile (entry.handle, GENERIC_WRITE, shareAll, FILE_FLAG_BACKUP_SEMANTICS);

    if (writable == INVALID_HANDLE_VALUE)
        writable = openItself (entry.path, GENERIC_WRITE);

    if (writable == INVALID_HANDLE_VALUE)
    {
        const auto error = ::GetLastError();

        // A folder this user may not write holds no entry of theirs waiting to be flushed.
        if (entry.folder && error == ERROR_ACCESS_DENIED)
            return true;

        errno = SystemError::toErrno (error);
        return false;
    }

    const auto flushed = ::FlushFileBuffers (writable) != 0;

    if (! flushed)
        SystemError::fromLast();

    closeHandle (writable);
    return flushed;
}

void FileDescriptor::startFlush (int)
{
    // Windows has no call that starts writing a file's cache out without waiting for it.
}

void FileDescriptor::willReadOnce (int)
{
    // Windows takes this hint only when a file is opened (FILE_FLAG_SEQUENTIAL_SCAN); its cache reads ahead anyway.
}

bool FileDescriptor::infoOf (int fd, FileInfo& info)
{
    DescriptorTable::Entry entry;
    return DescriptorTable::find (fd, entry) && HandleInfo::read (entry.handle, info, entry.path, entry.itself);
}

bool FileDescriptor::sizeOf (int fd, juce::int64& size)
{
    DescriptorTable::Entry entry;
    FILE_STANDARD_INFO standard{};

    if (! DescriptorTable::find (fd, entry))
        return false;

    if (! ::GetFileInformationByHandleEx (entry.handle, FileStandardInfo, &standard, sizeof (standard)))
    {
        SystemError::fromLast();
        return false;
    }

    size = entry.folder ? 0 : (juce::int64) standard.EndOfFile.QuadPart;
    return true;
}

bool FileDescriptor::infoAt (int folder, const char* name, FileInfo& info)
{
    std::wstring path;

    if (! pathFor (folder, name, path))
        return false;

    auto handle = openItself (path, FILE_READ_ATTRIBUTES | READ_CONTROL);

    // Without the right to read its owner the item can still be described; it is then nobody's.
    if (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_ACCESS_DENIED)
        handle = openItself (path, FILE_READ_ATTRIBUTES);

    if (handle == INVALID_HANDLE_VALUE)
    {
        SystemError::fromLast();
        return false;
    }

    const auto ok = HandleInfo::read (handle, info, path, true);
    closeHandle (handle);
    return ok;
}

bool FileDescriptor::setMode (int fd, int)
{
    // Windows has no modes: who may do what is its access control lists', which the installer leaves to inherit
    // from the folder. Only the descriptor is checked.
    DescriptorTable::Entry entry;
    return DescriptorTable::find (fd, entry);
}

bool FileDescriptor::setModified (int fd, juce::Time time)
{
    DescriptorTable::Entry entry;

    if (! DescriptorTable::find (fd, entry))
        return false;

    const auto ticks = (juce::uint64) (time.toMilliseconds() * 10000 + 116444736000000000LL);
    FILETIME when{};
    when.dwLowDateTime = (DWORD) (ticks & 0xffffffffu);
    when.dwHighDateTime = (DWORD) (ticks >> 32);

    if (! ::SetFileTime (entry.handle, nullptr, &when, &when))
    {
        SystemError::fromLast();
        return false;
    }

    return true;
}

bool FileDescriptor::makeFolderAt (int folder, const char* name, int)
{
    std::wstring path;

    if (! pathFor (folder, name, path))
        return false;

    if (! ::CreateDirectoryW (path.c_str(), nullptr))
    {
        SystemError::fromLast();
        return false;
    }

    if (WidePath::isHiddenName (path))
        ::SetFileAttributesW (path.c_str(), FILE_ATTRIBUTE_HIDDEN);

    FolderFacts::made (path);
    return true;
}

bool FileDescriptor::listFolder (int fd, std::vector<std::string>& names)
{
    DescriptorTable::Entry entry;

    if (! DescriptorTable::find (fd, entry))
        return false;

    if (! entry.folder)
    {
        errno = ENOTDIR;
        return false;
    }

    // Read through the open handle, from its first entry on: searching the folder by its path would open it again.
    std::vector<unsigned char> buffer (64 * 1024);
    auto kind = FileFullDirectoryRestartInfo;

    for (;;)
    {
        if (! ::GetFileInformationByHandleEx (entry.handle, kind, buffer.data(), (DWORD) buffer.size()))
        {
            const auto error = ::GetLastError();

            // A folder with nothing in it, not even "." (a drive's root).
            if (error == ERROR_NO_MORE_FILES || error == ERROR_FILE_NOT_FOUND)
                return true;

            errno = SystemError::toErrno (error);
            return false;
        }

        kind = FileFullDirectoryInfo;

        for (size_t offset = 0;;)
        {
            const auto* found = reinterpret_cast<const FILE_FULL_DIR_INFO*> (buffer.data() + offset);
            const std::wstring name (found->FileName, found->FileNameLength / sizeof (wchar_t));

            if (name != L"." && name != L"..")
                names.push_back (WidePath::toUtf8 (name));

            if (found->NextEntryOffset == 0)
                break;

            offset += found->NextEntryOffset;
        }
    }
}
