#include "platform/ProtectedFolders.h"

#include "platform/windows/KnownFolder.h"
#include "platform/windows/Win32.h"

#include <string>
#include <userenv.h>

namespace
{
bool isInside (const juce::File& path, const juce::File& folder)
{
    return folder != juce::File() && (path == folder || path.isAChildOf (folder));
}

/** The profile of the account this process runs as, by its token: what no environment variable can change. */
juce::File ownProfile()
{
    HANDLE token = nullptr;

    if (! ::OpenProcessToken (::GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};

    std::wstring path (1024, L'\0');
    auto size = (DWORD) path.size();
    const auto found = ::GetUserProfileDirectoryW (token, path.data(), &size);
    ::CloseHandle (token);

    if (! found)
        return {};

    path.resize (juce::jmax ((DWORD) 1, size) - 1);
    return juce::File (juce::String (path.c_str()));
}
} // namespace

juce::String ProtectedFolders::whyProtected (const juce::File& path)
{
    if (isInside (path, KnownFolder::get (KnownFolder::Which::windows)))
        return "the Windows folder";

    // Every profile but the user's own; the shared Public one holds nothing of a user's.
    const auto profiles = KnownFolder::get (KnownFolder::Which::userProfiles);
    const auto own = ownProfile();

    if (isInside (path, profiles) && ! isInside (path, own)
        && ! isInside (path, KnownFolder::get (KnownFolder::Which::profile))
        && ! isInside (path, profiles.getChildFile ("Public")))
        return "another user's profile";

    return {};
}
