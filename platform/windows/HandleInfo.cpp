#include "platform/windows/HandleInfo.h"

#include "platform/windows/FolderFacts.h"
#include "platform/windows/SystemError.h"
#include "platform/windows/Win32.h"

#include <cerrno>
#include <winternl.h>

namespace
{
/** 100-ns intervals between 1601 (Windows' epoch) and 1970. */
constexpr juce::int64 epochDifference = 116444736000000000LL;
} // namespace

bool HandleInfo::isLink (unsigned long attributes, unsigned long reparseTag) noexcept
{
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate (reparseTag);
}

bool HandleInfo::indexOf (void* handle, juce::uint64& index)
{
    // FileInternalInformation: the index GetFileInformationByHandle gives, without the volume query that call adds.
    IO_STATUS_BLOCK status{};
    LARGE_INTEGER found{};
    const auto result = ::NtQueryInformationFile (handle, &status, &found, sizeof (found), FileInternalInformation);

    if (! NT_SUCCESS (result))
    {
        errno = SystemError::toErrno (::RtlNtStatusToDosError (result));
        return false;
    }

    index = (juce::uint64) found.QuadPart;
    return true;
}

bool HandleInfo::read (void* handle, FileInfo& info, const std::wstring& path, bool itself)
{
    // What the file system keeps with the file itself; wine reads these from the file, without a request to its
    // server. The volume and the owner are FolderFacts' to ask.
    FILE_BASIC_INFO basic{};
    FILE_STANDARD_INFO standard{};
    FILE_ATTRIBUTE_TAG_INFO tag{};
    juce::uint64 index = 0;

    if (! ::GetFileInformationByHandleEx (handle, FileBasicInfo, &basic, sizeof (basic))
        || ! ::GetFileInformationByHandleEx (handle, FileStandardInfo, &standard, sizeof (standard))
        || ! ::GetFileInformationByHandleEx (handle, FileAttributeTagInfo, &tag, sizeof (tag)))
    {
        SystemError::fromLast();
        return false;
    }

    if (! indexOf (handle, index))
        return false;

    const auto attributes = basic.FileAttributes;
    info = {};

    if (isLink (attributes, tag.ReparseTag))
        info.type = FileInfo::Type::link;
    else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        info.type = FileInfo::Type::folder;
    else if (::GetFileType (handle) == FILE_TYPE_DISK)
        info.type = FileInfo::Type::file;
    else
        info.type = FileInfo::Type::other;

    const auto folder = info.type == FileInfo::Type::folder;
    FolderFacts::Volume volume;

    if (! FolderFacts::volumeOf (handle, path, itself, folder, (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0, false,
                                 volume))
        return false;

    info.size = folder ? 0 : (juce::int64) standard.EndOfFile.QuadPart;
    info.mode = info.type == FileInfo::Type::link             ? 0777
                : folder                                      ? 0755
                : (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444
                                                              : 0644;
    info.device = volume.serial;
    info.inode = index;
    info.links = (juce::int64) standard.NumberOfLinks;

    const auto ticks = (juce::int64) basic.LastWriteTime.QuadPart - epochDifference;
    info.modifiedSeconds = ticks / 10000000;
    info.modifiedNanoseconds = (ticks % 10000000) * 100;

    if (info.modifiedNanoseconds < 0)
    {
        info.modifiedNanoseconds += 1000000000;
        info.modifiedSeconds -= 1;
    }

    // The owner needs READ_CONTROL on the handle; without it the item is nobody's as far as the engine goes.
    info.owner = FolderFacts::ownerOf (handle, folder, volume.serial, index);
    info.group = 0;
    return true;
}
