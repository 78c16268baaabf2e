/*
 * Checks the installer application's name, version and multi-instance setting, and when it agrees
 * to quit. The quit test runs in a forked child, because a quit request stops the message loop for
 * the rest of the process. The child records each wrong outcome as its own bit in the exit status,
 * and the parent expects 0.
 */
#include <gtest/gtest.h>

#include "app/KORVID_InstallerApplication.h"
#include "core/AppVar.h"
#include "core/Installation.h"

#include <sys/wait.h>
#include <unistd.h>

TEST (Application, IdentityValues)
{
    KORVID_InstallerApplication app;
    EXPECT_EQ (app.getApplicationName(), juce::String ("KORVID Installer"));
    EXPECT_EQ (app.getApplicationVersion(), juce::String (AppVar::installerVersion));
    EXPECT_TRUE (app.moreThanOneInstanceAllowed());
}

TEST (Application, QuitIsRefusedOnlyWhileInstalling)
{
    // A quit request stops the message loop for good, so it is made in a child process.
    const pid_t child = fork();
    ASSERT_NE (child, -1);

    if (child == 0)
    {
        KORVID_InstallerApplication app;
        auto* mm = juce::MessageManager::getInstance();
        // A stop sent before any request would make the later checks meaningless, so it counts as
        // failure 1.
        int failures = mm->hasStopMessageBeenSent() ? 1 : 0;

        Installation::isActive = true;
        app.systemRequestedQuit();
        failures += mm->hasStopMessageBeenSent() ? 2 : 0;

        Installation::isActive = false;
        app.systemRequestedQuit();
        failures += mm->hasStopMessageBeenSent() ? 0 : 4;
        // _exit leaves without running the child's static destructors and atexit handlers, so only
        // the status reaches the parent.
        _exit (failures);
    }

    int status = 0;
    ASSERT_EQ (waitpid (child, &status, 0), child);
    // A child that crashed has no exit status, so the status is checked before it is read.
    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 0) << "1: stopped before asking, 2: quit while installing, 4: quit refused";
}
