#include "platform/windows/FolderFacts.h"

#include "platform/windows/AccountNumber.h"
#include "platform/windows/SystemError.h"
#include "platform/windows/WidePath.h"
#include "platform/windows/Win32.h"

#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace
{
/** The answers kept while a FolderCache lives on the thread. */
struct Kept
{
    /** By the \\?\ path of a folder: the serial of the volume of the folder that path leads to. */
    std::map<std::wstring, juce::uint32> serials;
    /** By a volume's serial: whether it is read-only. */
    std::map<juce::uint32, bool> readOnly;
    /** By a folder's volume serial and index. */
    std::map<std::pair<juce::uint32, juce::uint64>, juce::uint32> owners;
    std::map<std::tuple<juce::uint32, juce::uint64, DWORD>, bool> rights;
    /** By KnownFolder::Which. */
    std::map<int, juce::File> knownFolders;
};

thread_local Kept* kept = nullptr;

/** The parts of the item's security descriptor asked for, in one request: asking for the size first would be a
    second. */
bool readSecurity (HANDLE handle, SECURITY_INFORMATION what, std::vector<unsigned char>& descriptor)
{
    descriptor.resize (1024);
    DWORD size = 0;

    if (::GetKernelObjectSecurity (handle, what, descriptor.data(), (DWORD) descriptor.size(), &size))
        return true;

    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0)
        return false;

    descriptor.resize (size);
    return ::GetKernelObjectSecurity (handle, what, descriptor.data(), size, &size) != 0;
}

HANDLE openToken()
{
    HANDLE token = nullptr;

    if (::OpenThreadToken (::GetCurrentThread(), TOKEN_QUERY | TOKEN_DUPLICATE, TRUE, &token))
        return token;

    if (! ::OpenProcessToken (::GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &token))
        return nullptr;

    return token;
}

bool askGrants (HANDLE item, DWORD desired)
{
    std::vector<unsigned char> descriptor;

    if (! readSecurity (item, OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                        descriptor))
        return false;

    const auto process = openToken();

    if (process == nullptr)
        return false;

    HANDLE token = nullptr;
    const auto duplicated = ::DuplicateToken (process, SecurityImpersonation, &token);
    ::CloseHandle (process);

    if (! duplicated)
        return false;

    GENERIC_MAPPING mapping{ FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS };
    PRIVILEGE_SET privileges{};
    DWORD privilegesSize = sizeof (privileges);
    DWORD granted = 0;
    BOOL allowed = FALSE;
    ::MapGenericMask (&desired, &mapping);
    const auto checked =
        ::AccessCheck (descriptor.data(), token, desired, &mapping, &privileges, &privilegesSize, &granted, &allowed);
    ::CloseHandle (token);
    return checked && allowed;
}
} // namespace

bool FolderFacts::volumeOf (void* handle, const std::wstring& path, bool itself, bool folder, bool reparse,
                            bool readOnlyToo, Volume& volume)
{
    // A folder's own path stands for the volume of the folder it leads to. An item opened as the entry at its path
    // lies on the volume of the folder that holds that entry, a mount point too (it is an entry of that folder): the
    // files of a folder share its answer. An item reached through a link at its last name may lie anywhere.
    const auto own = folder && ! reparse ? path : std::wstring();
    const auto holder = itself && ! path.empty() ? WidePath::parentOf (path) : std::wstring();
    std::optional<juce::uint32> serial;
    std::optional<bool> readOnly;

    if (kept != nullptr)
    {
        for (const auto* key : { &own, &holder })
            if (! key->empty() && ! serial.has_value())
                if (const auto found = kept->serials.find (*key); found != kept->serials.end())
                    serial = found->second;

        if (serial.has_value())
            if (const auto found = kept->readOnly.find (*serial); found != kept->readOnly.end())
                readOnly = found->second;
    }

    // The serial and the flags are two requests of their own (wine asks its mount manager for each).
    if (! serial.has_value() || (readOnlyToo && ! readOnly.has_value()))
    {
        DWORD asked = 0, flags = 0;

        if (! ::GetVolumeInformationByHandleW (handle, nullptr, 0, serial.has_value() ? nullptr : &asked, nullptr,
                                               readOnlyToo ? &flags : nullptr, nullptr, 0))
        {
            SystemError::fromLast();
            return false;
        }

        if (! serial.has_value())
            serial = (juce::uint32) asked;

        if (readOnlyToo)
            readOnly = (flags & FILE_READ_ONLY_VOLUME) != 0;
    }

    if (kept != nullptr)
    {
        for (const auto* key : { &own, &holder })
            if (! key->empty())
                kept->serials[*key] = *serial;

        if (readOnly.has_value())
            kept->readOnly[*serial] = *readOnly;
    }

    volume = { *serial, readOnly.value_or (false) };
    return true;
}

juce::uint32 FolderFacts::ownerOf (void* handle, bool folder, juce::uint32 serial, juce::uint64 index)
{
    const auto key = std::pair{ serial, index };

    if (kept != nullptr && folder)
        if (const auto found = kept->owners.find (key); found != kept->owners.end())
            return found->second;

    std::vector<unsigned char> descriptor;
    PSID owner = nullptr;
    BOOL defaulted = FALSE;

    if (! readSecurity (handle, OWNER_SECURITY_INFORMATION, descriptor)
        || ! ::GetSecurityDescriptorOwner (descriptor.data(), &owner, &defaulted))
        return AccountNumber::unknown;

    const auto number = AccountNumber::ofOwner (owner);

    // An owner that could not be read is not kept: another handle, with the right to read it, may.
    if (kept != nullptr && folder && number != AccountNumber::unknown)
        kept->owners[key] = number;

    return number;
}

bool FolderFacts::grants (void* handle, juce::uint32 serial, juce::uint64 index, unsigned long desired)
{
    const auto key = std::tuple{ serial, index, (DWORD) desired };

    if (kept != nullptr)
        if (const auto found = kept->rights.find (key); found != kept->rights.end())
            return found->second;

    const auto allowed = askGrants (handle, desired);

    if (kept != nullptr)
        kept->rights[key] = allowed;

    return allowed;
}

juce::File FolderFacts::knownFolder (int which, const std::function<juce::File()>& ask)
{
    if (kept == nullptr)
        return ask();

    if (const auto found = kept->knownFolders.find (which); found != kept->knownFolders.end())
        return found->second;

    return kept->knownFolders[which] = ask();
}

void FolderFacts::made (const std::wstring& path)
{
    // A new folder is an entry of the folder that holds it, never a mount point.
    if (kept != nullptr)
        if (const auto found = kept->serials.find (WidePath::parentOf (path)); found != kept->serials.end())
            kept->serials[path] = found->second;
}

bool FolderFacts::keep()
{
    if (kept != nullptr)
        return false;

    kept = new Kept();
    return true;
}

void FolderFacts::forget()
{
    delete kept;
    kept = nullptr;
}
