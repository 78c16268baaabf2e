/*
 * Drives UITabOptions against a temporary folder tree. It checks how the page validates the
 * plug-in, Max and data folders, and how the scope choice sets the plug-in folder and its hint. It
 * also checks how the folder chooser and the Max device checkbox update Data, and where each
 * control is laid out. TestOptions overrides launchChooser to record the launch and the working
 * directory at that moment, and to keep the completion callback. answer later calls that callback
 * with a URL, so each chooser run is clickChooser followed by answer. The fixture's destructor
 * restores the working directory.
 */
#include <gtest/gtest.h>

#include "install/lifecycle/Discovery.h"
#include "install/lifecycle/InstallHelper.h"
#include "support/TempFolder.h"
#include "ui/UITabOptions.h"

namespace
{
// Stands in for the dialog: records how the chooser was asked for and answers later.
class TestOptions final : public UITabOptions
{
public:
    using UITabOptions::UITabOptions;

    // Moving the callback out first leaves pending empty. A second answer without a new click
    // therefore fails the assertion.
    void answer (const juce::URL& result)
    {
        ASSERT_TRUE (pending != nullptr);
        auto done = std::move (pending);
        pending = nullptr;
        (*done) (result);
    }

    void clickChooser()
    {
        maxPathChooser.triggerClick();
        // triggerClick posts the click as a message, so the loop must run before launchChooser is
        // reached.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    int launches = 0;
    juce::File cwdAtLaunch;

protected:
    void launchChooser (juce::FileChooser&, std::function<void (const juce::URL&)> done) override
    {
        ++launches;
        // The working directory is read at launch because the page sets it to the folder where the
        // chooser should start. The tests compare it with that folder.
        cwdAtLaunch = juce::File::getCurrentWorkingDirectory();
        pending = std::make_unique<std::function<void (const juce::URL&)>> (std::move (done));
    }

private:
    std::unique_ptr<std::function<void (const juce::URL&)>> pending;
};

struct Counter final : UITab::Listener
{
    // Counts every validity notification from the page it is attached to.
    void validityChanged (UITab*) override { ++calls; }
    int calls = 0;
};

struct OptionsFixture : ::testing::Test
{
    OptionsFixture()
    {
        (tmp / "VST3").createDirectory();
        (tmp / "max").createDirectory();
        data.pluginPath = (tmp / "VST3").getFullPathName();
        data.maxPath = (tmp / "max").getFullPathName();
        data.dataPath = (tmp / "data").getFullPathName();
        data.dataLocation = DataLocation::user;
        // As the main component starts it where the Max folder exists, run by an administrator.
        data.installMaxDevice = true;
        data.scope = InstallScope::allUsers;
        data.elevated = true;
    }

    std::unique_ptr<TestOptions> makePage()
    {
        return std::make_unique<TestOptions> ("UITabOptions", theme, data, "Installationoptions");
    }

    // The working directory is captured before any chooser run changes it, and the destructor sets
    // it back so later tests start from the same directory.
    juce::File cwd = juce::File::getCurrentWorkingDirectory();
    ~OptionsFixture() override { cwd.setAsCurrentWorkingDirectory(); }

    TempFolder tmp;
    Theme theme{ "Default" };
    Data data;
};
} // namespace

TEST_F (OptionsFixture, ValidFoldersMakeAValidPage)
{
    auto page = makePage();
    EXPECT_TRUE (page->isValid());
    EXPECT_TRUE (data.pluginPathValid);
    EXPECT_TRUE (data.maxPathValid);
    EXPECT_FALSE (page->pluginInfo.isVisible());
    EXPECT_FALSE (page->maxInfo.isVisible());
    EXPECT_FALSE (page->writeAccessPluginPath.isVisible());
    EXPECT_EQ (page->dataLocation.getText(), juce::String ("User"));
    EXPECT_FALSE (page->dataLocation.isEnabled());
    EXPECT_EQ (page->maxPath.getText(), data.maxPath);
}

TEST_F (OptionsFixture, TheScopeChosenDecidesTheFolderAndSaysWhatItMeans)
{
    struct Case
    {
        const char* what;
        bool elevated, canAsk;
        bool allUsersOffered;
    };

    // Each case says who runs the installer. Being elevated, or able to ask for rights, makes the
    // all-users item (id 1) available. Otherwise that item is disabled and the starting scope is
    // currentUser.
    const Case cases[] = {
        { "an administrator", true, false, true },
        { "a user where the installer can ask for rights (Windows)", false, true, true },
        { "a user where it cannot (Linux without sudo)", false, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        data.elevated = c.elevated;
        data.canAskForRights = c.canAsk;
        data.scope = c.allUsersOffered ? InstallScope::allUsers : InstallScope::currentUser;
        // The plug-in path starts as the scope's own folder.
        data.pluginPath = Discovery::getPluginFolder (data.scope).getFullPathName();
        auto page = makePage();
        EXPECT_EQ (page->scope.isItemEnabled (1), c.allUsersOffered);

        // Choosing id 2 switches to currentUser at once and moves the path to the user plug-in
        // folder. It also shows onlyForMeHint, and the page stays valid.
        page->scope.setSelectedId (2, juce::sendNotificationSync);
        EXPECT_EQ (data.scope, InstallScope::currentUser);
        EXPECT_EQ (data.pluginPath, Discovery::getUserPluginFolder().getFullPathName());
        EXPECT_EQ (page->pluginPath.getText(), data.pluginPath);
        EXPECT_TRUE (page->pluginInfo.isVisible());
        EXPECT_EQ (page->pluginInfo.getText(), juce::String (UITabOptions::onlyForMeHint));
        EXPECT_TRUE (page->isValid());

        if (c.allUsersOffered)
        {
            page->scope.setSelectedId (1, juce::sendNotificationSync);
            EXPECT_EQ (data.scope, InstallScope::allUsers);
            EXPECT_EQ (data.pluginPath, Discovery::getSystemPluginFolder().getFullPathName());
            EXPECT_FALSE (page->pluginInfo.isVisible());
        }
    }
}

TEST_F (OptionsFixture, CommonLocationIsShownForOtherValues)
{
    data.dataLocation = DataLocation::common;
    auto page = makePage();
    EXPECT_EQ (page->dataLocation.getText(), juce::String ("Common"));
}

TEST_F (OptionsFixture, Vst3PathRule)
{
    struct Case
    {
        const char* folder;
        bool valid;
    };
    // The last folder name must contain VST3 in any letter case. Plain "vst" and "plugins" fail,
    // and the info line appears. Existence is not required: tmp/p is never created, yet the VST3
    // names are valid.
    const Case cases[] = {
        { "VST3", true }, { "myvst3plugins", true }, { "Vst3", true }, { "plugins", false }, { "vst", false }
    };

    for (const auto& c : cases)
    {
        const auto folder = (tmp / "p").getChildFile (c.folder);
        data.pluginPath = folder.getFullPathName();
        auto page = makePage();
        EXPECT_EQ (page->isValid(), c.valid) << c.folder;
        EXPECT_EQ (page->pluginInfo.isVisible(), ! c.valid) << c.folder;
        if (! c.valid)
        {
            EXPECT_EQ (page->pluginInfo.getText(), juce::String ("No valid VST3 path!"));
        }
    }

    // An empty plug-in path makes the page invalid.
    data.pluginPath = {};
    EXPECT_FALSE (makePage()->isValid());
}

TEST_F (OptionsFixture, MissingMaxFolderIsFixedByChoosingAnExistingOne)
{
    data.maxPath = (tmp / "missing").getFullPathName();
    auto page = makePage();
    Counter counter;
    page->addListener (&counter);

    EXPECT_FALSE (page->isValid());
    EXPECT_TRUE (page->maxInfo.isVisible());
    EXPECT_EQ (page->maxInfo.getText(), juce::String ("Invalid Max for Live Midi Effect path!"));

    // The User Library's Max for Live folder must exist, because the chooser starts there when the
    // current Max folder is missing.
    ASSERT_TRUE (InstallHelper::getMax4LivePath().createDirectory());
    page->clickChooser();
    ASSERT_EQ (page->launches, 1);
    EXPECT_EQ (page->cwdAtLaunch, InstallHelper::getMax4LivePath()) << "a missing folder starts in the User Library";

    const auto chosen = tmp / "chosen";
    chosen.createDirectory();
    // An existing folder is taken: the editor and Data update, the hint goes away and listeners
    // are told exactly once.
    page->answer (juce::URL (chosen));

    EXPECT_EQ (page->maxPath.getText(), chosen.getFullPathName());
    EXPECT_EQ (data.maxPath, chosen.getFullPathName());
    EXPECT_TRUE (page->isValid());
    EXPECT_FALSE (page->maxInfo.isVisible());
    EXPECT_EQ (counter.calls, 1);
    page->removeListener (&counter);
}

TEST_F (OptionsFixture, CancelledChooserKeepsTheTextAndValidatesAgain)
{
    auto page = makePage();
    Counter counter;
    page->addListener (&counter);

    page->clickChooser();
    EXPECT_EQ (page->cwdAtLaunch, tmp / "max") << "an existing folder is where the chooser starts";
    EXPECT_EQ (juce::File::getCurrentWorkingDirectory(), tmp / "max");

    (tmp / "max").deleteRecursively();
    page->answer (juce::URL());

    EXPECT_EQ (page->maxPath.getText(), (tmp / "max").getFullPathName());
    EXPECT_EQ (counter.calls, 1);
    EXPECT_FALSE (page->isValid()) << "the folder vanished, and the page noticed";
    EXPECT_TRUE (page->maxInfo.isVisible());

    page->clickChooser();
    // A chosen folder that does not exist is not taken, and the editor keeps its text.
    page->answer (juce::URL (tmp / "does-not-exist"));
    EXPECT_EQ (page->maxPath.getText(), (tmp / "max").getFullPathName());
    page->removeListener (&counter);
}

TEST_F (OptionsFixture, TypingIntoAnEditorChangesNothing)
{
    auto page = makePage();
    // Each editor is read-only yet focusable. Typed characters and Backspace leave both its text
    // and Data unchanged.
    for (auto* editor : { &page->pluginPath, &page->maxPath, &page->dataPath })
    {
        const auto before = editor->getText();
        EXPECT_TRUE (editor->getWantsKeyboardFocus()) << "reached by Tab, to select and copy the folder";
        EXPECT_TRUE (editor->isReadOnly());
        editor->keyPressed (juce::KeyPress ('x', 0, 'x'));
        editor->keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey));
        EXPECT_EQ (editor->getText(), before);
    }
    EXPECT_EQ (data.maxPath, page->maxPath.getText());
}

TEST_F (OptionsFixture, LayoutBelowTheIntroText)
{
    auto page = makePage();
    // y0 is where the rows begin: 50 plus the intro's height with 20 pixels added, capped at 298.
    // For example, an intro 60.4 pixels high gives 50 + 80 = 130.
    const int y0 = 50 + juce::jmin ((int) (page->introLayout.getHeight() + 20.0f), 298);

    // The choice of scope on the caption's line, as the device's choice is on its own.
    EXPECT_EQ (page->captionPlugin.getBounds(), juce::Rectangle<int> (12, y0, 446, 22));
    // The scope box is 16 pixels high and sits 3 pixels below the top of its 22-pixel line, which
    // centres it: (22 − 16) / 2 = 3.
    EXPECT_EQ (page->scope.getBounds(), juce::Rectangle<int> (458, y0 + 3, 130, 16));
    // Rows follow in fixed steps: a 22-pixel caption, a 22-pixel path and an 18-pixel info line.
    // Then comes an 8-pixel gap before the next caption, from y0 + 62 to y0 + 70.
    EXPECT_EQ (page->pluginPath.getBounds(), juce::Rectangle<int> (12, y0 + 22, 520, 22));
    EXPECT_EQ (page->writeAccessPluginPath.getBounds(), juce::Rectangle<int> (571, y0 + 22, 17, 22));
    EXPECT_EQ (page->pluginInfo.getBounds(), juce::Rectangle<int> (12, y0 + 44, 576, 18));
    // The Max row's caption shares its line with the choice of the device, which keeps three pixels clear above and
    // below for its focus ring.
    EXPECT_EQ (page->captionMax.getBounds(), juce::Rectangle<int> (12, y0 + 70, 326, 22));
    EXPECT_EQ (page->installMax.getBounds(), juce::Rectangle<int> (338, y0 + 73, 250, 16));
    EXPECT_EQ (page->maxPath.getBounds(), juce::Rectangle<int> (12, y0 + 92, 520, 22));
    EXPECT_EQ (page->maxPathChooser.getBounds(), juce::Rectangle<int> (537, y0 + 92, 24, 22));
    EXPECT_EQ (page->writeAccessMaxPath.getBounds(), juce::Rectangle<int> (571, y0 + 92, 17, 22));
    EXPECT_EQ (page->maxInfo.getBounds(), juce::Rectangle<int> (12, y0 + 114, 576, 18));
    EXPECT_EQ (page->captionData.getBounds(), juce::Rectangle<int> (12, y0 + 140, 576, 22));
    EXPECT_EQ (page->dataLocation.getBounds(), juce::Rectangle<int> (12, y0 + 162, 80, 22));
    EXPECT_EQ (page->dataPath.getBounds(), juce::Rectangle<int> (102, y0 + 162, 460, 22));
    EXPECT_EQ (page->writeAccessDataPath.getBounds(), juce::Rectangle<int> (572, y0 + 162, 16, 22));
    EXPECT_EQ (page->maxPathChooser.caption, juce::String ("..."));
}

TEST_F (OptionsFixture, TallIntroTextSqueezesTheLastRows)
{
    // A bigger caption font makes the intro text taller than the 94 pixels the rows leave room for.
    theme.fonts["THEME_FONT_DEFAULT_CAPTION"].font = theme.fonts["THEME_FONT_DEFAULT_CAPTION"].font.withHeight (40.0f);
    auto page = makePage();
    const int introHeight = juce::jmin ((int) (page->introLayout.getHeight() + 20.0f), 298);
    // The data path's bottom is at y0 + 184, so the rows fit above 348 only while y0 is at most
    // 164. An intro taller than 114 pushes y0 past that, yet every control must still end by 348
    // with a height of zero or more.
    ASSERT_GT (introHeight, 114);

    const int bottom = 50 + 298;
    for (auto* c : std::initializer_list<juce::Component*>{ &page->captionPlugin, &page->pluginPath, &page->pluginInfo,
                                                            &page->captionMax, &page->maxPath, &page->maxInfo,
                                                            &page->captionData, &page->dataPath })
    {
        EXPECT_LE (c->getBottom(), bottom) << c->getName();
        EXPECT_GE (c->getHeight(), 0);
    }
    EXPECT_LT (page->dataPath.getHeight(), 22);

    // At 200 pixels the intro reaches the 298 cap, putting y0 at 348. Nothing is left below, so
    // the first and last rows get zero height.
    theme.fonts["THEME_FONT_DEFAULT_CAPTION"].font = theme.fonts["THEME_FONT_DEFAULT_CAPTION"].font.withHeight (200.0f);
    auto squeezed = makePage();
    EXPECT_EQ (squeezed->captionPlugin.getHeight(), 0);
    EXPECT_EQ (squeezed->dataPath.getHeight(), 0);
}

TEST_F (OptionsFixture, LocationBoxNotificationValidatesTheDataFolderAgain)
{
    auto page = makePage();
    // Once the loop has run, text set without notification still reaches Data, and
    // overwriteAccepted is set.
    page->dataPath.setText ("/elsewhere", false);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (data.dataPath, juce::String ("/elsewhere"));
    EXPECT_TRUE (data.overwriteAccepted);
}

TEST_F (OptionsFixture, TheDeviceIsAChoice)
{
    const auto red = theme.getColour ("THEME_FONTCOLOR_NOWRITEACCESS");
    const auto normal = theme.getColour ("THEME_FONTCOLOR_MAIN_LIGHT_ENABLED");

    struct Case
    {
        bool folderExists, ticked;
        bool valid;
        juce::String hint;
    };

    // A missing folder makes the page invalid only when the device is ticked. Unticked, it shows
    // notFoundHint in the normal colour instead of red, and the page stays valid.
    const Case cases[] = {
        { true, true, true, {} },
        { true, false, true, {} },
        { false, true, false, "Invalid Max for Live Midi Effect path!" },
        // Without Live: the plug-in and the manual can still be installed; the hint is no fault.
        { false, false, true, UITabOptions::notFoundHint },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.folderExists ? "folder, " : "no folder, ") + (c.ticked ? "ticked" : "unticked"));
        data.maxPath = (tmp / (c.folderExists ? "max" : "missing")).getFullPathName();
        data.installMaxDevice = c.ticked;
        auto page = makePage();

        EXPECT_EQ (page->installMax.getToggleState(), c.ticked);
        EXPECT_EQ (page->isValid(), c.valid);
        EXPECT_EQ (page->maxInfo.isVisible(), c.hint.isNotEmpty());

        if (c.hint.isNotEmpty())
        {
            EXPECT_EQ (page->maxInfo.getText(), c.hint);
            EXPECT_EQ (page->maxInfo.findColour (juce::Label::textColourId), c.valid ? normal : red);
            // The hint must fit within the label's width minus its left and right borders, so it
            // shows on one line.
            EXPECT_LE (page->maxInfo.getFont().getStringWidthFloat (c.hint),
                       (float) page->maxInfo.getWidth() - page->maxInfo.getBorderSize().getLeftAndRight())
                << "the hint fits its line";
        }

        // The user's click flips the choice, and the page's validity with it.
        Counter counter;
        page->addListener (&counter);
        page->installMax.triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        EXPECT_EQ (data.installMaxDevice, ! c.ticked);
        // After the flip the device is ticked exactly when c.ticked was false. The page is valid
        // if the folder exists or the device is now unticked, which is folderExists || c.ticked.
        EXPECT_EQ (page->isValid(), c.folderExists || c.ticked);
        EXPECT_GE (counter.calls, 1);
        page->removeListener (&counter);
    }
}

TEST_F (OptionsFixture, ChoosingAFolderTicksTheDevice)
{
    data.maxPath = (tmp / "missing").getFullPathName();
    data.installMaxDevice = false;
    auto page = makePage();

    // A cancelled chooser leaves the choice as it was.
    page->clickChooser();
    page->answer (juce::URL());
    EXPECT_FALSE (page->installMax.getToggleState());
    EXPECT_FALSE (data.installMaxDevice);

    page->clickChooser();
    // Choosing an existing folder ticks the device and clears the hint.
    page->answer (juce::URL (tmp / "max"));
    EXPECT_TRUE (page->installMax.getToggleState());
    EXPECT_TRUE (data.installMaxDevice);
    EXPECT_TRUE (page->isValid());
    EXPECT_FALSE (page->maxInfo.isVisible());
}
