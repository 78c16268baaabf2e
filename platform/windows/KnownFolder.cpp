#include "platform/windows/KnownFolder.h"

#include "platform/windows/Win32.h"

#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>
#include <string>

namespace
{
juce::File fromEnvironment (const wchar_t* name)
{
    const auto size = ::GetEnvironmentVariableW (name, nullptr, 0);

    if (size == 0)
        return {};

    std::wstring value (size, L'\0');
    const auto length = ::GetEnvironmentVariableW (name, value.data(), size);

    if (length == 0 || length >= size)
        return {};

    value.resize (length);
    const juce::String text (value.c_str());
    return juce::File::isAbsolutePath (text) ? juce::File (text) : juce::File();
}

juce::File fromShell (const KNOWNFOLDERID& id)
{
    PWSTR path = nullptr;
    juce::File folder;

    if (SUCCEEDED (::SHGetKnownFolderPath (id, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path != nullptr)
        folder = juce::File (juce::String (path));

    ::CoTaskMemFree (path);
    return folder;
}

/** The folder the environment names, as the user's session sets it, or else the one the shell knows. */
juce::File fromEnvironmentOrShell (const wchar_t* name, const KNOWNFOLDERID& id)
{
    if (auto folder = fromEnvironment (name); folder != juce::File())
        return folder;

    return fromShell (id);
}
} // namespace

juce::File KnownFolder::get (Which which)
{
    switch (which)
    {
        case Which::profile:
            return fromEnvironmentOrShell (L"USERPROFILE", FOLDERID_Profile);
        case Which::roamingAppData:
            return fromEnvironmentOrShell (L"APPDATA", FOLDERID_RoamingAppData);
        case Which::localAppData:
            return fromEnvironmentOrShell (L"LOCALAPPDATA", FOLDERID_LocalAppData);
        case Which::programData:
            return fromEnvironmentOrShell (L"ProgramData", FOLDERID_ProgramData);
        case Which::commonProgramFiles:
            return fromEnvironmentOrShell (L"CommonProgramFiles", FOLDERID_ProgramFilesCommon);
        case Which::programFiles:
            return fromEnvironmentOrShell (L"ProgramFiles", FOLDERID_ProgramFiles);
        case Which::windows:
            return fromEnvironmentOrShell (L"SystemRoot", FOLDERID_Windows);
        case Which::userProfiles:
            return fromShell (FOLDERID_UserProfiles);
        case Which::documents:
            // Below the profile the environment names, so that a profile pointed elsewhere takes its Documents along.
            if (fromEnvironment (L"USERPROFILE") != juce::File())
                return get (Which::profile).getChildFile ("Documents");
            return fromShell (FOLDERID_Documents);
    }

    return {};
}
