#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace
{
juce::JUCEApplicationBase* noApplication() { return nullptr; }
} // namespace

// The sanitizers' settings for every test, read when the process starts; a variable in the environment still wins.
// Given as test properties, the two would be one list, and test discovery splits it: the second was lost.
extern "C" const char* __asan_default_options() { return "halt_on_error=1:detect_leaks=1"; }
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

int main (int argc, char** argv)
{
    // Tests never touch the real user's folders: JUCE's special locations follow HOME.
    auto home = juce::File::createTempFile ("korvid-test-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    // The common data folder (/opt on Linux) and the system VST3 folder's parent (/usr/local/lib) are not
    // redirected by HOME. As root, every test gets private, empty ones, so nothing a test does reaches the
    // machine's real folders; this has to happen while the process still has one thread.
    if (geteuid() == 0)
    {
        if (unshare (CLONE_NEWNS) != 0 || mount ("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || mount ("none", "/opt", "tmpfs", 0, "size=64m,mode=755") != 0
            || mount ("none", "/usr/local/lib", "tmpfs", 0, "size=64m,mode=755") != 0)
        {
            perror ("isolating /opt and /usr/local/lib");
            return 1;
        }
    }

    // JUCE installs its X error handler only for a real application.
    juce::JUCEApplicationBase::createInstance = &noApplication;

    ::testing::InitGoogleTest (&argc, argv);
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    home.deleteRecursively();
    return result;
}
