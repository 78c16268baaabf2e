#include "windows/WinePrefixOnly.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

int main (int argc, char** argv)
{
    // The engine takes the profile, the application-data roots and the shared plug-in folder from the shell: under
    // wine those of the run's own prefix. Each test works in temporary folders of its own below them.
    if (! WinePrefixOnly::allowed())
        return 2;

    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
