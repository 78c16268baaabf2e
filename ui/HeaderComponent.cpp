/*
 * Draws the window's header band from parts fixed at construction: three SVG drawables parsed from
 * embedded data, theme colours and fonts looked up once, and the domain taken from the web
 * address. resized() fits the drawables to fixed rectangles, with the right logo measured from the
 * right edge, and works out the badge and domain areas. paint() reads those areas as resized()
 * last set them, so the badge and domain follow the width.
 */
#include "ui/HeaderComponent.h"

#include "BinaryData.h"

namespace
{
// Returns null when the text does not parse as XML; both resized() and paint() skip null
// drawables, so a bad asset only leaves a gap.
std::unique_ptr<juce::Drawable> makeDrawable (const char* svg)
{
    if (auto xml = juce::parseXML (juce::String::fromUTF8 (svg)))
        return juce::Drawable::createFromSVG (*xml);

    return {};
}
} // namespace

HeaderComponent::HeaderComponent (Theme& theme, const Data& dataToShow, const juce::String& webAddress)
    : data (dataToShow)
    , domain (juce::URL (webAddress).getDomain())
    , headerIcon (makeDrawable (BinaryData::icon_svg))
    , leftLogo (makeDrawable (BinaryData::logoSmall_svg))
    , rightLogo (makeDrawable (BinaryData::logoWide_svg))
    , backColor (theme.getColour ("THEME_BACKCOLOR_ALTERNATIVE"))
    , dividerColor (theme.getColour ("THEME_DIVIDERCOLOR"))
    , fontColorLight (theme.getColour ("THEME_FONTCOLOR_MAIN_LIGHT_ENABLED"))
    , fontColorDark (theme.getColour ("THEME_FONTCOLOR_MAIN_DARK_ENABLED"))
    , badgeColour (theme.getColour ("THEME_COMBOBOX_BACKCOLOR_ENABLED"))
    , headerFont (theme.fonts["THEME_FONT_HEADER"].font)
    , headerBoldFont (theme.fonts["THEME_FONT_HEADER_BOLD"].font)
    , badgeFont (headerBoldFont.withHeight (18.0f))
    , domainFont (headerBoldFont.withHeight (16.5f).withStyle (juce::Font::bold | juce::Font::italic))
{
    setName ("uiHeader");
    // Neither the header nor any child takes clicks; they reach whatever lies beneath.
    setInterceptsMouseClicks (false, false);
}

void HeaderComponent::resized()
{
    const int w = getWidth(), h = getHeight();

    // With w = 600 the wide logo starts at x = 455 and ends 12 pixels short of the right edge.
    const std::pair<juce::Drawable*, juce::Rectangle<float>> placements[] = {
        { headerIcon.get(), { 10.0f, 10.0f, 22.0f, 22.0f } },
        { leftLogo.get(), { 40.0f, 11.0f, 97.0f, 20.0f } },
        { rightLogo.get(), { (float) w - 145.0f, 10.0f, 133.0f, 27.0f } },
    };

    for (const auto& [drawable, area] : placements)
        if (drawable != nullptr)
            drawable->setTransformToFit (area, juce::RectanglePlacement::stretchToFit);

    // With w = 600 and h = 84 the badge is 90 wide and 22 high (min(84, 50) - 28). The jmax calls
    // keep both sizes at zero rather than negative in a narrow or short header.
    badgeArea = { 255, 14, juce::jmax (w - 510, 0), juce::jmax (juce::jmin (h, 50) - 28, 0) };
    domainArea = { w - 145, 42, 140, 16 };
}

void HeaderComponent::paint (juce::Graphics& g)
{
    const int w = getWidth();

    g.setColour (backColor);
    // The fill stops at the band's own height even if the component is taller.
    g.fillRect (0, 0, w, juce::jmin (getHeight(), height));

    if (w > 0)
    {
        g.setColour (dividerColor);
        g.fillRect (0, height - 1, w, 1);
    }

    for (auto* drawable : { headerIcon.get(), leftLogo.get(), rightLogo.get() })
        if (drawable != nullptr)
            drawable->draw (g, 1.0f);

    g.setColour (fontColorLight);
    g.setFont (headerFont);
    g.drawText ("Current Version:", 10, 38, 95, 20, juce::Justification::centredRight, false);
    g.setFont (headerBoldFont);
    // "N/A" stands for an installed version that was never set.
    g.drawText (data.currentVersion.isSet() ? data.currentVersion.toStringEx() : juce::String ("N/A"), 110, 38, 100, 20,
                juce::Justification::centredLeft, false);

    g.setFont (headerFont);
    g.drawText ("New Version:", 10, 58, 95, 20, juce::Justification::centredRight, false);
    g.setFont (headerBoldFont);
    g.drawText (data.newVersion.toStringEx(), 110, 58, 100, 20, juce::Justification::centredLeft, false);

    g.setColour (badgeColour);
    g.fillRoundedRectangle (badgeArea.toFloat(), 2.0f);
    g.setColour (fontColorDark);
    g.setFont (badgeFont);
    g.drawText ("Installer", badgeArea, juce::Justification::centred, false);

    g.setColour (fontColorLight);
    g.setFont (domainFont);
    // The domain is squeezed rather than cut when it is wider than its place under the logo.
    g.drawFittedText (domain, domainArea, juce::Justification::centredLeft, 1, 0.5f);
}
