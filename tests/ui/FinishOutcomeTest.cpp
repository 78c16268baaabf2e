/*
 * Drives the installer window through an install whose file engine only reports a chosen outcome,
 * then reads the finish page's lines and the database step's log entries. Before each window is
 * built, the first test prepares the data root in one of several ways: left empty, a valid product
 * database, a file blocking the theme folder, a database with a changed health-check code, or a
 * trigger that refuses the update. Each preparation is expected to end on its own page line and
 * log line. The second test holds the product's lock from another process and checks that the
 * window keeps painting and refusing quit while the step waits.
 */
#include <gtest/gtest.h>

#include "core/Installation.h"
#include "install/lifecycle/Discovery.h"
#include "support/MainComponentTestAccess.h"
#include "tests/data/DataTestSupport.h"
#include "tests/data/ProductProcess.h"
#include "ui/MainComponent.h"
#include "ui/UITabFinish.h"

using namespace datatest;

namespace
{
/** The window over the installer's own data root (below the test's HOME), with the real database step
    after an engine that only answers. */
class FinishOutcomeTest : public StepFixture
{
protected:
    // The default Max folder has to exist in every test, because the prepared databases point
    // install_path_max at it.
    void SetUp() override
    {
        StepFixture::SetUp();
        Discovery::getDefaultMaxFolder().createDirectory();
    }

    void TearDown() override
    {
        Discovery::getDefaultMaxFolder().deleteRecursively();
        StepFixture::TearDown();
    }

    // Pumps the message loop on the calling thread for the given time, so the install's queued
    // callbacks and timers can run.
    static void run (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    // The injected engine reports full progress once and returns the given outcome. The first Next
    // click shows the options page and the second starts the install.
    static void pressInstall (MainComponent& mc, InstallOutcome answer)
    {
        const MainComponentTestAccess parts (mc);
        parts.installRun.engine = [answer] (const InstallRequest&, const InstallProgress& progress)
        {
            progress (1, 1);
            return answer;
        };
        mc.buttonClicked (parts.nextButton.get());
        mc.buttonClicked (parts.nextButton.get());
    }

    // Pumps in 5 ms steps for at most 30 s. Because this is a helper, the ASSERT only returns from
    // the helper; the test goes on.
    static void waitUntilInstalled (MainComponent& mc)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 30000;
        while (mc.isInstalling() && juce::Time::getMillisecondCounter() < deadline)
            run (5);
        ASSERT_FALSE (mc.isInstalling());
    }

    static UITabFinish& finishPage (MainComponent& mc)
    {
        const MainComponentTestAccess parts (mc);
        // The finish page is taken to be the third tab.
        return *dynamic_cast<UITabFinish*> (parts.tabContainer->tabs[2]);
    }

    /** The database step's own log entries. */
    std::vector<juce::String> stepLog() const
    {
        // Keeps only the entries whose context is the database step's, in the order they were
        // logged.
        std::vector<juce::String> texts;
        for (const auto& [context, text] : logEntries())
            if (context == "DatabaseStep.afterInstall")
                texts.push_back (text);
        return texts;
    }
};
} // namespace

TEST_F (FinishOutcomeTest, EachOutcomeOfTheFilesAndTheDatabaseStepEndsOnItsLine)
{
    // Shaped like a copy error; the page has to show it verbatim.
    const juce::String failed ("Couldn't copy new file:\n/x/Korvid.vst3\n\nReason:\nNo space left on device");

    struct Case
    {
        const char* name;
        InstallOutcome files;
        std::function<void()> prepare;
        juce::String databaseLine; // beneath the success line; empty for none
        juce::String logLine;      // the step's entry; empty for none
    };

    // The product's database, with the earlier Max folder pointing at one that exists, so the page is valid.
    const auto productDatabase = [this]
    {
        // A lambda with ASSERT inside only returns from the lambda, so a failed update shows as a
        // test failure, but the case still runs.
        makeProductDatabase();
        RawDb raw (dbFile());
        ASSERT_TRUE (raw.exec ("update Settings set Value = '" + Discovery::getDefaultMaxFolder().getFullPathName()
                               + "' where Name = 'install_path_max';"));
    };
    const auto theme = [this]
    {
        // A plain file named "theme" stands where the step expects a folder, so the folder cannot
        // be created and the step reports that path.
        root.createDirectory();
        ASSERT_TRUE (root.getChildFile ("theme").replaceWithText ("a file where a folder belongs"));
    };
    const auto foreign = [productDatabase, this]
    {
        productDatabase();
        RawDb raw (dbFile());
        // With the health-check code changed, the integrity check fails, so no backup is made and
        // the database is left alone.
        ASSERT_TRUE (raw.exec ("update _health_check set _code = 'somebody else';"));
    };
    const auto refusing = [productDatabase, this]
    {
        productDatabase();
        RawDb raw (dbFile());
        // The trigger aborts any update of the install_path_max row. Its text, "refused by the
        // product", reappears in both the page line and the log line.
        ASSERT_TRUE (raw.exec ("create trigger NoUpdate before update on Settings when new.Name = 'install_path_max' "
                               "begin select raise (abort, 'refused by the product'); end;"));
    };
    const auto themeFolder = AppPath::getUserDataDirectory().getChildFile ("theme").getFullPathName();

    const std::vector<Case> cases{
        { "files failed", { false, failed }, [] {}, {}, {} },
        { "recorded", { true, {} }, productDatabase, {}, {} },
        { "folder missing",
          { true, {} },
          theme,
          "The product's settings could not be updated (the folder " + themeFolder
              + " could not be created). Details are in korvid.log.",
          "The product's folders are not in place; the database was not touched: the folder " + themeFolder
              + " could not be created" },
        { "backup failed",
          { true, {} },
          foreign,
          "The product's settings could not be updated (the database failed its integrity check). Details are in "
          "korvid.log.",
          "No backup could be made; the database was left as it was: the database failed its integrity check" },
        { "not recorded",
          { true, {} },
          refusing,
          "The product's settings could not be updated (refused by the product). Details are in korvid.log.",
          "The installation folders could not be recorded; nothing of them was kept: refused by the product" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts from an empty root. The window is built only after prepare, so its
        // discovery sees the prepared state.
        root.deleteRecursively();
        c.prepare();

        MainComponent mc (Discovery::discover());
        const MainComponentTestAccess parts (mc);
        pressInstall (mc, c.files);
        waitUntilInstalled (mc);

        auto& page = finishPage (mc);
        ASSERT_EQ (parts.tabContainer->currentIndex, 2);

        // A failed file copy shows the error, hides the database line, creates no database and
        // logs no step entry.
        if (! c.files.success)
        {
            EXPECT_EQ (page.messageLabel.getText(),
                       juce::String ("KORVID couldn't be installed due to the following error:"));
            EXPECT_EQ (page.messageText.getText(), failed);
            EXPECT_FALSE (page.databaseLabel.isVisible());
            EXPECT_FALSE (dbFile().exists()) << "no database step after the files failed";
            EXPECT_TRUE (stepLog().empty());
            continue;
        }

        // The files are in place, whatever the database step did: the success line stays.
        EXPECT_EQ (page.messageLabel.getText(), juce::String ("KORVID was successfully installed on this  computer!"));
        // The label is visible only when a database line is expected, and its colour is checked
        // even when it is hidden.
        EXPECT_EQ (page.databaseLabel.isVisible(), c.databaseLine.isNotEmpty());
        EXPECT_EQ (page.databaseLabel.getText(), c.databaseLine);
        EXPECT_EQ (page.databaseLabel.findColour (juce::Label::textColourId), page.failureColor);

        const auto logged = stepLog();
        if (c.logLine.isEmpty())
        {
            EXPECT_TRUE (logged.empty());
        }
        else
        {
            // Once; a failed write adds its statement as a detail line.
            ASSERT_FALSE (logged.empty());
            EXPECT_EQ (logged[0], c.logLine);
            // The expected line must be first and must appear exactly once; any other entries are
            // detail lines.
            EXPECT_EQ (std::count (logged.begin(), logged.end(), c.logLine), 1);
        }
    }
}

TEST_F (FinishOutcomeTest, TheWindowPaintsWhileTheDatabaseStepWaitsForTheProductsLock)
{
    makeProductDatabase();
    {
        RawDb raw (dbFile());
        ASSERT_TRUE (raw.exec ("update Settings set Value = '" + Discovery::getDefaultMaxFolder().getFullPathName()
                               + "' where Name = 'install_path_max';"));
    }
    // An exclusive transaction from a separate process holds the database's lock, so the step can
    // neither back up nor write until it gives up.
    ProductProcess product;
    product.open (dbFile(), "delete");
    product.sql ("begin exclusive");

    MainComponent mc (Discovery::discover());
    const MainComponentTestAccess parts (mc);
    pressInstall (mc, { true, {} });

    // The files are in place at once; the step then waits for the product's lock.
    const auto started = juce::Time::getMillisecondCounter();
    int ticks = 0, longestGap = 0, checks = 0;
    bool barPainted = false;
    auto last = juce::Time::getMillisecondCounter();

    // Each pass pumps for 20 ms. A gap between passes much longer than that means the message
    // thread was blocked, and longestGap keeps the worst one.
    while (mc.isInstalling() && juce::Time::getMillisecondCounter() - started < 30000)
    {
        run (20);
        const auto now = juce::Time::getMillisecondCounter();
        longestGap = juce::jmax (longestGap, (int) (now - last));
        last = now;
        ++ticks;

        // Checks start only after 600 ms, when the files are done and the step is waiting on the
        // lock.
        if (! mc.isInstalling() || now - started < 600)
            continue;

        ++checks;
        EXPECT_TRUE (Installation::isActive) << "quit stays refused";
        EXPECT_FALSE (parts.cancelButton->isEnabled());

        if (! barPainted && parts.progressBar->isVisible())
        {
            const auto shot = mc.createComponentSnapshot (mc.getLocalBounds(), true, 1.0f);
            const auto bar = parts.progressBar->getBounds();
            // A pixel 3 px inside the bar's right edge that is orange means the bar is painted
            // full.
            barPainted = shot.getPixelAt (bar.getRight() - 3, bar.getCentreY()) == juce::Colour (0xffe28515);
        }
    }

    const auto waited = juce::Time::getMillisecondCounter() - started;
    // The lock is released only after the loop, so the step has already given up on "database is
    // locked".
    product.sql ("commit");
    // Before the step left the message thread, the window stood still for the whole wait.
    std::printf ("database step under the product's lock: %u ms; longest still window: %d ms\n", waited, longestGap);

    EXPECT_GE (waited, 2000u) << "the step waited for the lock";
    EXPECT_GT (checks, 20);
    EXPECT_GT (ticks, 50);
    EXPECT_LT (longestGap, 500) << "the message thread never stood still for long";
    EXPECT_TRUE (barPainted) << "the full bar shows through the database step";
    EXPECT_FALSE (Installation::isActive);

    auto& page = finishPage (mc);
    EXPECT_EQ (page.databaseLabel.getText(),
               juce::String ("The product's settings could not be updated (the database is locked). Details are in "
                             "korvid.log."));
    const auto logged = stepLog();
    ASSERT_EQ (logged.size(), 1u);
    EXPECT_EQ (logged[0],
               juce::String ("No backup could be made; the database was left as it was: database is locked"));
}
