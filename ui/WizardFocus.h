#pragma once

#include "ui/FocusRing.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Where the keyboard focus goes in the wizard, so that it works by keyboard alone: Tab with no control focused
    starts at the first control (Shift+Tab at the last), Space presses the focused button, the window's keys reach
    the wizard while no component has the focus, a page change or a disabled button sends the focus on to the new
    page, and a box of the installer's own or an install gives it back to the control that had it. */
class WizardFocus final : private juce::FocusChangeListener
{
public:
    /** What the focus needs to know of the wizard, asked as it goes. */
    struct Wizard
    {
        /** The page shown; null when none is. */
        std::function<juce::Component*()> page;
        /** The button that goes on from it: Next or Install while enabled, else Cancel or Finish. */
        std::function<juce::Button*()> forward;
        /** The wizard's own keys (Return, Escape), for the window's keys while no component has the focus. */
        std::function<bool (const juce::KeyPress&)> keys;
    };

    /** owner is the wizard's content, which becomes the keyboard focus container; ring lies inside it. */
    WizardFocus (juce::Component& owner, FocusRing& ring, Wizard wizard);
    ~WizardFocus() override;

    /** The control inside the owner that has the keyboard focus; null when none has. */
    juce::Component* getFocusedControl() const;

    /** Tab with no control focused, and Space on a focused button; false for any other key, and for Tab between
        controls, which is JUCE's. */
    bool keyPressed (const juce::KeyPress& key);

    /** To be called when the owner's window changes: until something is clicked no component has the keyboard
        focus, and the window gets the keys. */
    void ownerHierarchyChanged();

    /** Makes a change of page or buttons; a control it took the focus from (one of the old page, a button
        disabled) hands the focus to the new page's first control, or to the forward button when the page has
        none. */
    void change (const std::function<void()>& makeChange);

    /** An install starts: disabling the controls sends the focus to the window, so the control that had it is
        noted. */
    void installStarting();

    /** The install changed nothing and the page stays: the focus goes back to the control that had it. */
    void installReturned();

    /** The install ended and its outcome is shown: a keyboard user goes on from there, at its first control or at
        the button that goes on. */
    void installEnded();

private:
    void globalFocusChanged (juce::Component* focused) override;
    void focusPage();
    void focusEnd (bool first);

    /** Hands the window's keys to the wizard while no component has the keyboard focus. */
    struct WindowKeys final : juce::KeyListener
    {
        explicit WindowKeys (const Wizard& w)
            : wizard (w)
        {
        }
        bool keyPressed (const juce::KeyPress& key, juce::Component*) override { return wizard.keys (key); }
        const Wizard& wizard;
    };

    juce::Component& owner;
    FocusRing& ring;
    Wizard wizard;
    WindowKeys windowKeys{ wizard };
    juce::Component::SafePointer<juce::Component> keyWindow;
    // The control the keyboard was on when an install started: disabling it sends the focus to the window.
    juce::Component::SafePointer<juce::Component> focusBeforeInstall;
    // The last control with the focus, for when the window gets the focus back from a box or a dialog of its own.
    juce::Component::SafePointer<juce::Component> lastFocusedControl;
    bool focusWasElsewhere = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WizardFocus)
};
