#include "platform/windows/HandleInfo.h"

#include "platform/windows/AccountNumber.h"
#include "platform/windows/SystemError.h"
#include "platform/windows/Win32.h"

#include <aclapi.h>

namespace
{
/** 100-ns intervals between 1601 (Windows' epoch) and 1970. */
constexpr juce::int64 epochDifference = 116444736000000000LL;
} // namespace

bool HandleInfo::isLink (unsigned long attributes, unsigned long reparseTag) noexcept
{
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate (reparseTag);
}

bool HandleInfo::read (void* handle, FileInfo& info)
{
    BY_HANDLE_FILE_INFORMATION found{};
    FILE_ATTRIBUTE_TAG_INFO tag{};

    if (! ::GetFileInformationByHandle (handle, &found)
        || ! ::GetFileInformationByHandleEx (handle, FileAttributeTagInfo, &tag, sizeof (tag)))
    {
        SystemError::fromLast();
        return false;
    }

    const auto attributes = found.dwFileAttributes;
    info = {};

    if (isLink (attributes, tag.ReparseTag))
        info.type = FileInfo::Type::link;
    else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        info.type = FileInfo::Type::folder;
    else if (::GetFileType (handle) == FILE_TYPE_DISK)
        info.type = FileInfo::Type::file;
    else
        info.type = FileInfo::Type::other;

    info.size = info.type == FileInfo::Type::folder
                    ? 0
                    : (juce::int64) (((juce::uint64) found.nFileSizeHigh << 32) | found.nFileSizeLow);
    info.mode = info.type == FileInfo::Type::link             ? 0777
                : info.type == FileInfo::Type::folder         ? 0755
                : (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444
                                                              : 0644;
    info.device = found.dwVolumeSerialNumber;
    info.inode = ((juce::uint64) found.nFileIndexHigh << 32) | found.nFileIndexLow;
    info.links = (juce::int64) found.nNumberOfLinks;

    const auto ticks = (juce::int64) (((juce::uint64) found.ftLastWriteTime.dwHighDateTime << 32)
                                      | found.ftLastWriteTime.dwLowDateTime)
                       - epochDifference;
    info.modifiedSeconds = ticks / 10000000;
    info.modifiedNanoseconds = (ticks % 10000000) * 100;

    if (info.modifiedNanoseconds < 0)
    {
        info.modifiedNanoseconds += 1000000000;
        info.modifiedSeconds -= 1;
    }

    // The owner needs READ_CONTROL on the handle; without it the item is nobody's as far as the engine goes.
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;

    if (::GetSecurityInfo (handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                           &descriptor)
        == ERROR_SUCCESS)
    {
        info.owner = AccountNumber::ofOwner (owner);
        ::LocalFree (descriptor);
    }
    else
    {
        info.owner = AccountNumber::unknown;
    }

    info.group = 0;
    return true;
}
