#include "support/InstallerFolders.h"
#include <gtest/gtest.h>

#include "core/Installation.h"
#include "install/lifecycle/InstallHelper.h"
#include "support/MainComponentTestAccess.h"
#include "tests/support/ScopedProcessState.h"
#include "theme/HeadlessWindow.h"
#include "ui/MainComponent.h"

#include <cmath>

namespace
{
using Role = juce::AccessibilityRole;

/** A control the keyboard reaches: its component name, and what assistive technology is told about it. */
struct Control
{
    const char* name;
    Role role;
    const char* title;
};

/** One state of the wizard, with every control Tab reaches there, in reading order. */
struct PageState
{
    const char* name;
    std::function<void (MainComponent&)> show;
    std::vector<Control> controls;
};

const Control link{ "uiLinkButton", Role::hyperlink, "Tollbergworks web site" };
const Control back{ "uiBack", Role::button, "Back" };
const Control cancel{ "uiCancel", Role::button, "Cancel" };

void showFinish (MainComponent& mc, bool installed)
{
    const MainComponentTestAccess parts (mc);
    mc.showPage (1);
    parts.data.installed = installed;
    parts.data.errorMessage = "Couldn't delete existing file:\n/x/y";
    mc.showPage (2);
    mc.setButtons();
}

const std::vector<PageState> pageStates{
    { "licence agreement",
      [] (MainComponent& mc) { mc.showPage (0); },
      { { "uiLicenseText", Role::staticText, "Licence agreement" },
        link,
        { "uiNext", Role::button, "Next" },
        cancel } },
    { "installation options",
      [] (MainComponent& mc) { mc.showPage (1); },
      // A box is announced by what it holds.
      { { "uiScope", Role::comboBox, "For all users" },
        { "uiPluginPath", Role::staticText, "VST3 folder" },
        { "uiInstallMax", Role::toggleButton, "Install the Max for Live device" },
        { "uiMaxPath", Role::staticText, "Max for Live folder" },
        { "uiMaxPathChooser", Role::button, "Choose the Max for Live folder" },
        { "uiDataPath", Role::staticText, "Data folder" },
        link,
        back,
        { "uiNext", Role::button, "Install" },
        cancel } },
    { "finish, after a failure",
      [] (MainComponent& mc) { showFinish (mc, false); },
      { { "uiInstallMessage", Role::staticText, "Why the installation failed" }, link, back, cancel } },
    { "finish, after a success",
      [] (MainComponent& mc) { showFinish (mc, true); },
      { link, { "uiCancel", Role::button, "Finish" } } },
};

/** The name a control goes by: its component ID where it has one (a checkbox's name is its text). */
juce::String nameOf (const juce::Component& c)
{
    return c.getComponentID().isNotEmpty() ? c.getComponentID() : c.getName();
}

/** Every component below root that takes the keyboard focus as things stand. */
void collectFocusable (juce::Component& root, juce::Array<juce::Component*>& found)
{
    for (auto* child : root.getChildren())
    {
        if (! child->isShowing() || ! child->isEnabled())
            continue;

        if (child->getWantsKeyboardFocus())
            found.add (child);

        collectFocusable (*child, found);
    }
}

juce::StringArray namesOf (const std::vector<Control>& controls)
{
    juce::StringArray names;
    for (const auto& c : controls)
        names.add (c.name);
    return names;
}

/** WCAG 2.2's relative luminance and contrast ratio. */
double luminance (juce::Colour c)
{
    const auto channel = [] (juce::uint8 v)
    {
        const auto s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel (c.getRed()) + 0.7152 * channel (c.getGreen()) + 0.0722 * channel (c.getBlue());
}

double contrast (juce::Colour a, juce::Colour b)
{
    const auto la = luminance (a), lb = luminance (b);
    return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
}

/** A machine without the product but with Live's User Library, from before the window is built until after. */
struct CleanFolders
{
    CleanFolders()
    {
        wipeInstallerFolders();
        InstallHelper::getMax4LivePath().getChildFile ("Presets/MIDI Effects/Max MIDI Effect").createDirectory();
    }

    ~CleanFolders() { wipeInstallerFolders(); }
};

struct KeyboardFixture : ::testing::Test
{
    KeyboardFixture()
    {
        window.addAndMakeVisible (mc);
        // As a window that has just come to the front: the window itself has the focus, no control has.
        mc.grabKeyboardFocus();
    }

    ~KeyboardFixture() override { window.removeChildComponent (&mc); }

    /** Presses a key and lets JUCE deliver what it posts (clicks, focus news). */
    bool press (const juce::KeyPress& key)
    {
        const bool used = window.pressKey (key);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        return used;
    }

    juce::String focusedName() const
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        return focused == nullptr ? "(none)" : focused == &mc ? "(window)" : nameOf (*focused);
    }

    juce::Component* find (const juce::String& name)
    {
        juce::Array<juce::Component*> all;
        collectFocusable (mc, all);
        for (auto* c : all)
            if (nameOf (*c) == name)
                return c;
        return nullptr;
    }

    juce::Image snapshot() { return mc.createComponentSnapshot (mc.getLocalBounds(), true, 1.0f); }

    ScopedProcessState state;
    CleanFolders folders;
    HeadlessWindow window{ { 0, 0, MainComponent::windowWidth, MainComponent::windowHeight }, true };
    MainComponent mc{ Discovery::discover() };
    const MainComponentTestAccess parts{ mc };
};

const juce::KeyPress tab (juce::KeyPress::tabKey);
const juce::KeyPress shiftTab (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0);
} // namespace

TEST_F (KeyboardFixture, EveryControlHasATitleAndItsRole)
{
    for (const auto& page : pageStates)
    {
        page.show (mc);
        juce::Array<juce::Component*> focusable;
        collectFocusable (mc, focusable);

        juce::StringArray found;
        for (auto* c : focusable)
            found.add (nameOf (*c));
        auto expected = namesOf (page.controls);
        found.sort (false);
        expected.sort (false);
        EXPECT_EQ (found.joinIntoString (", "), expected.joinIntoString (", "))
            << page.name << ": the controls the keyboard reaches";

        for (const auto& control : page.controls)
        {
            auto* component = find (control.name);
            ASSERT_NE (component, nullptr) << page.name << ": " << control.name;
            auto* handler = component->getAccessibilityHandler();
            ASSERT_NE (handler, nullptr) << page.name << ": " << control.name;
            EXPECT_EQ (handler->getRole(), control.role) << page.name << ": " << control.name;
            EXPECT_EQ (handler->getTitle(), juce::String (control.title)) << page.name << ": " << control.name;
        }
    }
}

TEST_F (KeyboardFixture, TabGoesThroughTheControlsInReadingOrderAndRoundAgain)
{
    for (const auto& page : pageStates)
    {
        page.show (mc);
        const auto order = namesOf (page.controls);

        mc.grabKeyboardFocus();
        juce::StringArray forwards;
        for (int i = 0; i <= order.size(); ++i)
        {
            EXPECT_TRUE (press (tab)) << page.name;
            forwards.add (focusedName());
        }

        auto expected = order;
        expected.add (order[0]);
        EXPECT_EQ (forwards.joinIntoString (", "), expected.joinIntoString (", "))
            << page.name << ": Tab from the window, then on past the last control";

        mc.grabKeyboardFocus();
        juce::StringArray backwards;
        for (int i = 0; i <= order.size(); ++i)
        {
            EXPECT_TRUE (press (shiftTab)) << page.name;
            backwards.insert (0, focusedName());
        }

        expected = order;
        expected.insert (0, order[order.size() - 1]);
        EXPECT_EQ (backwards.joinIntoString (", "), expected.joinIntoString (", "))
            << page.name << ": Shift+Tab, the same way back";
    }
}

TEST_F (KeyboardFixture, TheFocusedControlIsRingedInAColourThatStandsOut)
{
    for (const auto& page : pageStates)
    {
        page.show (mc);
        mc.grabKeyboardFocus();
        const auto unfocused = snapshot();

        for (const auto& control : page.controls)
        {
            auto* component = find (control.name);
            ASSERT_NE (component, nullptr) << control.name;
            component->grabKeyboardFocus();
            ASSERT_EQ (focusedName(), juce::String (control.name));

            const auto focused = snapshot();
            const auto bounds = mc.getLocalArea (component, component->getLocalBounds());
            const auto ring = parts.focusRing->getRingArea();
            const auto gap = bounds.expanded (FocusRing::gap);
            ASSERT_TRUE (ring.contains (gap) && ring != gap) << control.name;
            ASSERT_TRUE (mc.getLocalBounds().contains (ring)) << control.name << ": the whole ring is in the window";

            // Outside the control only the ring changes; every pixel of it differs by at least 3:1 from the same
            // pixel without the focus, and from the background it encloses (WCAG 2.2, 2.4.13 and 1.4.11).
            int ringPixels = 0;
            for (int y = 0; y < focused.getHeight(); ++y)
                for (int x = 0; x < focused.getWidth(); ++x)
                {
                    const juce::Point<int> p (x, y);

                    if (gap.contains (p))
                        continue;

                    const auto now = focused.getPixelAt (x, y), before = unfocused.getPixelAt (x, y);

                    if (! ring.contains (p))
                    {
                        ASSERT_EQ (now, before) << control.name << " at " << x << "," << y;
                        continue;
                    }

                    ++ringPixels;
                    ASSERT_GE (contrast (now, before), 3.0) << control.name << " at " << x << "," << y;
                }

            EXPECT_GE (ringPixels, 2 * 2 * (bounds.getWidth() + bounds.getHeight()))
                << control.name << ": at least a two-pixel line all the way round";

            for (int x = gap.getX(); x < gap.getRight(); ++x)
                for (const int y : { gap.getY(), gap.getBottom() - 1 })
                    EXPECT_GE (contrast (focused.getPixelAt (x, ring.getY()), focused.getPixelAt (x, y)), 3.0)
                        << control.name << ": ring against the background at " << x << "," << y;
        }
    }
}

TEST_F (KeyboardFixture, ReturnSpaceAndEscapeActOnTheFocus)
{
    // Return on the licence text still means Next; the focus goes on to the first control of the new page.
    find ("uiLicenseText")->grabKeyboardFocus();
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (parts.tabContainer->currentIndex, 1);
    EXPECT_EQ (focusedName(), juce::String ("uiScope"));

    // Space presses the focused button; the focus, on Back disabled on the first page, moves to that page.
    parts.backButton->grabKeyboardFocus();
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_EQ (parts.tabContainer->currentIndex, 0);
    EXPECT_EQ (focusedName(), juce::String ("uiLicenseText"));

    // Return on a focused Next goes on and leaves the focus on it, where Install now is.
    parts.nextButton->grabKeyboardFocus();
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (parts.tabContainer->currentIndex, 1);
    EXPECT_EQ (focusedName(), juce::String ("uiNext"));
    EXPECT_EQ (parts.nextButton->caption, juce::String ("Install"));

    // Return on a focused Back is Back, not the page's forward button.
    parts.backButton->grabKeyboardFocus();
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (parts.tabContainer->currentIndex, 0);

    // Escape is Cancel wherever the focus is; during an install the click does nothing, so no box opens here.
    struct Clicks final : juce::Button::Listener
    {
        void buttonClicked (juce::Button*) override { ++count; }
        int count = 0;
    } cancelClicks;
    parts.cancelButton->addListener (&cancelClicks);
    Installation::isActive = true;
    for (auto* where : { (juce::Component*) find ("uiLicenseText"), (juce::Component*) parts.nextButton.get(),
                         (juce::Component*) &mc })
    {
        where->grabKeyboardFocus();
        EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::escapeKey)));
    }
    Installation::isActive = false;
    parts.cancelButton->removeListener (&cancelClicks);
    EXPECT_EQ (cancelClicks.count, 3);
    EXPECT_EQ (parts.tabContainer->currentIndex, 0);

    // Space with no button focused does nothing.
    find ("uiLicenseText")->grabKeyboardFocus();
    EXPECT_FALSE (press (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_EQ (parts.tabContainer->currentIndex, 0);
}
