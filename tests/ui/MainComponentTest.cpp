/*
 * Exercises MainComponent, a three-page installer window, from construction through a failed or
 * finished install. The fixture wipes the installer folders and recreates the default device
 * folder before and after each test. Each test builds its own window from Discovery::discover(),
 * so discovery reads whatever the test left on disk just before: the settings database, a bundle
 * description, or missing folders. MainComponentTestAccess exposes the window's record, pages and
 * buttons. Tests drive them through buttonClicked, keyPressed and showTab, then pump the JUCE
 * message loop so posted clicks and deferred checks land. Tests that install into the system VST3
 * folder skip unless the process runs as root.
 */
#include "support/BundleDescription.h"
#include "support/InstallerFolders.h"
#include <gtest/gtest.h>

#include "core/AppPath.h"
#include "core/AppVar.h"
#include "core/Installation.h"
#include "data/DatabaseKorvid.h"
#include "data/DbSettings.h"
#include "install/lifecycle/InstallHelper.h"
#include "support/MainComponentTestAccess.h"
#include "tests/data/DataTestSupport.h"
#include "tests/data/ProductProcess.h"
#include "tests/support/ScopedProcessState.h"
#include "ui/MainComponent.h"
#include "ui/UITabOptions.h"

#include <unistd.h>

namespace
{
// Runs in the test process's own HOME and, as root, its own empty /opt and /usr/local/lib (see the test main).
struct MainFixture : ::testing::Test
{
    // ScopedProcessState is constructed before this body runs. The body then wipes any leftovers
    // and creates the default device folder, so discovery finds it valid. Tests that need the
    // folder missing delete it themselves before building a window.
    MainFixture()
    {
        wipe();
        maxFolder().createDirectory();
    }

    // The destructor runs even after a failed ASSERT has returned from the test body, so the next
    // test always starts from the same empty folders.
    ~MainFixture() override { wipe(); }

    // The window's discovery fills the identity and the paths; each test puts them back.
    ScopedProcessState state;

    static void wipe() { wipeInstallerFolders(); }

    // This is the child of getMax4LivePath that discovery checks. Deleting it is how the tests
    // make maxPathValid false or make Install fail.
    static juce::File maxFolder()
    {
        return InstallHelper::getMax4LivePath().getChildFile ("Presets/MIDI Effects/Max MIDI Effect");
    }

    // The per-user data root. The settings database sits at data/korvid.db beneath it, and tests
    // check whether files exist there to tell whether an install step ran.
    static juce::File dataRoot()
    {
        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
            .getChildFile ("Application Support/Tollbergworks/Korvid");
    }

    static juce::String setting (const juce::String& key)
    {
        // Opens a fresh handle on each call, so the value read is what the install committed to
        // the file, not anything the window holds. The handle closes on return.
        DatabaseKorvid db (dataRoot().getChildFile ("data/korvid.db").getFullPathName());
        return DbSettings::get (key, db);
    }

    /** Presses Install and runs the message loop until the outcome has been taken over. */
    static void installAndWait (MainComponent& mc)
    {
        const MainComponentTestAccess parts (mc);
        // Calls the handler directly rather than clicking, so it runs at once with no mouse or
        // desktop. Callers first move to the options page, where Next is Install.
        mc.buttonClicked (parts.nextButton.get());
        waitUntilInstalled (mc);
    }

    static void waitUntilInstalled (MainComponent& mc)
    {
        // A sixty-second ceiling makes a hung install fail the test instead of blocking it. The
        // loop pumps the message thread in 5 ms slices until isInstalling turns false.
        const auto deadline = juce::Time::getMillisecondCounter() + 60000;
        while (mc.isInstalling() && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        // An ASSERT in a helper returns only from the helper, so callers carry on after a timeout.
        // The failure is still recorded.
        ASSERT_FALSE (mc.isInstalling()) << "the install did not end";
    }

    static void expectButton (UIButton& b, bool visible, bool enabled, const char* caption)
    {
        // Each message carries the button's name, so in a run of checks over three buttons a
        // mismatch shows which one differed.
        EXPECT_EQ (b.isVisible(), visible) << b.getName();
        EXPECT_EQ (b.isEnabled(), enabled) << b.getName();
        EXPECT_EQ (b.caption, juce::String (caption)) << b.getName();
    }
};
} // namespace

TEST_F (MainFixture, ConstructionFillsTheRecordAndShowsTheAgreement)
{
    MainComponent mc (Discovery::discover());
    const MainComponentTestAccess parts (mc);

    EXPECT_EQ (mc.getWidth(), 600);
    EXPECT_EQ (mc.getHeight(), 480);
    // A fresh machine: the version offered is the installer's own, no installed version is set,
    // and data is kept per user.
    EXPECT_EQ (parts.data.newVersion.toStringEx(), juce::String (AppVar::installerVersion));
    EXPECT_FALSE (parts.data.currentVersion.isSet());
    EXPECT_EQ (parts.data.dataLocation, DataLocation::user);
    EXPECT_EQ (parts.data.dataPath, dataRoot().getFullPathName());
    // Root may write the system folder (here its private /usr/local/lib); an ordinary user gets ~/.vst3.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto plugins = geteuid() == 0 ? juce::File ("/usr/local/lib/vst3") : home.getChildFile (".vst3");
    EXPECT_EQ (parts.data.pluginPath, plugins.getFullPathName());
    EXPECT_TRUE (parts.data.pluginPathValid);
    EXPECT_EQ (parts.data.maxPath, maxFolder().getFullPathName());
    EXPECT_TRUE (parts.data.maxPathValid);
    if (geteuid() == 0)
        EXPECT_TRUE (plugins.isDirectory()) << "the system folder is created at start when missing";
    else
        EXPECT_FALSE (plugins.exists()) << "the user's own folder waits for the install";

    EXPECT_EQ (parts.tabContainer->currentIndex, 0);
    // The layout: every part inside the window and over no other, and the shown page as large as its container.
    const std::vector<juce::Component*> laidOut{ parts.header.get(),       parts.tabContainer.get(),
                                                 parts.backButton.get(),   parts.nextButton.get(),
                                                 parts.cancelButton.get(), parts.linkButton.get() };
    // The inner loop starts at i + 1, so each pair is compared once. Six parts give 15
    // intersection checks.
    for (size_t i = 0; i < laidOut.size(); ++i)
    {
        const auto area = laidOut[i]->getBounds();
        EXPECT_FALSE (area.isEmpty()) << laidOut[i]->getName();
        EXPECT_TRUE (mc.getLocalBounds().contains (area)) << laidOut[i]->getName();
        for (size_t j = i + 1; j < laidOut.size(); ++j)
            EXPECT_FALSE (area.intersects (laidOut[j]->getBounds()))
                << laidOut[i]->getName() << " / " << laidOut[j]->getName();
    }
    // The comparison is strict, so adjacent buttons may not even share an edge.
    EXPECT_LT (parts.backButton->getRight(), parts.nextButton->getX()) << "Back, Next, Cancel from left to right";
    EXPECT_LT (parts.nextButton->getRight(), parts.cancelButton->getX());
    // tabs is indexed by currentIndex, so this is the page being shown, and it must exactly fill
    // the container's local area.
    auto* shown = parts.tabContainer->tabs[parts.tabContainer->currentIndex];
    EXPECT_EQ (shown->getBounds(), parts.tabContainer->getLocalBounds());
    // The progress bar shows over the foot of the page, above the buttons.
    EXPECT_TRUE (parts.tabContainer->getBounds().contains (parts.progressBar->getBounds()));
    EXPECT_LT (parts.progressBar->getBottom(), parts.nextButton->getY());
    EXPECT_EQ (parts.linkButton->getName(), juce::String ("uiLinkButton"));
    EXPECT_EQ (parts.linkButton->getURL().toString (false), juce::String ("https://tollberg.example"));

    const juce::StringArray names{ "UITabEULA", "UITabOptions", "UITabFinish" };
    // This is an ASSERT rather than an EXPECT because the loop below indexes tabs 0 to 2 and would
    // read past the end if fewer pages existed.
    ASSERT_EQ (parts.tabContainer->tabs.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (parts.tabContainer->tabs[i]->getName(), names[i]);
    EXPECT_TRUE (parts.tabContainer->tabs[1]->isInstallStep);
    EXPECT_TRUE (parts.tabContainer->tabs[2]->isFinalStep);
}

TEST_F (MainFixture, ButtonsFollowThePage)
{
    MainComponent mc (Discovery::discover());
    const MainComponentTestAccess parts (mc);
    // On the first page Back is shown but disabled, while Next and Cancel are live.
    expectButton (*parts.backButton, true, false, "Back");
    expectButton (*parts.nextButton, true, true, "Next");
    expectButton (*parts.cancelButton, true, true, "Cancel");

    // Next on page 0 moves to page 1, where Back becomes enabled and Next is relabelled Install.
    mc.buttonClicked (parts.nextButton.get());
    ASSERT_EQ (parts.tabContainer->currentIndex, 1);
    expectButton (*parts.backButton, true, true, "Back");
    expectButton (*parts.nextButton, true, true, "Install");

    mc.buttonClicked (parts.backButton.get());
    EXPECT_EQ (parts.tabContainer->currentIndex, 0);
    expectButton (*parts.nextButton, true, true, "Next");

    // showTab jumps straight to the finish page without an install, so installed is still false.
    // Back stays enabled, Next is disabled and Cancel keeps its caption.
    parts.tabContainer->showTab (2);
    expectButton (*parts.backButton, true, true, "Back");
    expectButton (*parts.nextButton, true, false, "Next");
    expectButton (*parts.cancelButton, true, true, "Cancel");

    // Setting installed changes nothing visible by itself. setButtons has to re-derive the
    // buttons, after which Back and Next are hidden and Cancel reads Finish.
    parts.data.installed = true;
    mc.setButtons();
    EXPECT_FALSE (parts.backButton->isVisible());
    EXPECT_FALSE (parts.nextButton->isVisible());
    EXPECT_EQ (parts.cancelButton->caption, juce::String ("Finish"));
}

TEST_F (MainFixture, WithoutTheMaxFolderOnlyTheChosenDeviceHoldsInstallBack)
{
    // Without Live the device starts unticked and the plug-in can be installed; ticked, the missing folder
    // disables Install.
    maxFolder().deleteRecursively();
    // Discovery runs after the deletion, sees no folder and leaves installMaxDevice false. Install
    // is therefore enabled on the options page.
    MainComponent mc (Discovery::discover());
    const MainComponentTestAccess parts (mc);
    EXPECT_FALSE (parts.data.installMaxDevice);
    mc.buttonClicked (parts.nextButton.get());
    expectButton (*parts.nextButton, true, true, "Install");

    auto* options = dynamic_cast<UITabOptions*> (parts.tabContainer->tabs[1]);
    ASSERT_NE (options, nullptr);
    // triggerClick delivers the click asynchronously, hence the short dispatch loop before
    // checking that the tick reached the record and disabled Install.
    options->installMax.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (parts.data.installMaxDevice);
    expectButton (*parts.nextButton, true, false, "Install");

    // A direct buttonClicked call goes around the button's own disabled state. It shows that the
    // handler itself refuses: the page stays at 1 and no data root appears.
    mc.buttonClicked (parts.nextButton.get());
    EXPECT_EQ (parts.tabContainer->currentIndex, 1) << "a disabled Install must not run anything";
    EXPECT_FALSE (dataRoot().exists());
}

TEST_F (MainFixture, CancelIsIgnoredWhileInstalling)
{
    MainComponent mc (Discovery::discover());
    const MainComponentTestAccess parts (mc);
    Installation::isActive = true;
    mc.buttonClicked (parts.cancelButton.get());
    // Zero modal components and zero top-level windows mean the Cancel click opened no
    // confirmation box while the install flag was set.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), 0);
}

TEST_F (MainFixture, EarlierInstallationGivesTheMaxFolder)
{
    // A path that exists nowhere on disk, written before the window is built, so discovery must
    // take it from the database.
    const auto stored = juce::String (juce::CharPointer_UTF8 ("/music/Dan's M\xc3\xa4x; -- folder"));
    dataRoot().getChildFile ("data").createDirectory();
    {
        DatabaseKorvid db (dataRoot().getChildFile ("data/korvid.db").getFullPathName());
        db.initialize();
        // initialize creates the settings table before the set. The enclosing braces close the
        // database before the window opens it.
        ASSERT_TRUE (DbSettings::set (DbSettings::install_path_max, stored, db));
    }
    {
        MainComponent mc (Discovery::discover());
        const MainComponentTestAccess parts (mc);
        EXPECT_EQ (parts.data.maxPath, stored);
        EXPECT_FALSE (parts.data.maxPathValid) << "the options page checks the stored folder, which is gone";
    }
    {
        DatabaseKorvid db (dataRoot().getChildFile ("data/korvid.db").getFullPathName());
        // Storing an empty value, rather than deleting the row, checks that empty is treated the
        // same as absent.
        ASSERT_TRUE (DbSettings::set (DbSettings::install_path_max, {}, db));
    }
    MainComponent mc (Discovery::discover());
    const MainComponentTestAccess parts (mc);
    EXPECT_EQ (parts.data.maxPath, maxFolder().getFullPathName()) << "an empty stored value keeps the default";
}

TEST_F (MainFixture, OpeningAndCancellingTheWindowChangesNothing)
{
    // Each case seeds the database file in its own way and says whether discovery should take the
    // stored folder from it.
    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> prepare;
        bool readsTheStoredFolder;
    };

    const auto sqlite = [] (const juce::File& db, const char* sql)
    {
        datatest::RawDb raw (db);
        // An ASSERT inside the lambda returns only from the lambda, so a failed statement is
        // recorded but the case still runs.
        ASSERT_TRUE (raw.exec (sql)) << raw.lastError;
    };

    const std::vector<Case> cases{
        { "a foreign SQLite file",
          [&] (const juce::File& db)
          { sqlite (db, "create table Notes (Text text); insert into Notes values ('not the installer''s');"); },
          false },
        { "a WAL database of an earlier installation, the product closed",
          [&] (const juce::File& db)
          {
              // A WAL-mode database holding a stored folder. Opening such a file normally creates
              // -wal and -shm files beside it, and the file listing afterwards would catch those.
              sqlite (db, "pragma journal_mode = wal; create table Settings (Name text primary key, Value text);"
                          "insert into Settings values ('install_path_max', '/stored/max');");
          },
          true },
        { "a hot journal left by a crashed product",
          [&] (const juce::File& db)
          {
              // About 3000 rows of 200 hex characters each (randomblob(100) in hex) give the file
              // some bulk. The helper process's crash command then leaves a -journal beside it,
              // checked below. The window is expected to ignore the stored folder here, and a
              // rollback of that journal would change the bytes.
              sqlite (db, "create table Settings (Name text primary key, Value text);"
                          "insert into Settings values ('install_path_max', '/stored/max');"
                          "create table Notes (Text text);"
                          "with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000)"
                          " insert into Notes select hex (randomblob (100)) from n;");
              datatest::ProductProcess crashing;
              crashing.ask ("crash\t" + db.getFullPathName());
              crashing.waitForEnd();
              ASSERT_TRUE (juce::File (db.getFullPathName() + "-journal").existsAsFile());
          },
          false },
    };

    for (const auto& c : cases)
    {
        // Every case starts from a deleted data root, so files from the previous case are never
        // counted.
        dataRoot().deleteRecursively();
        const auto data = dataRoot().getChildFile ("data");
        data.createDirectory();
        const auto db = data.getChildFile ("korvid.db");
        c.prepare (db);
        // The listing and the raw bytes are taken after preparation and before the window is
        // built, so anything the window writes shows up as a difference.
        const auto files = datatest::filesIn (data);
        const auto bytes = datatest::bytesOf (db);

        {
            // The inner block destroys the window before the comparisons, so anything it held open
            // is closed first. Pressing Next only reaches the options page and installs nothing.
            MainComponent mc (Discovery::discover());
            const MainComponentTestAccess parts (mc);
            EXPECT_EQ (parts.data.maxPath,
                       c.readsTheStoredFolder ? juce::String ("/stored/max") : maxFolder().getFullPathName())
                << c.name;
            mc.buttonClicked (parts.nextButton.get());
        }

        EXPECT_EQ (datatest::filesIn (data), files) << c.name << ": no file created or removed";
        EXPECT_TRUE (datatest::bytesOf (db) == bytes) << c.name << ": byte-identical";
        // The data root must hold only data, so the window created no sibling folders either.
        EXPECT_EQ (datatest::filesIn (dataRoot()), juce::StringArray ("data")) << c.name;
    }
}

TEST_F (MainFixture, HeaderAndFooterColours)
{
    MainComponent mc (Discovery::discover());
    const MainComponentTestAccess parts (mc);
    // Pixels are sampled at fixed coordinates against exact colours, so moving a band or divider
    // by one pixel fails these checks. Rows 83 and 445 are the dividers, and rows 82 and 446
    // beside them must still be the band colour.
    const auto image = mc.createComponentSnapshot (mc.getLocalBounds(), true, 1.0f);

    EXPECT_EQ (image.getPixelAt (230, 70), juce::Colour (0xff262626)) << "header";
    EXPECT_EQ (image.getPixelAt (230, 470), juce::Colour (0xff262626)) << "footer";
    EXPECT_EQ (image.getPixelAt (300, 83), juce::Colour (0xff8f8f8f)) << "header divider";
    EXPECT_EQ (image.getPixelAt (300, 445), juce::Colour (0xff8f8f8f)) << "footer divider";
    EXPECT_EQ (image.getPixelAt (300, 82), juce::Colour (0xff262626));
    EXPECT_EQ (image.getPixelAt (300, 446), juce::Colour (0xff262626));
    EXPECT_EQ (image.getPixelAt (258, 33), juce::Colour (0xffa6a6a6)) << "title badge";
    EXPECT_EQ (image.getPixelAt (5, 300), juce::Colour (0xff303030)) << "page";
}

TEST_F (MainFixture, FailedInstallShowsTheErrorAndAllowsAnotherAttempt)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "installs into the system VST3 folder, which only root can isolate";

    MainComponent mc (Discovery::discover());
    const MainComponentTestAccess parts (mc);
    // Next is pressed first to reach the options page. The folder is deleted after discovery, so
    // the record still marks it valid and the failure comes from the install itself.
    mc.buttonClicked (parts.nextButton.get());
    maxFolder().deleteRecursively();
    installAndWait (mc);

    // The failure lands on the finish page with an error and no database file, and Back is enabled
    // to allow another attempt.
    EXPECT_FALSE (parts.data.installed);
    EXPECT_EQ (parts.tabContainer->currentIndex, 2);
    EXPECT_TRUE (parts.data.errorMessage.startsWith ("No valid Ableton User Library path:\n\n"));
    EXPECT_FALSE (dataRoot().getChildFile ("data/korvid.db").exists());
    expectButton (*parts.backButton, true, true, "Back");

    // Back from the finish page returns to the options page. With the folder recreated, the same
    // window installs again, and this time it reaches the database step and records both paths.
    mc.buttonClicked (parts.backButton.get());
    maxFolder().createDirectory();
    installAndWait (mc);
    EXPECT_TRUE (parts.data.installed);
    EXPECT_EQ (parts.tabContainer->currentIndex, 2);
    EXPECT_EQ (parts.cancelButton->caption, juce::String ("Finish"));
    EXPECT_EQ (setting (DbSettings::install_path_max), maxFolder().getFullPathName());
    EXPECT_EQ (setting (DbSettings::install_path_plugin), juce::String ("/usr/local/lib/vst3"));
    EXPECT_TRUE (dataRoot().getChildFile ("data/backup/Korvid_1.bak").existsAsFile());
}

TEST_F (MainFixture, FolderThatCannotBeCreatedLeavesTheDatabaseAlone)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "installs into the system VST3 folder, which only root can isolate";

    dataRoot().createDirectory();
    // A plain file named theme, where the install needs a folder, makes folder creation fail at
    // exactly that point.
    ASSERT_TRUE (dataRoot().getChildFile ("theme").replaceWithText ("a file where a folder belongs"));

    MainComponent mc (Discovery::discover());
    const MainComponentTestAccess parts (mc);
    mc.buttonClicked (parts.nextButton.get());
    // The install still ends as a success; only databaseMessage reports the folder, and the checks
    // below show which folders were and were not made.
    installAndWait (mc);

    EXPECT_TRUE (parts.data.installed) << "the folder check does not fail the installation";
    EXPECT_EQ (parts.tabContainer->currentIndex, 2);
    EXPECT_TRUE (parts.data.databaseMessage.contains (
        "the folder " + dataRoot().getChildFile ("theme").getFullPathName() + " could not be created"))
        << parts.data.databaseMessage;
    EXPECT_TRUE (dataRoot().getChildFile ("data").isDirectory()) << "folders before the failing one are made";
    EXPECT_FALSE (dataRoot().getChildFile ("download").exists()) << "the check stops at the first failure";
    EXPECT_FALSE (dataRoot().getChildFile ("data/backup").exists());
    EXPECT_FALSE (dataRoot().getChildFile ("data/korvid.db").exists()) << "no database step after a failed check";
}

TEST_F (MainFixture, LinkShowsItsWholeAddress)
{
    MainComponent mc (Discovery::discover());
    const MainComponentTestAccess parts (mc);
    const auto text = parts.linkButton->getButtonText();
    // Text and URL must match exactly, so the button shows the full address rather than a label.
    EXPECT_EQ (text, parts.linkButton->getURL().toString (false));
    EXPECT_TRUE (juce::URL (text).getDomain().endsWith (".example"));

    // The button draws its text at 70 % of its height, one pixel in from each side, and cuts what
    // does not fit.
    const auto font = parts.theme->fonts["THEME_FONT_DEFAULT_CAPTION"].font.withHeight (20.0f * 0.7f);
    // A height of 20 times 0.7 gives a 14-pixel font. The measured address must fit within 148
    // pixels, or the drawn text would be cut.
    EXPECT_LE (font.getStringWidthFloat (text), 148.0f) << text;
}

namespace
{
struct ClickCounter final : juce::Button::Listener
{
    // The listener sees every click delivered to the button, whether or not the window's own
    // handler acts on it.
    void buttonClicked (juce::Button*) override { ++clicks; }
    int clicks = 0;
};

void press (MainComponent& mc, int keyCode)
{
    // Calls keyPressed directly instead of going through a focused window, then gives posted
    // clicks 20 ms to arrive. Every key passed here is expected to be consumed.
    EXPECT_TRUE (mc.keyPressed (juce::KeyPress (keyCode)));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}
} // namespace

TEST_F (MainFixture, ReturnPressesTheForwardButtonAndEscapeCancel)
{
    MainComponent mc (Discovery::discover());
    const MainComponentTestAccess parts (mc);
    EXPECT_TRUE (mc.getWantsKeyboardFocus());
    // Tab reaches the buttons, but a click leaves the focus where it was: after a click, Return is still the
    // forward button's.
    for (auto* b : { parts.backButton.get(), parts.nextButton.get(), parts.cancelButton.get() })
        EXPECT_FALSE (b->getMouseClickGrabsKeyboardFocus()) << b->getName() << " would take Return for itself";

    // With no button focused, Return goes to the forward button, which is Next on page 0.
    press (mc, juce::KeyPress::returnKey);
    EXPECT_EQ (parts.tabContainer->currentIndex, 1) << "Next";

    // A disabled Install is not pressed: the device chosen, and no Max folder.
    maxFolder().deleteRecursively();
    // Back returns mc to the first page. A second window is built after the deletion, so its
    // discovery sees no folder.
    mc.buttonClicked (parts.backButton.get());
    MainComponent missing (Discovery::discover());
    const MainComponentTestAccess missingParts (missing);
    missing.buttonClicked (missingParts.nextButton.get());
    // A reference dynamic_cast throws std::bad_cast if tab 1 is not a UITabOptions, which fails
    // the test instead of dereferencing null.
    dynamic_cast<UITabOptions&> (*missingParts.tabContainer->tabs[1]).installMax.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    ASSERT_FALSE (missingParts.nextButton->isEnabled());
    ClickCounter install;
    missingParts.nextButton->addListener (&install);
    // keyPressed still returns true, but the disabled Install receives no click and the page stays
    // at 1.
    press (missing, juce::KeyPress::returnKey);
    EXPECT_EQ (install.clicks, 0);
    EXPECT_EQ (missingParts.tabContainer->currentIndex, 1);
    missingParts.nextButton->removeListener (&install);

    // Escape presses Cancel; while an installation runs the click itself does nothing.
    ClickCounter cancel;
    parts.cancelButton->addListener (&cancel);
    // The flag stops the Cancel handler from opening its box, so only the listener's count shows
    // that Escape reached the button.
    Installation::isActive = true;
    press (mc, juce::KeyPress::escapeKey);
    EXPECT_EQ (cancel.clicks, 1);
    Installation::isActive = false;

    // After a success Return presses Finish.
    parts.tabContainer->showTab (2);
    parts.data.installed = true;
    mc.setButtons();
    // The same guard as above. After a success, Return goes to Cancel, now captioned Finish, which
    // raises the count from 1 to 2.
    Installation::isActive = true;
    press (mc, juce::KeyPress::returnKey);
    EXPECT_EQ (cancel.clicks, 2);
    Installation::isActive = false;
    parts.cancelButton->removeListener (&cancel);

    // An unrelated key is not consumed, so it passes on to other key handlers.
    EXPECT_FALSE (mc.keyPressed (juce::KeyPress ('a')));
}

TEST_F (MainFixture, BundleVersionFillsTheHeaderAndArmsTheQuestion)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "the system VST3 folder is one only root can isolate";

    // Discovery reads the installed version from this bundle description in the system folder,
    // which is private to the test run when run as root.
    const auto bundle = juce::File ("/usr/local/lib/vst3/Korvid.vst3");
    const auto write = [&] (const char* version) { ASSERT_TRUE (BundleDescription::write (bundle, version)); };

    juce::Image withoutVersion;
    {
        MainComponent mc (Discovery::discover());
        const MainComponentTestAccess parts (mc);
        // A 100 by 20 strip of the header at 110,38, captured before any bundle exists, serves as
        // the baseline for the version text.
        withoutVersion = mc.createComponentSnapshot ({ 110, 38, 100, 20 }, true, 1.0f);
    }

    write ("1.4.0");
    {
        MainComponent mc (Discovery::discover());
        const MainComponentTestAccess parts (mc);
        EXPECT_EQ (parts.data.userLocationVersion.toStringEx(), juce::String ("1.4.0"));
        EXPECT_EQ (parts.data.currentVersion.toStringEx(), juce::String ("1.4.0")) << "shown from the first paint";
        EXPECT_FALSE (parts.data.overwriteAccepted) << "the question is armed";

        const auto header = mc.createComponentSnapshot ({ 110, 38, 100, 20 }, true, 1.0f);
        bool differs = false;
        // A single differing pixel among the 2000 in the strip is enough; both loops stop at the
        // first one.
        for (int y = 0; y < 20 && ! differs; ++y)
            for (int x = 0; x < 100 && ! differs; ++x)
                differs = header.getPixelAt (x, y) != withoutVersion.getPixelAt (x, y);
        EXPECT_TRUE (differs) << "the header no longer shows N/A";
    }

    // An older release asks nothing: the deferred check accepts it.
    write ("1.2.0");
    {
        MainComponent mc (Discovery::discover());
        const MainComponentTestAccess parts (mc);
        EXPECT_EQ (parts.data.currentVersion.toStringEx(), juce::String ("1.2.0"));
        // 50 ms of message loop lets the deferred check run. With the older 1.2.0 it asks nothing,
        // so overwriteAccepted becomes true and no modal box opens.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_TRUE (parts.data.overwriteAccepted);
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    }
}
