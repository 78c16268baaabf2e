/*
 * Tests the main window's install run through engines injected by MainComponentTestAccess.
 * SlowEngine reports 40 % and then blocks on a condition variable until the test releases it, so
 * the window can be inspected mid-install from the message thread. The tests check that timers and
 * painting go on, that the buttons are disabled and cancel and quit are refused, that the request
 * is a copy taken at the start, that the finish page follows the outcome, and that a quick install
 * shows no bar. The fixture clears .config and Music under HOME before and after each test and
 * recreates the Max for Live preset folder.
 */
#include <gtest/gtest.h>

#include "app/KORVID_InstallerApplication.h"
#include "core/Installation.h"
#include "data/DatabaseKorvid.h"
#include "data/DbSettings.h"
#include "install/lifecycle/InstallHelper.h"
#include "support/MainComponentTestAccess.h"
#include "support/ScopedProcessState.h"
#include "ui/MainComponent.h"
#include "ui/UITabFinish.h"

#include <condition_variable>
#include <mutex>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
/** An install slowed on purpose: it reports some progress, then waits until the test lets it end. */
class SlowEngine final
{
public:
    explicit SlowEngine (InstallOutcome outcomeToGive = { true, {} })
        : outcome (std::move (outcomeToGive))
    {
    }

    // The lambda captures this, so the SlowEngine must outlive the install. Each test declares it
    // before the window, so the window is destroyed first.
    InstallJob::Engine engine()
    {
        return [this] (const InstallRequest& request, const InstallProgress& progress)
        {
            {
                // The engine runs off the message thread, so the request is copied under the same
                // mutex that request() reads with.
                const std::lock_guard<std::mutex> lock (mutex);
                seen = request;
            }
            progress (0, total);
            // 2/5 of 10,000,000 is exactly 4,000,000, which the window shows as 0.4.
            progress (total * 2 / 5, total);
            waitForRelease();
            progress (total, total);
            return outcome;
        };
    }

    // The flag is set under the lock, and wait_for checks the predicate first, so a release that
    // comes before the wait is not lost.
    void release()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        released = true;
        changed.notify_all();
    }

    InstallRequest request()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return seen;
    }

    static constexpr uint64_t total = 10'000'000;

private:
    void waitForRelease()
    {
        std::unique_lock<std::mutex> lock (mutex);
        // Bounded, so that a failing test cannot hang the run.
        changed.wait_for (lock, std::chrono::seconds (30), [this] { return released; });
    }

    InstallOutcome outcome;
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    InstallRequest seen;
};

// Counts callbacks on the message thread, which shows that the loop keeps turning while the
// install runs.
class TickCounter final : public juce::Timer
{
public:
    void timerCallback() override { ++ticks; }
    int ticks = 0;
};

struct MainInstallFixture : ::testing::Test
{
    MainInstallFixture()
    {
        wipe();
        // Recreated after every wipe, in the constructor and again in the per-case loop below.
        InstallHelper::getMax4LivePath().getChildFile ("Presets/MIDI Effects/Max MIDI Effect").createDirectory();
    }

    ~MainInstallFixture() override { wipe(); }

    // The window's discovery fills the identity and the paths; each test puts them back.
    ScopedProcessState state;

    static void wipe()
    {
        const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        home.getChildFile (".config").deleteRecursively();
        home.getChildFile ("Music").deleteRecursively();
    }

    static void run (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    // Nothing is asserted here; callers check isInstalling or the page afterwards.
    static void waitUntilInstalled (MainComponent& mc)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 30000;
        while (mc.isInstalling() && juce::Time::getMillisecondCounter() < deadline)
            run (5);
    }

    /** Shows the options page and presses Install. */
    static void startInstall (MainComponent& mc)
    {
        const MainComponentTestAccess parts (mc);
        mc.buttonClicked (parts.nextButton.get());
        // If the first click did not reach the options page, the second click is not made.
        ASSERT_EQ (parts.tabContainer->currentIndex, 1);
        mc.buttonClicked (parts.nextButton.get());
    }
};
} // namespace

TEST_F (MainInstallFixture, TheWindowAnswersWhileASlowInstallRuns)
{
    SlowEngine slow;
    MainComponent mc (Discovery::discover());
    const MainComponentTestAccess parts (mc);
    parts.installRun.engine = slow.engine();
    startInstall (mc);

    ASSERT_TRUE (mc.isInstalling());
    EXPECT_TRUE (Installation::isActive);
    EXPECT_EQ (parts.tabContainer->currentIndex, 1) << "the page stays until the outcome is in";

    // A 20 ms timer over 600 ms would tick about 30 times; 10 is enough to show the loop is not
    // blocked.
    TickCounter ticks;
    ticks.startTimer (20);
    run (600);
    ticks.stopTimer();
    EXPECT_GE (ticks.ticks, 10) << "timers run while the install does";

    EXPECT_FALSE (parts.backButton->isEnabled());
    EXPECT_FALSE (parts.nextButton->isEnabled());
    EXPECT_FALSE (parts.cancelButton->isEnabled());
    EXPECT_TRUE (parts.busyOverlay.isVisible());
    EXPECT_EQ (parts.busyOverlay.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::WaitCursor));

    ASSERT_TRUE (parts.progressBar->isVisible()) << "a slow install shows its progress";
    EXPECT_DOUBLE_EQ (parts.progress, 0.4);

    // The bar is painted by the message thread while the install waits: 40 % orange, the rest grey.
    const auto shot = mc.createComponentSnapshot (mc.getLocalBounds(), true, 1.0f);
    const auto bar = parts.progressBar->getBounds();
    const int y = bar.getCentreY();
    // A fifth of the way across lies inside the 40 % orange fill, and four fifths lies in the grey
    // rest.
    EXPECT_EQ (shot.getPixelAt (bar.getX() + bar.getWidth() / 5, y), juce::Colour (0xffe28515));
    EXPECT_EQ (shot.getPixelAt (bar.getX() + bar.getWidth() * 4 / 5, y), juce::Colour (0xff404040));
    EXPECT_LT (bar.getBottom(), parts.nextButton->getY()) << "above the buttons";

    // Cancel is refused while it runs, even when its click arrives.
    mc.buttonClicked (parts.cancelButton.get());
    // No confirmation dialog is opened for the refused cancel.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_TRUE (mc.isInstalling());

    slow.release();
    waitUntilInstalled (mc);
    EXPECT_FALSE (Installation::isActive);
    EXPECT_FALSE (parts.progressBar->isVisible());
    EXPECT_FALSE (parts.busyOverlay.isVisible());
}

TEST_F (MainInstallFixture, TheInstallGetsACopyOfTheChoices)
{
    SlowEngine slow;
    MainComponent mc (Discovery::discover());
    const MainComponentTestAccess parts (mc);
    parts.installRun.engine = slow.engine();
    // Taken before the start; it is compared with what the engine received after the record was
    // changed.
    const auto chosenMax = parts.data.maxPath;
    startInstall (mc);
    // Gives the engine time to receive its request before the record changes.
    run (50);

    // A change of the record after the start reaches neither the running install nor its thread.
    parts.data.maxPath = "/somewhere/else";
    slow.release();
    waitUntilInstalled (mc);

    const auto request = slow.request();
    EXPECT_EQ (request.maxPath, chosenMax);
    EXPECT_EQ (request.pluginPath, parts.data.pluginPath);
    EXPECT_EQ (request.dataPath, parts.data.dataPath);
    EXPECT_EQ (request.dataLocation, DataLocation::user);
}

TEST_F (MainInstallFixture, TheFinishPageFollowsWithTheOutcome)
{
    struct Case
    {
        const char* name;
        InstallOutcome outcome;
    };
    const Case cases[] = {
        { "success", { true, {} } },
        { "failure", { false, "Couldn't copy new file:\n/x/Korvid.vst3\n\nReason:\nNo space left on device" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        wipe();
        InstallHelper::getMax4LivePath().getChildFile ("Presets/MIDI Effects/Max MIDI Effect").createDirectory();

        SlowEngine slow (c.outcome);
        MainComponent mc (Discovery::discover());
        const MainComponentTestAccess parts (mc);
        parts.installRun.engine = slow.engine();
        // Set in advance so the success case can show that the message is left untouched, while a
        // failure overwrites it.
        parts.data.errorMessage = "kept on success";
        startInstall (mc);
        run (300);
        slow.release();
        waitUntilInstalled (mc);

        auto* finish = dynamic_cast<UITabFinish*> (parts.tabContainer->tabs[2]);
        ASSERT_NE (finish, nullptr);
        EXPECT_EQ (parts.tabContainer->currentIndex, 2);
        EXPECT_EQ (parts.data.installed, c.outcome.success);

        const auto dbFile = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                .getChildFile ("Application Support/Tollbergworks/Korvid/data/korvid.db");

        if (c.outcome.success)
        {
            EXPECT_EQ (parts.data.errorMessage, juce::String ("kept on success"));
            EXPECT_EQ (parts.cancelButton->caption, juce::String ("Finish"));
            EXPECT_TRUE (parts.cancelButton->isEnabled());
            EXPECT_FALSE (finish->messageText.isVisible());
            EXPECT_EQ (finish->messageLabel.getText(),
                       juce::String ("KORVID was successfully installed on this  computer!"));
            // The database step follows the install, as before.
            DatabaseKorvid db (dbFile.getFullPathName());
            EXPECT_EQ (DbSettings::get (DbSettings::install_path_max, db), parts.data.maxPath);
        }
        else
        {
            EXPECT_EQ (parts.data.errorMessage, c.outcome.message);
            EXPECT_TRUE (finish->messageText.isVisible());
            EXPECT_EQ (finish->messageText.getText(), c.outcome.message);
            EXPECT_TRUE (parts.backButton->isEnabled()) << "Back leads to another attempt";
            EXPECT_EQ (parts.cancelButton->caption, juce::String ("Cancel"));
            EXPECT_FALSE (dbFile.exists()) << "no database step after a failure";
        }
    }
}

// Full progress arrives with the first report and the engine returns at once, so the bar is never
// shown.
TEST_F (MainInstallFixture, AQuickInstallShowsNoProgress)
{
    MainComponent mc (Discovery::discover());
    const MainComponentTestAccess parts (mc);
    parts.installRun.engine = [] (const InstallRequest&, const InstallProgress& progress)
    {
        progress (10, 10);
        return InstallOutcome{ false, "quick" };
    };
    startInstall (mc);
    waitUntilInstalled (mc);

    EXPECT_FALSE (parts.progressBar->isVisible());
    EXPECT_EQ (parts.data.errorMessage, juce::String ("quick"));
}

TEST_F (MainInstallFixture, AQuitRequestIsRefusedWhileTheInstallRuns)
{
    // A quit request stops the message loop for good, so it is made in a child process.
    const pid_t child = fork();
    ASSERT_NE (child, -1);

    if (child == 0)
    {
        // Each check adds its own bit (1, 2, 4), so the exit status names every check that failed.
        // _exit skips the atexit handlers of the copy of the test process.
        int failures = 0;
        KORVID_InstallerApplication app;
        auto* mm = juce::MessageManager::getInstance();
        {
            SlowEngine slow;
            MainComponent mc (Discovery::discover());
            const MainComponentTestAccess parts (mc);
            parts.installRun.engine = slow.engine();
            mc.buttonClicked (parts.nextButton.get());
            mc.buttonClicked (parts.nextButton.get());
            failures += mc.isInstalling() ? 0 : 1;

            // The window's close button asks the same way (MainWindow::closeButtonPressed).
            app.systemRequestedQuit();
            // A stop message here would mean the quit went through while the install ran.
            failures += mm->hasStopMessageBeenSent() ? 2 : 0;

            slow.release();
        }
        // The block has ended, so the install is released and the window is gone; this time the
        // quit must go through.
        app.systemRequestedQuit();
        failures += mm->hasStopMessageBeenSent() ? 0 : 4;
        _exit (failures);
    }

    int status = 0;
    ASSERT_EQ (waitpid (child, &status, 0), child);
    ASSERT_TRUE (WIFEXITED (status));
    // WIFEXITED rules out a crash in the child before the status bits are read.
    EXPECT_EQ (WEXITSTATUS (status), 0) << "1: not installing, 2: quit while installing, 4: quit refused after";
}
