/*
 * Checks that ReadOnlyText scrolls a multi-line view with the arrow, page, Home and End keys, and
 * moves and selects in a one-line view. In both cases typing, deleting and pasting leave the text
 * unchanged, and keys it does not use are passed on. Scrolling is measured as the index of the
 * character at a fixed point near the top-left. Each press runs the message loop afterwards, so
 * the view has moved before the next reading.
 */
#include <gtest/gtest.h>

#include "ui/ReadOnlyText.h"

namespace
{
// Joins the lines with newlines and adds no trailing newline, so the last line is the text after
// the final newline. With 200 lines the text is far taller than the 120-pixel editor, which leaves
// room to scroll.
juce::String numberedLines (int count)
{
    juce::StringArray lines;
    for (int i = 0; i < count; ++i)
        lines.add ("Line " + juce::String (i) + " of the agreement");
    return lines.joinIntoString ("\n");
}

/** The index of the first character in view: it grows as the text scrolls up. */
int firstVisible (const juce::TextEditor& text) { return text.getTextIndexAt (4, 10); }

/** Presses a key; the scroll bar tells the view to move through the message loop. */
bool press (ReadOnlyText& text, int keyCode, juce::ModifierKeys mods = {})
{
    const bool used = text.keyPressed (juce::KeyPress (keyCode, mods, 0));
    // Without this dispatch, firstVisible could still read the position from before the key was
    // pressed.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    return used;
}
} // namespace

TEST (ReadOnlyText, SeveralLinesScrollWithTheKeysAndNothingChangesThem)
{
    ReadOnlyText text ("uiText");
    text.setMultiLine (true, true);
    text.setScrollbarsShown (true);
    text.setBounds (0, 0, 300, 120);
    const auto content = numberedLines (200);
    text.setText (content, false);
    text.moveCaretToTop (false);
    ASSERT_EQ (firstVisible (text), 0);

    EXPECT_TRUE (press (text, juce::KeyPress::downKey));
    const auto afterDown = firstVisible (text);
    EXPECT_GT (afterDown, 0) << "Down scrolls";

    EXPECT_TRUE (press (text, juce::KeyPress::pageDownKey));
    const auto afterPage = firstVisible (text);
    // Page Down must move more than three times the distance one Down moved. For example, if Down
    // scrolled 25 characters, the page step must exceed 75.
    EXPECT_GT (afterPage - afterDown, 3 * (afterDown - 0)) << "Page Down scrolls by more than a few lines";

    EXPECT_TRUE (press (text, juce::KeyPress::upKey));
    EXPECT_LT (firstVisible (text), afterPage);

    EXPECT_TRUE (press (text, juce::KeyPress::endKey));
    // The point at y = 110 lies in the bottom row of the 120-pixel box. The expected index is
    // where the last line starts: the content length minus the length of the text after the last
    // newline.
    EXPECT_EQ (text.getTextIndexAt (4, 110),
               content.length() - content.fromLastOccurrenceOf ("\n", false, false).length())
        << "End shows the last line at the bottom";

    EXPECT_TRUE (press (text, juce::KeyPress::pageUpKey));
    EXPECT_TRUE (press (text, juce::KeyPress::homeKey));
    EXPECT_EQ (firstVisible (text), 0);

    // Return, Escape, Tab and Space go on to the window; typing, deleting and pasting do nothing.
    for (const auto key :
         { juce::KeyPress::returnKey, juce::KeyPress::escapeKey, juce::KeyPress::tabKey, juce::KeyPress::spaceKey })
        EXPECT_FALSE (press (text, key)) << key;

    // The return values of these presses are ignored; only the text afterwards is checked.
    text.keyPressed (juce::KeyPress ('x', {}, 'x'));
    text.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey));
    text.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey));
    juce::SystemClipboard::copyTextToClipboard ("pasted");
    text.keyPressed (juce::KeyPress ('v', juce::ModifierKeys::commandModifier, 0));
    EXPECT_EQ (text.getText(), content);
    // Being read-only does not stop the editor from taking keyboard focus.
    EXPECT_TRUE (text.getWantsKeyboardFocus());
}

TEST (ReadOnlyText, OneLineMovesItsCaretAndSelects)
{
    ReadOnlyText path ("uiPath");
    path.setBounds (0, 0, 120, 22);
    const juce::String folder = "/home/someone/Music/Ableton/User Library/Presets/MIDI Effects/Max MIDI Effect";
    path.setText (folder, false);
    path.moveCaretToTop (false);

    EXPECT_TRUE (press (path, juce::KeyPress::endKey, juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (path.getHighlightedText(), folder) << "Shift+End selects to the end";

    EXPECT_TRUE (press (path, juce::KeyPress::homeKey));
    EXPECT_TRUE (press (path, juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (path.getHighlightedText(), juce::String ("/"));

    // This press is sent without running the loop, and the selection is read straight back.
    EXPECT_TRUE (path.keyPressed (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ (path.getHighlightedText(), folder) << "select all";

    // On a single line Up is not used, so it is passed on just like Return and Escape.
    for (const auto key : { juce::KeyPress::returnKey, juce::KeyPress::escapeKey, juce::KeyPress::upKey })
        EXPECT_FALSE (press (path, key)) << key;

    EXPECT_EQ (path.getText(), folder);
}
