#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The keyboard focus made visible: a ring around whichever control inside the owner (the ring's parent) has the
    keyboard focus. It lies over the owner's children, takes no clicks, and is drawn just outside the control, on
    the background around it, so the control itself looks as it always does. */
class FocusRing final : public juce::Component, private juce::FocusChangeListener
{
public:
    explicit FocusRing (juce::Colour colour);
    ~FocusRing() override;

    /** The control inside the owner that has the keyboard focus; null when none has, or when the owner has it. */
    juce::Component* getFocusedControl() const;

    /** The ring's outer edge in the owner's coordinates; empty when no control inside the owner has the focus. */
    juce::Rectangle<int> getRingArea() const;

    void paint (juce::Graphics& g) override;
    void parentSizeChanged() override;
    void parentHierarchyChanged() override;

    /** Pixels of background between the control and the ring, and the ring's width. */
    static constexpr int gap = 1;
    static constexpr int thickness = 2;

private:
    void globalFocusChanged (juce::Component* focused) override;

    juce::Colour colour;
    juce::Rectangle<int> paintedArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FocusRing)
};
