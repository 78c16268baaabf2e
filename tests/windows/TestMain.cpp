#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    // Tests never touch the machine's shared folders: the folder locks' files go to a temporary ProgramData. The
    // rest lives in temporary folders, and under wine the whole prefix and HOME are temporary.
    auto shared = juce::File::createTempFile ("korvid-test-programdata");
    shared.createDirectory();
    ::_wputenv_s (L"ProgramData", shared.getFullPathName().toWideCharPointer());

    ::testing::InitGoogleTest (&argc, argv);
    const auto result = RUN_ALL_TESTS();
    shared.deleteRecursively();
    return result;
}
