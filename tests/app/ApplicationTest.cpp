#include <gtest/gtest.h>

#include "app/KORVID_InstallerApplication.h"
#include "core/Installation.h"

TEST (Application, IdentityValues)
{
    KORVID_InstallerApplication app;
    EXPECT_EQ (app.getApplicationName(), juce::String ("KORVID Installer"));
    EXPECT_EQ (app.getApplicationVersion(), juce::String ("1.3.29"));
    EXPECT_TRUE (app.moreThanOneInstanceAllowed());
}

TEST (Application, QuitIsRefusedOnlyWhileInstalling)
{
    KORVID_InstallerApplication app;
    auto* mm = juce::MessageManager::getInstance();
    ASSERT_FALSE (mm->hasStopMessageBeenSent());

    Installation::isActive = true;
    app.systemRequestedQuit();
    EXPECT_FALSE (mm->hasStopMessageBeenSent());

    Installation::isActive = false;
    app.systemRequestedQuit();
    EXPECT_TRUE (mm->hasStopMessageBeenSent());
}
