/*
 * Checks that the installer's folder lookups follow the shell's registry settings rather than
 * environment variables, in a wine prefix reserved for these tests. ScopedShellSetting rewrites
 * one registry value for a scope, then puts back the earlier bytes and type, or deletes the value
 * if there was none. ScopedVariable does the same for a process environment variable. Each test
 * first asserts that the prefix is its own, moves folders, asserts that the moves took, and then
 * compares each lookup with the folder it should now resolve to. The tests also check that looking
 * folders up creates nothing on disk.
 */
#include "core/AppPath.h"
#include "core/HomeOwner.h"
#include "install/lifecycle/Discovery.h"
#include "install/lifecycle/InstallHelper.h"
#include "platform/windows/KnownFolder.h"
#include "platform/windows/Win32.h"
#include "support/ScopedProcessState.h"
#include "support/TempFolder.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <optional>
#include <vector>

// These tests move Windows' folders the way a user or an administrator does, through the shell's settings in the
// registry, and put them back afterwards. Another test running meanwhile in the same prefix would see them moved, so
// they run in a wine prefix of their own (tests/windows/folders_wine_test.sh), which says so in
// KORVID_PREFIX_OF_ITS_OWN.

namespace
{
// Key under HKEY_CURRENT_USER holding the per-user folder values these tests redirect: AppData,
// Local AppData and Personal.
const wchar_t* const userShellFolders = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
// Key under HKEY_LOCAL_MACHINE whose ProfilesDirectory and ProgramData values these tests
// redirect.
const wchar_t* const profileList = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
// Key under HKEY_LOCAL_MACHINE whose ProgramFilesDir and CommonFilesDir values these tests
// redirect.
const wchar_t* const currentVersion = L"Software\\Microsoft\\Windows\\CurrentVersion";

// Only the variable's presence counts: any value passes, even an empty one.
bool hasPrefixOfItsOwn() { return std::getenv ("KORVID_PREFIX_OF_ITS_OWN") != nullptr; }

/** Points one of the shell's folder settings at another folder for the scope, and puts the earlier setting back. */
class ScopedShellSetting final
{
public:
    // Reads the current value first so the destructor can put it back, then writes the new path.
    // changed reports only whether the write succeeded, and the tests assert it before trusting
    // any lookup.
    ScopedShellSetting (HKEY rootKey, const wchar_t* keyName, const wchar_t* valueName, const juce::File& folder)
        : root (rootKey)
        , key (keyName)
        , value (valueName)
    {
        HKEY opened = nullptr;

        // If the key cannot be opened, earlier stays empty and the destructor deletes the value
        // instead of restoring one.
        if (::RegOpenKeyExW (root, key, 0, KEY_QUERY_VALUE, &opened) == ERROR_SUCCESS)
        {
            DWORD type = 0, size = 0;

            // The first query passes no buffer, to learn the value's size in bytes; the second
            // fills a buffer of that size. If either query fails, the value counts as absent.
            if (::RegQueryValueExW (opened, value, nullptr, &type, nullptr, &size) == ERROR_SUCCESS)
            {
                std::vector<BYTE> data (size);

                if (::RegQueryValueExW (opened, value, nullptr, &type, data.data(), &size) == ERROR_SUCCESS)
                    earlier = Setting{ type, std::move (data) };
            }

            ::RegCloseKey (opened);
        }

        // Kept in a named variable so the wide pointer taken from it stays valid through the write
        // below.
        const auto path = folder.getFullPathName();
        const auto* text = path.toWideCharPointer();
        // The byte count includes the terminating null: a path of 9 characters is written as (9 +
        // 1) * 2 = 20 bytes. RegSetKeyValueW creates the key if it is missing.
        changed = ::RegSetKeyValueW (root, key, value, REG_EXPAND_SZ, text,
                                     (DWORD) ((std::wcslen (text) + 1) * sizeof (wchar_t)))
                  == ERROR_SUCCESS;
    }

    // Restores the saved bytes with their original type, so the earlier value comes back as it was
    // read; a value that did not exist before is removed.
    ~ScopedShellSetting()
    {
        if (earlier)
            ::RegSetKeyValueW (root, key, value, earlier->type, earlier->data.data(), (DWORD) earlier->data.size());
        else
            ::RegDeleteKeyValueW (root, key, value);
    }

    bool changed = false;

private:
    struct Setting
    {
        DWORD type;
        std::vector<BYTE> data;
    };

    HKEY root;
    const wchar_t* key;
    const wchar_t* value;
    // Empty when the value was absent or unreadable at construction.
    std::optional<Setting> earlier;

    JUCE_DECLARE_NON_COPYABLE (ScopedShellSetting)
};

/** Sets an environment variable for the scope. */
class ScopedVariable final
{
public:
    // Saves the variable's current text, then points the variable at the folder for the rest of
    // the scope.
    ScopedVariable (const wchar_t* variableName, const juce::File& folder)
        : name (variableName)
        , old (::_wgetenv (variableName))
    {
        ::_wputenv_s (name, folder.getFullPathName().toWideCharPointer());
    }

    // Writes the saved text back. An unset variable was saved as an empty string, which _wputenv_s
    // takes as removing it.
    ~ScopedVariable() { ::_wputenv_s (name, old.toWideCharPointer()); }

private:
    const wchar_t* name;
    juce::String old;

    JUCE_DECLARE_NON_COPYABLE (ScopedVariable)
};
} // namespace

// Every location the installer resolves is checked against the redirected registry values. The
// matching environment variables point at an unrelated decoy, so a lookup that read the
// environment would fail.
TEST (WindowsFolders, EachFolderIsWhereWindowsHostsAndProgramsLook)
{
    ASSERT_TRUE (hasPrefixOfItsOwn()) << "run through tests/windows/folders_wine_test.sh: these tests move the "
                                         "prefix's folders";
    // Sets the identity whose two names become the last two folders of each data root expected
    // below.
    ScopedProcessState state;
    state.identity ("Tollbergworks", "Korvid");
    TempFolder tmp;

    // On Windows the home is the profile, as the shell gives it; it is settled once, before anything is moved here.
    EXPECT_EQ (HomeOwner::getHome(), KnownFolder::get (KnownFolder::Which::profile));

    // The variables a session sets for the same folders point at a decoy: only the shell's settings count. A
    // Documents redirected away from the profile is followed.
    const auto decoy = tmp / "decoy";
    // Declared before the registry settings, so these are destroyed after them, and the variables
    // are restored last.
    const ScopedVariable variables[] = { { L"USERPROFILE", decoy },        { L"APPDATA", decoy },
                                         { L"LOCALAPPDATA", decoy },       { L"ProgramData", decoy },
                                         { L"CommonProgramFiles", decoy }, { L"ProgramFiles", decoy } };
    // Each entry writes its path on construction. C++ destroys array elements in reverse order, so
    // the values are restored from last to first when the test ends.
    const ScopedShellSetting settings[] = {
        { HKEY_LOCAL_MACHINE, profileList, L"ProfilesDirectory", tmp / "Profiles" },
        { HKEY_CURRENT_USER, userShellFolders, L"AppData", tmp / "Roaming" },
        { HKEY_CURRENT_USER, userShellFolders, L"Local AppData", tmp / "Local" },
        { HKEY_CURRENT_USER, userShellFolders, L"Personal", tmp / "OneDrive/Documents" },
        { HKEY_LOCAL_MACHINE, profileList, L"ProgramData", tmp / "ProgramData" },
        { HKEY_LOCAL_MACHINE, currentVersion, L"ProgramFilesDir", tmp / "Program Files" },
        { HKEY_LOCAL_MACHINE, currentVersion, L"CommonFilesDir", tmp / "Program Files/Common Files" },
    };

    // A failed write would leave the real folder in place and make every comparison below
    // meaningless, so the test stops here.
    for (const auto& setting : settings)
        ASSERT_TRUE (setting.changed);

    struct Case
    {
        const char* what;
        juce::File actual, expected;
    };

    // Each expected path follows from a setting above. The shared VST3 folder is CommonFilesDir
    // plus VST3, the user's own is Local AppData plus Programs/Common/VST3, and the
    // Documents-based path follows the moved Personal value.
    const Case cases[] = {
        { "shared VST3 folder", AppPath::getSystemPluginFolder(), tmp / "Program Files/Common Files/VST3" },
        { "user's VST3 folder", Discovery::getUserPluginFolder(), tmp / "Local/Programs/Common/VST3" },
        { "Live's User Library", InstallHelper::getMax4LivePath(), tmp / "OneDrive/Documents/Ableton/User Library" },
        { "data root", AppPath::getUserDataDirectory(), tmp / "Roaming/Tollbergworks/Korvid" },
        { "common data root", AppPath::getDataDirectory (AppPath::getApplicationDataRoot (DataLocation::common)),
          tmp / "ProgramData/Tollbergworks/Korvid" },
        { "Max's cache", AppPath::getMaxPluginCacheDirectory (AppPath::getApplicationDataRoot (DataLocation::user)),
          tmp / "Roaming/Cycling '74/Max 8/Settings/VST3s" },
        { "Program Files", KnownFolder::get (KnownFolder::Which::programFiles), tmp / "Program Files" },
        // Wine names the profile after the profiles' folder and the account; Windows keeps it per account.
        { "the profile's folder", KnownFolder::get (KnownFolder::Which::profile).getParentDirectory(),
          tmp / "Profiles" },
    };

    // Full path names are compared so that a mismatch prints both paths.
    for (const auto& c : cases)
        EXPECT_EQ (c.actual.getFullPathName(), c.expected.getFullPathName()) << c.what;

    // None of the lookups may create folders: the decoy and the redirected Documents tree must
    // both still be absent.
    EXPECT_FALSE (decoy.exists()) << "judging the folders makes nothing";
    EXPECT_FALSE ((tmp / "OneDrive").exists()) << "judging the folders makes nothing";
    EXPECT_FALSE (HomeOwner::isRootForAnotherHome());
    EXPECT_FALSE (HomeOwner::isActingForOwner());
}

// A folder whose UTF-8 name has characters outside the ANSI code page must reach each lookup
// unaltered, through the registry values that point at it.
TEST (WindowsFolders, NamesOutsideTheAnsiCodePageArriveWhole)
{
    ASSERT_TRUE (hasPrefixOfItsOwn()) << "run through tests/windows/folders_wine_test.sh: these tests move the "
                                         "prefix's folders";
    TempFolder tmp;
    const auto profile =
        tmp.get().getChildFile (juce::String::fromUTF8 ("J\xc3\xbcrgen \xe6\x97\xa5\xe6\x9c\xac \xce\xa9"));
    // The parent folder is created first; the three values then point at it and at children of it.
    ASSERT_TRUE (profile.createDirectory());
    const ScopedShellSetting appData (HKEY_CURRENT_USER, userShellFolders, L"AppData",
                                      profile.getChildFile ("AppData"));
    const ScopedShellSetting common (HKEY_LOCAL_MACHINE, currentVersion, L"CommonFilesDir", profile);
    const ScopedShellSetting documents (HKEY_CURRENT_USER, userShellFolders, L"Personal",
                                        profile.getChildFile ("Dokumente"));
    ASSERT_TRUE (appData.changed && common.changed && documents.changed);

    EXPECT_EQ (AppPath::getApplicationDataRoot (DataLocation::user), profile.getChildFile ("AppData"));
    EXPECT_EQ (AppPath::getSystemPluginFolder(), profile.getChildFile ("VST3"));
    EXPECT_EQ (InstallHelper::getMax4LivePath(), profile.getChildFile ("Dokumente/Ableton/User Library"));
}

// The default plug-in folder is the shared one when that folder could be made, and the user's own
// otherwise. A file sitting where the shared folder's parent should be makes creation impossible
// without needing any access rights.
TEST (WindowsFolders, TheUsersOwnVst3FolderWhenTheSharedOneCannotBeMade)
{
    ASSERT_TRUE (hasPrefixOfItsOwn()) << "run through tests/windows/folders_wine_test.sh: these tests move the "
                                         "prefix's folders";
    TempFolder tmp;
    // A file where the shared folder's parent should be: no rights are needed to show that it cannot be made.
    const auto blocked = tmp / "Common Files";
    ASSERT_TRUE (blocked.replaceWithText ("not a folder"));
    // Moves the user's local folder into tmp so the fallback is known:
    // tmp/Local/Programs/Common/VST3.
    const ScopedShellSetting local (HKEY_CURRENT_USER, userShellFolders, L"Local AppData", tmp / "Local");
    ASSERT_TRUE (local.changed);

    struct Case
    {
        const char* what;
        juce::File commonProgramFiles;
        bool shared;
    };

    for (const auto& c : { Case{ "a folder to make", tmp / "Program Files/Common Files", true },
                           Case{ "a file in the way", blocked, false } })
    {
        // Scoped to one iteration, so the first case's value is restored before the second case
        // writes its own.
        const ScopedShellSetting setting (HKEY_LOCAL_MACHINE, currentVersion, L"CommonFilesDir", c.commonProgramFiles);
        ASSERT_TRUE (setting.changed);
        const auto expected = c.shared ? c.commonProgramFiles.getChildFile ("VST3")
                                       : tmp.get().getChildFile ("Local/Programs/Common/VST3");
        EXPECT_EQ (Discovery::getDefaultPluginFolder(), expected) << c.what;
    }

    // Judging the folder must neither replace the blocking file nor create the shared folder or
    // the user's fallback.
    EXPECT_TRUE (blocked.existsAsFile());
    EXPECT_FALSE ((tmp / "Program Files").exists()) << "judging a folder makes nothing";
    EXPECT_FALSE ((tmp / "Local").exists()) << "judging a folder makes nothing";
}
