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
    // g++ 12 misreads JUCE's stack-held list iterator as a dangling pointer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
    listeners.call ([this] (Listener& l) { l.validityChanged (this); });
#pragma GCC diagnostic pop
}
