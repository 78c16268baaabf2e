#include "platform/UserIdentity.h"

#include "platform/windows/AccountNumber.h"
#include "platform/windows/WidePath.h"
#include "platform/windows/Win32.h"

#include <cerrno>
#include <cwchar>
#include <string>
#include <userenv.h>

// Windows has no acting for another user's home: an installer runs as the user who started it (asInvoker), and no
// account is root. The engine's owner numbers are accounts' numbers (AccountNumber).
const bool UserIdentity::actsForHomeOwners = false;

juce::uint32 UserIdentity::effective() noexcept { return AccountNumber::ofProcess(); }

const char* UserIdentity::accountHome()
{
    static std::string home;
    HANDLE token = nullptr;

    if (! ::OpenProcessToken (::GetCurrentProcess(), TOKEN_QUERY, &token))
        return nullptr;

    DWORD size = 0;
    ::GetUserProfileDirectoryW (token, nullptr, &size);
    std::wstring wide (size, L'\0');
    const auto found = size != 0 && ::GetUserProfileDirectoryW (token, wide.data(), &size);
    ::CloseHandle (token);

    if (! found)
        return nullptr;

    wide.resize (wcsnlen (wide.c_str(), wide.size()));
    home = WidePath::toUtf8 (wide);
    return home.c_str();
}

std::optional<juce::uint32> UserIdentity::primaryGroupOf (juce::uint32) { return std::nullopt; }

std::vector<juce::uint32> UserIdentity::groupsOf (juce::uint32, juce::uint32 gid) { return { gid }; }

bool UserIdentity::becomeRoot() noexcept
{
    errno = ENOTSUP;
    return false;
}

bool UserIdentity::become (juce::uint32, juce::uint32, const std::vector<juce::uint32>&) noexcept
{
    errno = ENOTSUP;
    return false;
}
