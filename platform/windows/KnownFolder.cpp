#include "platform/windows/KnownFolder.h"

#include "platform/windows/FolderFacts.h"
#include "platform/windows/Win32.h"

#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

namespace
{
const KNOWNFOLDERID& idOf (KnownFolder::Which which)
{
    switch (which)
    {
        case KnownFolder::Which::profile:
            return FOLDERID_Profile;
        case KnownFolder::Which::roamingAppData:
            return FOLDERID_RoamingAppData;
        case KnownFolder::Which::localAppData:
            return FOLDERID_LocalAppData;
        case KnownFolder::Which::programData:
            return FOLDERID_ProgramData;
        case KnownFolder::Which::commonProgramFiles:
            return FOLDERID_ProgramFilesCommon;
        case KnownFolder::Which::programFiles:
            return FOLDERID_ProgramFiles;
        case KnownFolder::Which::windows:
            return FOLDERID_Windows;
        case KnownFolder::Which::userProfiles:
            return FOLDERID_UserProfiles;
        case KnownFolder::Which::documents:
            break;
    }

    return FOLDERID_Documents;
}
} // namespace

juce::File KnownFolder::get (Which which)
{
    // Within an install (FolderCache) each is asked once: the folders stay where they are for its few moments.
    return FolderFacts::knownFolder ((int) which, [which] { return ask (which); });
}

juce::File KnownFolder::ask (Which which)
{
    // KF_FLAG_DONT_VERIFY: the path even when nothing stands there yet (a new profile's Documents, a missing Common
    // Files) or its share is offline; without it the shell fails for a missing folder and may wait on the network.
    // Whether the folder exists is the caller's question. Never KF_FLAG_DEFAULT_PATH, which ignores a redirection,
    // nor KF_FLAG_CREATE: looking makes nothing.
    PWSTR path = nullptr;
    juce::File folder;

    if (SUCCEEDED (::SHGetKnownFolderPath (idOf (which), KF_FLAG_DONT_VERIFY, nullptr, &path)) && path != nullptr)
    {
        // A setting whose variables could not be expanded names no folder.
        const juce::String text (path);

        if (juce::File::isAbsolutePath (text))
            folder = juce::File (text);
    }

    ::CoTaskMemFree (path);
    return folder;
}
