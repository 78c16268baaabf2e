#include "platform/FileSystem.h"

#include "platform/FileDescriptor.h"
#include "platform/windows/FolderFacts.h"
#include "platform/windows/HandleInfo.h"
#include "platform/windows/SystemError.h"
#include "platform/windows/WidePath.h"
#include "platform/windows/Win32.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <vector>
#include <winioctl.h>
#include <winternl.h>

namespace
{
/** Opens what stands at path, through a link there or not. */
HANDLE openAt (const std::wstring& path, DWORD access, bool follow)
{
    return ::CreateFileW (path.c_str(), access, shareAll, nullptr, OPEN_EXISTING,
                          FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
}

bool describe (const juce::File& path, FileInfo& info, bool follow)
{
    const auto wide = WidePath::forSystem (path);

    if (wide.empty())
    {
        errno = ENOENT;
        return false;
    }

    auto handle = openAt (wide, FILE_READ_ATTRIBUTES | READ_CONTROL, follow);

    // Without the right to read its owner the item can still be described; it is then nobody's.
    if (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_ACCESS_DENIED)
        handle = openAt (wide, FILE_READ_ATTRIBUTES, follow);

    if (handle == INVALID_HANDLE_VALUE)
    {
        SystemError::fromLast();
        return false;
    }

    const auto ok = HandleInfo::read (handle, info, wide, ! follow);
    const auto error = errno;
    ::CloseHandle (handle);
    errno = error;
    return ok;
}

/** What stands at a system path, never following a link: none, a folder (a link to a folder is no folder here), or
    anything else. */
enum class Standing
{
    none,
    folder,
    other
};

Standing standingAt (const std::wstring& path)
{
    const auto attributes = ::GetFileAttributesW (path.c_str());

    if (attributes == INVALID_FILE_ATTRIBUTES)
        return Standing::none;

    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return Standing::folder;

    return Standing::other;
}

bool isEmptyFolder (const std::wstring& path)
{
    WIN32_FIND_DATAW found{};
    const auto search =
        ::FindFirstFileExW ((path + L"\\*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);

    if (search == INVALID_HANDLE_VALUE)
        return false;

    bool empty = true;

    do
    {
        const std::wstring name (found.cFileName);
        empty = name == L"." || name == L"..";
    } while (empty && ::FindNextFileW (search, &found));

    ::FindClose (search);
    return empty;
}

/** Takes the read-only attribute off the item at path, which Windows would otherwise keep from being removed or
    replaced (a POSIX name goes with its folder's rights alone). Returns the attributes to put back should that fail;
    INVALID_FILE_ATTRIBUTES when there is nothing to put back. */
DWORD clearReadOnly (const std::wstring& path)
{
    const auto attributes = ::GetFileAttributesW (path.c_str());

    // A link is left as it is: its attributes are not worth the risk of reaching what it leads to.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0
        || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return INVALID_FILE_ATTRIBUTES;

    const auto without = attributes & ~(DWORD) FILE_ATTRIBUTE_READONLY;

    if (! ::SetFileAttributesW (path.c_str(), without == 0 ? FILE_ATTRIBUTE_NORMAL : without))
        return INVALID_FILE_ATTRIBUTES;

    return attributes;
}

/** Puts back the attributes clearReadOnly() took, after a removal or a replace that failed all the same. */
void restoreAttributes (const std::wstring& path, DWORD attributes)
{
    if (attributes != INVALID_FILE_ATTRIBUTES)
        ::SetFileAttributesW (path.c_str(), attributes);
}

/** Removes the item at a system path, a folder with everything in it, read-only or not; a link is removed itself,
    never followed. True when it is gone, or was never there. */
bool removeTreeAt (const std::wstring& path)
{
    const auto attributes = ::GetFileAttributesW (path.c_str());

    if (attributes == INVALID_FILE_ATTRIBUTES)
    {
        const auto error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }

    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;

    if (folder && ! link)
    {
        WIN32_FIND_DATAW found{};
        const auto search =
            ::FindFirstFileExW ((path + L"\\*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);

        if (search != INVALID_HANDLE_VALUE)
        {
            do
            {
                const std::wstring name (found.cFileName);

                if (name != L"." && name != L"..")
                    removeTreeAt (path + L"\\" + name);
            } while (::FindNextFileW (search, &found));

            ::FindClose (search);
        }
    }

    const auto before = clearReadOnly (path);

    // A link to a folder is a folder entry of its own; removing it leaves its target alone.
    if (folder ? ::RemoveDirectoryW (path.c_str()) : ::DeleteFileW (path.c_str()))
        return true;

    const auto error = ::GetLastError();
    restoreAttributes (path, before);
    ::SetLastError (error);
    return false;
}

bool moveItem (const std::wstring& from, const std::wstring& to, DWORD flags)
{
    // One handle for the whole move, its attributes and its new name set through it: by path, each would open the
    // item again (under wine a round of requests to its server each). The item itself moves, never what a link at
    // its name leads to.
    const auto handle =
        ::CreateFileW (from.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE, shareAll,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);

    if (handle == INVALID_HANDLE_VALUE)
    {
        SystemError::fromLast();
        return false;
    }

    FILE_BASIC_INFO basic{};
    auto error = ::GetFileInformationByHandleEx (handle, FileBasicInfo, &basic, sizeof (basic)) ? 0 : ::GetLastError();

    // The hidden attribute its new name asks for, before the move, so that it never stands at its final name with the
    // wrong one; taken away only where a hidden name gave it.
    const auto before = basic.FileAttributes;
    auto wanted = before;

    if (WidePath::isHiddenName (to))
        wanted |= FILE_ATTRIBUTE_HIDDEN;
    else if (WidePath::isHiddenName (from))
        wanted &= ~(DWORD) FILE_ATTRIBUTE_HIDDEN;

    const auto setAttributes = [handle] (DWORD attributes)
    {
        // Times left at zero stay as they are.
        FILE_BASIC_INFO change{};
        change.FileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
        return ::SetFileInformationByHandle (handle, FileBasicInfo, &change, sizeof (change)) != 0;
    };

    const auto changed = error == 0 && wanted != before && setAttributes (wanted);

    // A read-only file in the way is replaced as any other (the rename refuses it with ERROR_ACCESS_DENIED).
    const auto replace = (flags & MOVEFILE_REPLACE_EXISTING) != 0;
    const auto replacedBefore = error == 0 && replace ? clearReadOnly (to) : INVALID_FILE_ATTRIBUTES;

    if (error == 0)
    {
        // The new name in the system's own form (\??\ for \\?\).
        const auto name = L"\\??\\" + to.substr (4);
        std::vector<unsigned char> buffer (offsetof (FILE_RENAME_INFO, FileName)
                                           + (name.size() + 1) * sizeof (wchar_t));
        auto* rename = reinterpret_cast<FILE_RENAME_INFO*> (buffer.data());
        rename->ReplaceIfExists = replace ? TRUE : FALSE;
        rename->RootDirectory = nullptr;
        rename->FileNameLength = (DWORD) (name.size() * sizeof (wchar_t));
        std::memcpy (rename->FileName, name.c_str(), (name.size() + 1) * sizeof (wchar_t));

        if (! ::SetFileInformationByHandle (handle, FileRenameInfo, buffer.data(), (DWORD) buffer.size()))
            error = ::GetLastError();
    }

    if (error != 0)
    {
        restoreAttributes (to, replacedBefore);

        if (changed)
            setAttributes (before);
    }

    ::CloseHandle (handle);

    if (error != 0)
    {
        errno = SystemError::toErrno (error);
        return false;
    }

    return true;
}

/** The leading part of what FSCTL_GET_REPARSE_POINT returns for a symbolic link or a junction. */
struct LinkHeader
{
    ULONG tag;
    USHORT dataLength;
    USHORT reserved;
    USHORT substituteOffset;
    USHORT substituteLength;
    USHORT printOffset;
    USHORT printLength;
};

} // namespace

const bool FileSystem::filesHaveModes = false;

FileInfo FileSystem::infoFrom (const void* systemInfo)
{
    // On Windows the system's description is read from an open handle, given here by its address.
    FileInfo info;
    HandleInfo::read (*static_cast<void* const*> (systemInfo), info);
    return info;
}

bool FileSystem::lookAt (const juce::File& path, FileInfo& info) { return describe (path, info, false); }

bool FileSystem::lookThrough (const juce::File& path, FileInfo& info) { return describe (path, info, true); }

std::optional<std::string> FileSystem::readLink (const juce::File& path)
{
    const auto handle = openAt (WidePath::forSystem (path), FILE_READ_ATTRIBUTES, false);

    if (handle == INVALID_HANDLE_VALUE)
    {
        SystemError::fromLast();
        return std::nullopt;
    }

    std::vector<unsigned char> data (16 * 1024);
    DWORD size = 0;
    const auto read = ::DeviceIoControl (handle, FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(), (DWORD) data.size(),
                                         &size, nullptr);
    const auto error = ::GetLastError();
    ::CloseHandle (handle);

    if (! read)
    {
        errno = error == ERROR_NOT_A_REPARSE_POINT ? EINVAL : SystemError::toErrno (error);
        return std::nullopt;
    }

    LinkHeader header{};

    if (size < sizeof (header))
    {
        errno = EINVAL;
        return std::nullopt;
    }

    std::memcpy (&header, data.data(), sizeof (header));

    // A symbolic link's names follow a flags field; a junction's follow the header at once.
    size_t names = sizeof (header);

    if (header.tag == IO_REPARSE_TAG_SYMLINK)
        names += sizeof (ULONG);
    else if (header.tag != IO_REPARSE_TAG_MOUNT_POINT)
    {
        errno = EINVAL;
        return std::nullopt;
    }

    const auto useSubstitute = header.printLength == 0;
    const size_t offset = names + (useSubstitute ? header.substituteOffset : header.printOffset);
    const size_t length = useSubstitute ? header.substituteLength : header.printLength;

    if (offset + length > size)
    {
        errno = EINVAL;
        return std::nullopt;
    }

    std::wstring target (length / sizeof (wchar_t), L'\0');
    std::memcpy (target.data(), data.data() + offset, target.size() * sizeof (wchar_t));

    // The substitute name is the object manager's (\??\C:\...).
    if (target.compare (0, 4, L"\\??\\") == 0)
        target.erase (0, 4);

    return WidePath::toUtf8 (target);
}

bool FileSystem::listFolder (const juce::File& path, std::vector<std::string>& names)
{
    const auto fd = FileDescriptor::open (path, FileDescriptor::folderOnly);

    if (fd < 0)
        return false;

    const auto listed = FileDescriptor::listFolder (fd, names);
    const auto error = errno;
    FileDescriptor::close (fd);
    errno = error;
    return listed;
}

bool FileSystem::rename (const juce::File& from, const juce::File& to)
{
    const auto source = WidePath::forSystem (from), target = WidePath::forSystem (to);
    const auto sourceIs = standingAt (source), targetIs = standingAt (target);

    if (sourceIs == Standing::none)
    {
        errno = ENOENT;
        return false;
    }

    if (sourceIs == Standing::folder)
    {
        // MoveFileExW never replaces a folder. An empty one at the name is removed first, as rename() replaces it;
        // the name is then free for a moment, where POSIX replaces it in one step.
        if (targetIs == Standing::other)
        {
            errno = ENOTDIR;
            return false;
        }

        if (targetIs == Standing::folder)
        {
            if (source == target)
                return true;

            if (! isEmptyFolder (target))
            {
                errno = ENOTEMPTY;
                return false;
            }

            const auto targetBefore = clearReadOnly (target);

            if (! ::RemoveDirectoryW (target.c_str()))
            {
                SystemError::fromLast();
                restoreAttributes (target, targetBefore);
                return false;
            }
        }

        return moveItem (source, target, 0);
    }

    if (targetIs == Standing::folder)
    {
        errno = EISDIR;
        return false;
    }

    return moveItem (source, target, MOVEFILE_REPLACE_EXISTING);
}

bool FileSystem::renameNoReplace (const juce::File& from, const juce::File& to)
{
    // Without MOVEFILE_REPLACE_EXISTING the move refuses any item at the name, in one step.
    return moveItem (WidePath::forSystem (from), WidePath::forSystem (to), 0);
}

bool FileSystem::swap (const juce::File&, const juce::File&)
{
    // NTFS cannot trade two names in one step: the engine sets the old item aside instead.
    errno = EINVAL;
    return false;
}

bool FileSystem::link (const juce::File& existing, const juce::File& to)
{
    if (! ::CreateHardLinkW (WidePath::forSystem (to).c_str(), WidePath::forSystem (existing).c_str(), nullptr))
    {
        SystemError::fromLast();
        return false;
    }

    return true;
}

bool FileSystem::remove (const juce::File& path)
{
    const auto wide = WidePath::forSystem (path);
    const auto attributes = ::GetFileAttributesW (wide.c_str());

    if (attributes == INVALID_FILE_ATTRIBUTES)
    {
        SystemError::fromLast();
        return false;
    }

    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;

    if (folder && ! link)
    {
        errno = EISDIR;
        return false;
    }

    // A link to a folder is a folder entry of its own; removing it leaves its target alone.
    const auto before = clearReadOnly (wide);
    const auto removed = folder ? ::RemoveDirectoryW (wide.c_str()) : ::DeleteFileW (wide.c_str());

    if (! removed)
    {
        SystemError::fromLast();
        restoreAttributes (wide, before);
        return false;
    }

    return true;
}

bool FileSystem::removeTree (const juce::File& path)
{
    const auto wide = WidePath::forSystem (path);

    if (wide.empty())
    {
        errno = ENOENT;
        return false;
    }

    if (removeTreeAt (wide))
        return true;

    SystemError::fromLast();
    return false;
}

bool FileSystem::makeFolder (const juce::File& path, int mode)
{
    return FileDescriptor::makeFolderAt (FileDescriptor::currentFolder, path.getFullPathName().toRawUTF8(), mode);
}

bool FileSystem::setMode (const juce::File& path, int)
{
    // Windows has no modes (see FileDescriptor::setMode); only the item's existence is checked.
    if (::GetFileAttributesW (WidePath::forSystem (path).c_str()) == INVALID_FILE_ATTRIBUTES)
    {
        SystemError::fromLast();
        return false;
    }

    return true;
}

bool FileSystem::mayAccess (const juce::File& path, int access)
{
    const auto wide = WidePath::forSystem (path);
    const auto handle = openAt (wide, READ_CONTROL | FILE_READ_ATTRIBUTES, true);

    if (handle == INVALID_HANDLE_VALUE)
    {
        SystemError::fromLast();
        return false;
    }

    FILE_ATTRIBUTE_TAG_INFO tag{};
    const bool described = ::GetFileInformationByHandleEx (handle, FileAttributeTagInfo, &tag, sizeof (tag)) != 0;
    const bool folder = described && (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const bool reparse = (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    int error = described ? 0 : SystemError::fromLast();

    if (error == 0 && (access & write) != 0)
    {
        FolderFacts::Volume volume;
        const auto onVolume = FolderFacts::volumeOf (handle, wide, false, folder, reparse, true, volume);
        juce::uint64 index = 0;

        if (onVolume && volume.readOnly)
            error = EROFS;
        else if (! folder && (tag.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0)
            error = EACCES;
        else if (! onVolume || ! HandleInfo::indexOf (handle, index)
                 || ! FolderFacts::grants (handle, volume.serial, index,
                                           folder ? FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD
                                                  : FILE_WRITE_DATA | FILE_APPEND_DATA))
            error = EACCES;
    }

    // Searching a folder needs no right of its own: every account holds the privilege that bypasses traverse checks.
    if (error == 0 && (access & search) != 0 && ! folder)
        error = EACCES;

    ::CloseHandle (handle);
    errno = error;
    return error == 0;
}

std::optional<std::string> FileSystem::realPath (const juce::File& path)
{
    const auto handle = openAt (WidePath::forSystem (path), FILE_READ_ATTRIBUTES, true);

    if (handle == INVALID_HANDLE_VALUE)
    {
        SystemError::fromLast();
        return std::nullopt;
    }

    std::wstring real (1024, L'\0');
    auto length = ::GetFinalPathNameByHandleW (handle, real.data(), (DWORD) real.size(), FILE_NAME_NORMALIZED);

    if (length >= real.size())
    {
        real.resize (length + 1);
        length = ::GetFinalPathNameByHandleW (handle, real.data(), (DWORD) real.size(), FILE_NAME_NORMALIZED);
    }

    const auto error = length == 0 || length >= real.size() ? SystemError::fromLast() : 0;
    ::CloseHandle (handle);

    if (error != 0)
        return std::nullopt;

    real.resize (length);
    return WidePath::toUtf8 (WidePath::shown (real));
}

bool FileSystem::spaceAt (const juce::File& path, Space& space)
{
    const auto wide = WidePath::forSystem (path);
    const auto handle = openAt (wide, FILE_READ_ATTRIBUTES, true);

    if (handle == INVALID_HANDLE_VALUE)
    {
        SystemError::fromLast();
        return false;
    }

    // The room left to this user and the cluster size, asked of the open item itself: GetDiskFreeSpaceEx and
    // GetDiskFreeSpace would open the folder and the volume's root again for the same answers.
    FileInfo info;
    FILE_FS_FULL_SIZE_INFORMATION full{};
    IO_STATUS_BLOCK status{};
    const bool described = HandleInfo::read (handle, info, wide, false);
    auto error = described ? 0 : errno;
    const auto asked =
        described ? ::NtQueryVolumeInformationFile (handle, &status, &full, sizeof (full), FileFsFullSizeInformation)
                  : 0;

    if (described && ! NT_SUCCESS (asked))
        error = SystemError::toErrno (::RtlNtStatusToDosError (asked));

    ::CloseHandle (handle);

    if (error != 0)
    {
        errno = error;
        return false;
    }

    const auto cluster = (juce::int64) full.SectorsPerAllocationUnit * (juce::int64) full.BytesPerSector;
    space.device = info.device;
    space.blockSize = cluster;
    space.available = (juce::int64) full.CallerAvailableAllocationUnits.QuadPart * cluster;
    return true;
}

namespace
{
bool isSeparator (juce::juce_wchar c) { return c == '\\' || c == '/'; }

bool isDriveLetter (juce::juce_wchar c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

/** Whether name, before its first dot and without the spaces that end that part, is one of the names Windows keeps for
    its devices in every folder: "nul.txt" and "Com1 .log" open the device as "NUL" and "COM1" do. */
juce::String deviceNameIn (const juce::String& name)
{
    const auto stem = name.upToFirstOccurrenceOf (".", false, false).trimCharactersAtEnd (" ").toUpperCase();

    for (const auto* device : { "CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$" })
        if (stem == device)
            return stem;

    // COM0-COM9 and LPT0-LPT9, and with the superscript digits 1, 2 and 3 that Windows reads as the same.
    if (stem.length() == 4 && (stem.startsWith ("COM") || stem.startsWith ("LPT")))
        if (const auto digit = stem[3];
            (digit >= '0' && digit <= '9') || digit == 0xb9 || digit == 0xb2 || digit == 0xb3)
            return stem;

    return {};
}

/** Why Windows would refuse or change one name of a path; empty when it takes the name as it is. */
juce::String whyNotUsable (const juce::String& name)
{
    const auto quoted = "the name \"" + name + "\"";

    if (name.containsChar (':'))
        return quoted + " holds a ':', which Windows reads as the start of a stream of the file \""
               + name.upToFirstOccurrenceOf (":", false, false) + "\" (an alternate data stream), not as a name";

    for (const auto c : { '<', '>', '"', '|', '?', '*' })
        if (name.containsChar (c))
            return quoted + " holds '" + juce::String::charToString (c) + "', which Windows does not allow in a name";

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 32)
            return quoted + " holds a control character, which Windows does not allow in a name";

    if (name.endsWithChar ('.'))
        return quoted + " ends in a dot, which Windows drops from a name";

    if (name.endsWithChar (' '))
        return quoted + " ends in a space, which Windows drops from a name";

    if (const auto device = deviceNameIn (name); device.isNotEmpty())
        return quoted + " is the device " + device
               + " to Windows (in any case, and with any extension), not a folder that can be opened or removed";

    return {};
}
} // namespace

juce::Result FileSystem::checkUsableName (const juce::String& path)
{
    // One line without a full stop, so that a caller may put it inside a message of its own.
    const auto refuse = [&path] (const juce::String& why)
    { return juce::Result::fail ("Windows cannot use the folder " + path + " as named: " + why); };

    // Where the names start: after the drive or the server and share, or at once for a relative path.
    auto rest = path;
    const auto shown = [] (const juce::String& text) { return "\"" + text + "\""; };

    if (path.startsWith ("\\\\?\\") || path.startsWith ("\\\\.\\"))
    {
        // The program's own long form: \\?\C:\..., \\?\UNC\server\share\..., \\?\Volume{...}\...; and the device
        // form \\.\C:\... Only their names are looked at; the system takes the prefix as it is.
        auto inside = path.substring (4);

        if (inside.startsWithIgnoreCase ("UNC\\"))
            inside = inside.substring (4)
                         .fromFirstOccurrenceOf ("\\", false, false)
                         .fromFirstOccurrenceOf ("\\", false, false);
        else if (inside.length() >= 2 && isDriveLetter (inside[0]) && inside[1] == ':'
                 && (inside.length() == 2 || isSeparator (inside[2])))
            inside = inside.substring (2);
        else if (path.startsWith ("\\\\.\\"))
            return refuse (shown (path.substring (0, 4) + inside.upToFirstOccurrenceOf ("\\", false, false))
                           + " names a device, not a folder on a drive");
        else if (! inside.upToFirstOccurrenceOf ("\\", false, false).containsChar (':'))
            inside = inside.fromFirstOccurrenceOf ("\\", false, false); // a volume's name: \\?\Volume{...}

        rest = inside;
    }
    else if (path.length() >= 2 && isSeparator (path[0]) && isSeparator (path[1]))
    {
        // \\server\share\...: the server's and the share's names are the network's; the names below them are Windows'.
        const auto parts = juce::StringArray::fromTokens (path.substring (2).replaceCharacter ('/', '\\'), "\\", "");

        if (parts.size() < 2 || parts[0].isEmpty() || parts[1].isEmpty())
            return refuse (shown (path) + " is not a whole network path (\\\\server\\share\\...)");

        rest = parts.joinIntoString ("\\", 2);
    }
    else if (path.length() >= 2 && isDriveLetter (path[0]) && path[1] == ':')
    {
        const auto drive = path.substring (0, 2).toUpperCase();

        if (path.length() == 2)
            return refuse (shown (path) + " alone is the current folder of drive " + drive
                           + ", which depends on where the program was started; give the whole path (" + drive
                           + "\\...)");

        if (! isSeparator (path[2]))
            return refuse (shown (path) + " is relative to the current folder of drive " + drive
                           + ", which depends on where the program was started; give the whole path (" + drive
                           + "\\...)");

        rest = path.substring (2);
    }

    for (const auto& name : juce::StringArray::fromTokens (rest.replaceCharacter ('/', '\\'), "\\", ""))
        if (name.isNotEmpty() && name != "." && name != "..")
            if (const auto why = whyNotUsable (name); why.isNotEmpty())
                return refuse (why);

    return juce::Result::ok();
}
