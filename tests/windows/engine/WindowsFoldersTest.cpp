/*
 * Checks the same folder lookups against the session's environment variables, without touching the
 * registry. The expected folders are built from those variables, so the test also asserts that
 * each one lies under the profile's parent folder. That check shows the run uses a temporary
 * prefix rather than a real account. ScopedVariable moves a single variable for a scope, and the
 * second and third tests rely on the lookups honouring such a move.
 */
#include "core/AppPath.h"
#include "core/HomeOwner.h"
#include "install/lifecycle/Discovery.h"
#include "install/lifecycle/InstallHelper.h"
#include "support/ScopedProcessState.h"
#include "support/TempFolder.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace
{
// An unset variable gives an empty string, and so the default File.
juce::File variable (const wchar_t* name) { return juce::File (juce::String (::_wgetenv (name))); }

/** Points one variable elsewhere for the scope, as a user's environment might. */
class ScopedVariable final
{
public:
    ScopedVariable (const wchar_t* variableName, const juce::File& folder)
        : name (variableName)
        , old (::_wgetenv (variableName))
    {
        ::_wputenv_s (name, folder.getFullPathName().toWideCharPointer());
    }

    // Writes the saved text back. An unset variable was saved as empty, which _wputenv_s takes as
    // removing it.
    ~ScopedVariable() { ::_wputenv_s (name, old.toWideCharPointer()); }

private:
    const wchar_t* name;
    juce::String old;
};
} // namespace

TEST (WindowsFolders, EachFolderIsWhereWindowsHostsAndProgramsLook)
{
    ScopedProcessState state;
    state.identity ("Tollbergworks", "Korvid");

    struct Case
    {
        const char* what;
        juce::File actual, expected;
    };

    // Each expected path is the matching variable plus the fixed subfolders that the lookup
    // appends.
    const Case cases[] = {
        { "shared VST3 folder", AppPath::getSystemPluginFolder(),
          variable (L"CommonProgramFiles").getChildFile ("VST3") },
        { "user's VST3 folder", Discovery::getUserPluginFolder(),
          variable (L"LOCALAPPDATA").getChildFile ("Programs").getChildFile ("Common").getChildFile ("VST3") },
        { "Live's User Library", InstallHelper::getMax4LivePath(),
          variable (L"USERPROFILE").getChildFile ("Documents").getChildFile ("Ableton").getChildFile ("User Library") },
        { "data root", AppPath::getUserDataDirectory(),
          variable (L"APPDATA").getChildFile ("Tollbergworks").getChildFile ("Korvid") },
        { "common data root", AppPath::getDataDirectory (AppPath::getApplicationDataRoot (DataLocation::common)),
          variable (L"ProgramData").getChildFile ("Tollbergworks").getChildFile ("Korvid") },
        { "Max's cache", AppPath::getMaxPluginCacheDirectory (AppPath::getApplicationDataRoot (DataLocation::user)),
          variable (L"APPDATA")
              .getChildFile ("Cycling '74")
              .getChildFile ("Max 8")
              .getChildFile ("Settings")
              .getChildFile ("VST3s") },
        { "home", HomeOwner::getHome(), variable (L"USERPROFILE") },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.actual.getFullPathName(), c.expected.getFullPathName()) << c.what;
        // Every expected folder must lie under the profile's parent; a path outside it means the
        // variables point into a real account.
        EXPECT_TRUE (
            c.expected.getFullPathName().startsWith (variable (L"USERPROFILE").getParentDirectory().getFullPathName()))
            << c.what << " lies outside the test's temporary folder";
    }

    EXPECT_FALSE (HomeOwner::isRootForAnotherHome());
    EXPECT_FALSE (HomeOwner::isActingForOwner());
}

// Here the variables themselves carry the non-ANSI name, and the lookups must return it intact.
TEST (WindowsFolders, NamesOutsideTheAnsiCodePageArriveWhole)
{
    TempFolder tmp;
    const auto profile =
        tmp.get().getChildFile (juce::String::fromUTF8 ("J\xc3\xbcrgen \xe6\x97\xa5\xe6\x9c\xac \xce\xa9"));
    ASSERT_TRUE (profile.createDirectory());
    const ScopedVariable appData (L"APPDATA", profile.getChildFile ("AppData"));
    const ScopedVariable common (L"CommonProgramFiles", profile);

    EXPECT_EQ (AppPath::getApplicationDataRoot (DataLocation::user), profile.getChildFile ("AppData"));
    EXPECT_EQ (AppPath::getSystemPluginFolder(), profile.getChildFile ("VST3"));
}

TEST (WindowsFolders, TheUsersOwnVst3FolderWhenTheSharedOneCannotBeMade)
{
    TempFolder tmp;
    // A file where the shared folder's parent should be: no rights are needed to show that it cannot be made.
    const auto blocked = tmp / "Common Files";
    ASSERT_TRUE (blocked.replaceWithText ("not a folder"));

    struct Case
    {
        const char* what;
        juce::File commonProgramFiles;
        bool shared;
    };

    for (const auto& c : { Case{ "a folder to make", tmp / "Program Files/Common Files", true },
                           Case{ "a file in the way", blocked, false } })
    {
        // Only CommonProgramFiles moves. The fallback is whatever getUserPluginFolder returns
        // within the same scope.
        const ScopedVariable variable (L"CommonProgramFiles", c.commonProgramFiles);
        const auto expected = c.shared ? c.commonProgramFiles.getChildFile ("VST3") : Discovery::getUserPluginFolder();
        EXPECT_EQ (Discovery::getDefaultPluginFolder(), expected) << c.what;
    }

    EXPECT_TRUE (blocked.existsAsFile());
    // Nothing is created while judging, whichever case applies.
    EXPECT_FALSE ((tmp / "Program Files").exists()) << "judging a folder makes nothing";
}
