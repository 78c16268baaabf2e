#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    // Tests never touch the real user's folders: the engine takes the profile, the application-data roots and the
    // shared plug-in folder from these variables, so each points into one temporary folder, made for this run.
    auto root = juce::File::createTempFile ("korvid-test-profile");
    root.createDirectory();

    for (const auto* variable :
         { "USERPROFILE", "APPDATA", "LOCALAPPDATA", "ProgramData", "CommonProgramFiles", "HOME" })
    {
        const auto folder = root.getChildFile (variable);
        folder.createDirectory();
        ::_wputenv_s (juce::String (variable).toWideCharPointer(), folder.getFullPathName().toWideCharPointer());
    }

    ::testing::InitGoogleTest (&argc, argv);
    const auto result = RUN_ALL_TESTS();
    root.deleteRecursively();
    return result;
}
