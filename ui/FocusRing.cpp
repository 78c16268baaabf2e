/*
 * Draws a rectangle around whichever descendant of its parent has the keyboard focus, as a
 * transparent overlay that covers the parent. It listens to global focus changes, recomputes the
 * ring in the parent's coordinates and repaints only the old and new ring areas, keeping the last
 * one in paintedArea. It takes no mouse clicks or keyboard focus itself.
 */
#include "ui/FocusRing.h"

FocusRing::FocusRing (juce::Colour ringColour)
    : colour (ringColour)
{
    setName ("uiFocusRing");
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    // Over every child the owner adds later too, the busy overlay of an install included.
    setAlwaysOnTop (true);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

FocusRing::~FocusRing() { juce::Desktop::getInstance().removeFocusChangeListener (this); }

juce::Component* FocusRing::getFocusedControl() const
{
    auto* owner = getParentComponent();
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    // No ring is drawn for the owner itself, for controls outside the owner, or for controls that
    // are not showing.
    if (owner == nullptr || focused == nullptr || focused == owner || ! owner->isParentOf (focused)
        || ! focused->isShowing())
        return nullptr;

    return focused;
}

juce::Rectangle<int> FocusRing::getRingArea() const
{
    auto* control = getFocusedControl();

    if (control == nullptr)
        return {};

    // drawRect strokes inward, so the ring covers the band between gap and gap + thickness outside
    // the control.
    return getParentComponent()->getLocalArea (control, control->getLocalBounds()).expanded (gap + thickness);
}

void FocusRing::paint (juce::Graphics& g)
{
    const auto area = getLocalArea (getParentComponent(), getRingArea());

    if (area.isEmpty())
        return;

    g.setColour (colour);
    g.drawRect (area, thickness);
}

void FocusRing::parentSizeChanged()
{
    if (auto* owner = getParentComponent())
        setBounds (owner->getLocalBounds());
}

// Being added to a parent also sizes the ring to cover that parent.
void FocusRing::parentHierarchyChanged() { parentSizeChanged(); }

void FocusRing::globalFocusChanged (juce::Component*)
{
    if (getParentComponent() == nullptr)
        return;

    // Only the old and the new ring are painted again, not the whole window.
    const auto area = getRingArea();

    if (area == paintedArea)
        return;

    repaint (getLocalArea (getParentComponent(), paintedArea));
    repaint (getLocalArea (getParentComponent(), area));
    paintedArea = area;
}
