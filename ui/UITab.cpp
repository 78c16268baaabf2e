#include "ui/UITab.h"

UITab::UITab (const juce::String& name, Theme& themeToUse, Data& dataToUse, const juce::String& pageTitle)
    : theme (themeToUse)
    , data (dataToUse)
    , title (pageTitle)
    , titleColor (themeToUse.getColour ("THEME_FONTCOLOR_TABTITLE"))
{
    setName (name);
}

void UITab::paint (juce::Graphics& g)
{
    g.setFont (theme.fonts["THEME_FONT_TABTITLE"].font);
    g.setColour (titleColor);
    g.drawText (title, juce::Rectangle<int> (12, 12, 576, 20), juce::Justification::centred, false);
}

void UITab::showed() { repaint(); }

void UITab::addListener (Listener* listener) { listeners.add (listener); }

void UITab::removeListener (Listener* listener) { listeners.remove (listener); }

void UITab::notifyValidityChanged()
{
    // g++ 12 misreads JUCE's stack-held list iterator as a dangling pointer. JUCE's macro leaves out a warning the
    // compiler does not know (clang has no -Wdangling-pointer), which a bare pragma would warn about.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdangling-pointer")
    listeners.call ([this] (Listener& l) { l.validityChanged (this); });
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}
