#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A text editor that shows text the user reads but never changes: the licence, a folder, an error. It takes the
    keyboard focus, so that its text can be selected and copied; several lines scroll with the arrow keys, Page Up,
    Page Down, Home and End, and a single line moves its caret with them (with Shift, selecting). Every other key,
    Return and Escape among them, is left to the window. */
class ReadOnlyText final : public juce::TextEditor
{
public:
    explicit ReadOnlyText (const juce::String& name);
    ~ReadOnlyText() override = default;

    bool keyPressed (const juce::KeyPress& key) override;

    /** A single line drops its selection and shows its end again when the focus leaves it. */
    void focusLost (FocusChangeType cause) override;

private:
    bool scrollView (const juce::KeyPress& key);
    bool moveCaret (const juce::KeyPress& key);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReadOnlyText)
};
