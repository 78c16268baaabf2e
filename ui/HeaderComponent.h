#pragma once

#include "theme/Theme.h"
#include "ui/Data.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The window's header band: icon and logos, the installed and the new version, the "Installer" badge and the
    maker's domain under the wide logo. */
class HeaderComponent final : public juce::Component
{
public:
    /** Resolves the theme's colours and fonts now, so that the header paints the theme it was built with. */
    HeaderComponent (Theme& theme, const Data& data, const juce::String& webAddress);

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The band's height in the window. */
    static constexpr int height = 84;

private:
    const Data& data;
    juce::String domain;
    std::unique_ptr<juce::Drawable> headerIcon, leftLogo, rightLogo;
    juce::Colour backColor, dividerColor, fontColorLight, fontColorDark, badgeColour;
    juce::Font headerFont, headerBoldFont, badgeFont, domainFont;
    juce::Rectangle<int> badgeArea, domainArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderComponent)
};
