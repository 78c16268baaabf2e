#include "ui/WizardFocus.h"

WizardFocus::WizardFocus (juce::Component& ownerToUse, FocusRing& ringToUse, Wizard wizardToUse)
    : owner (ownerToUse)
    , ring (ringToUse)
    , wizard (std::move (wizardToUse))
{
    // Return and Escape reach the owner whatever the mouse clicked last. Tab stays among the controls inside it, in
    // reading order, and comes round again after the last one.
    owner.setWantsKeyboardFocus (true);
    owner.setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

WizardFocus::~WizardFocus()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);

    if (keyWindow != nullptr)
        keyWindow->removeKeyListener (&windowKeys);
}

juce::Component* WizardFocus::getFocusedControl() const { return ring.getFocusedControl(); }

bool WizardFocus::keyPressed (const juce::KeyPress& key)
{
    auto* focused = getFocusedControl();

    if (key.isKeyCode (juce::KeyPress::tabKey))
    {
        // From one control to the next is JUCE's part; without a focused control it would not know where to start.
        const auto mods = key.getModifiers();

        if (focused != nullptr || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
            return false;

        focusEnd (! mods.isShiftDown());
        return true;
    }

    if (key.isKeyCode (juce::KeyPress::spaceKey))
    {
        if (auto* button = dynamic_cast<juce::Button*> (focused))
        {
            if (button->isEnabled())
                button->triggerClick();

            return true;
        }
    }

    return false;
}

void WizardFocus::ownerHierarchyChanged()
{
    auto* window = owner.getTopLevelComponent();

    if (window == &owner)
        window = nullptr;

    if (window == keyWindow.getComponent())
        return;

    if (keyWindow != nullptr)
        keyWindow->removeKeyListener (&windowKeys);

    keyWindow = window;

    if (keyWindow != nullptr)
        keyWindow->addKeyListener (&windowKeys);
}

void WizardFocus::focusEnd (bool first)
{
    const auto controls = owner.createKeyboardFocusTraverser()->getAllComponents (&owner);

    if (! controls.empty())
        (first ? controls.front() : controls.back())->grabKeyboardFocus();
}

void WizardFocus::focusPage()
{
    if (auto* page = wizard.page())
    {
        if (auto* first = page->createKeyboardFocusTraverser()->getDefaultComponent (page))
        {
            first->grabKeyboardFocus();
            return;
        }
    }

    if (auto* forward = wizard.forward(); forward->isEnabled())
        forward->grabKeyboardFocus();
}

void WizardFocus::change (const std::function<void()>& makeChange)
{
    const bool focusWasOnControl = getFocusedControl() != nullptr;

    makeChange();

    // A control that went with the old page, or was disabled on the new one (Back on the first), gave the focus
    // back to the window; a keyboard user goes on from the new page instead.
    if (focusWasOnControl && getFocusedControl() == nullptr)
        focusPage();
}

void WizardFocus::installStarting() { focusBeforeInstall = getFocusedControl(); }

void WizardFocus::installReturned()
{
    if (focusBeforeInstall != nullptr && focusBeforeInstall->isShowing() && focusBeforeInstall->isEnabled())
        focusBeforeInstall->grabKeyboardFocus();

    focusBeforeInstall = nullptr;
}

void WizardFocus::installEnded()
{
    if (focusBeforeInstall != nullptr && getFocusedControl() == nullptr)
        focusPage();

    focusBeforeInstall = nullptr;
}

void WizardFocus::globalFocusChanged (juce::Component* focused)
{
    auto* window = owner.getTopLevelComponent();

    if (focused == nullptr || (focused != window && ! window->isParentOf (focused)))
    {
        focusWasElsewhere = true;
        return;
    }

    if (focused != window && focused != &owner)
    {
        lastFocusedControl = focused;
        focusWasElsewhere = false;
        return;
    }

    // A box or a dialog of the installer's own takes the focus inside JUCE before the window loses it, so JUCE does
    // not know where to put it back when the box is gone: the window gets it, and the keyboard user is lost.
    if (focusWasElsewhere && lastFocusedControl != nullptr && lastFocusedControl->isShowing()
        && lastFocusedControl->isEnabled())
        lastFocusedControl->grabKeyboardFocus();

    focusWasElsewhere = false;
}
