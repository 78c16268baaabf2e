#include "ui/ReadOnlyText.h"

ReadOnlyText::ReadOnlyText (const juce::String& name)
    : juce::TextEditor (name)
{
    // Read-only also stops a paste; the caret would only suggest that typing works.
    setReadOnly (true);
    setCaretVisible (false);
    setWantsKeyboardFocus (true);
    setEscapeAndReturnKeysConsumed (false);
}

bool ReadOnlyText::keyPressed (const juce::KeyPress& key)
{
    if (isMultiLine() ? scrollView (key) : moveCaret (key))
        return true;

    // Select all and copy; a read-only editor refuses everything else.
    return juce::TextEditor::keyPressed (key);
}

void ReadOnlyText::focusLost (FocusChangeType cause)
{
    juce::TextEditor::focusLost (cause);

    // As it was shown before: a folder's end, with its own name, stays in view.
    if (! isMultiLine())
        moveCaretToEnd (false);
}

bool ReadOnlyText::scrollView (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    if (mods.isCommandDown() || mods.isAltDown())
        return false;

    // JUCE keeps the editor's viewport to itself; it is the editor's only viewport child, and it scrolls with
    // these keys as any viewport does (by a step, a page, to either end). A step is one line of the text.
    for (auto* child : getChildren())
    {
        if (auto* view = dynamic_cast<juce::Viewport*> (child))
        {
            const auto line = juce::jmax (1, juce::roundToInt (getFont().getHeight()));
            view->setSingleStepSizes (line, line);
            return view->keyPressed (key);
        }
    }

    return false;
}

bool ReadOnlyText::moveCaret (const juce::KeyPress& key)
{
    const auto selecting = key.getModifiers().isShiftDown();
    const auto byWord = key.getModifiers().isCommandDown();
    const auto code = key.getKeyCode();

    if (key.getModifiers().isAltDown())
        return false;

    if (code == juce::KeyPress::leftKey)
        return moveCaretLeft (byWord, selecting);

    if (code == juce::KeyPress::rightKey)
        return moveCaretRight (byWord, selecting);

    if (code == juce::KeyPress::homeKey)
        return moveCaretToStartOfLine (selecting);

    if (code == juce::KeyPress::endKey)
        return moveCaretToEndOfLine (selecting);

    return false;
}
