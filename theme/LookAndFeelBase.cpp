/*
 * Paints scroll bars, popup menus, combo boxes, labels and checkboxes from a Theme, caching what
 * it can when it is built. The constructor copies seven theme colours into a table, derives the
 * shortcut font from the default font and renders three arrow images at the screen's pixel
 * density. The draw overrides then read those caches, while positionComboBoxText, drawToggleButton
 * and drawLabel (for disabled text) still query the theme on each call. The public scale field
 * multiplies the popup menu's paddings, tick dot and separator thickness.
 */
#include "theme/LookAndFeelBase.h"

#include "theme/ImageHelper.h"

#include "BinaryData.h"

namespace
{
// Logical size shared by all three arrow renderings, passed together with screenPixelScale() when
// they are built in the constructor.
const juce::Rectangle<float> arrowArea{ 0.0f, 0.0f, 22.0f, 22.0f };

/** Pixels per unit on the main screen: the desktop's global scale times the screen's own. */
float screenPixelScale()
{
    auto& desktop = juce::Desktop::getInstance();
    const auto* screen = desktop.getDisplays().getPrimaryDisplay();
    // With no primary display the screen factor falls back to 1, so a global scale of 1.5 alone
    // yields 1.5.
    return desktop.getGlobalScaleFactor() * (screen != nullptr ? (float) screen->scale : 1.0f);
}
} // namespace

// The member initialisers rely on declaration order: defaultFont is declared before shortcutFont,
// so the shortcut font (three quarters of the default height, slightly narrowed) can be derived
// from it; reordering those members would read an unconstructed font.
LookAndFeelBase::LookAndFeelBase (Theme& themeToUse)
    : theme (&themeToUse)
    , defaultFont (themeToUse.fonts["THEME_FONT_DEFAULT"].font)
    , shortcutFont (defaultFont.withHeight (defaultFont.getHeight() * 0.75f).withHorizontalScale (0.95f))
{
    // The order must match the fields of Colours: controlBackground, controlBorder, controlFont,
    // lightEnabled, lightDisabled, darkEnabled, comboBackground; a swap would paint, say, menu
    // text in the border colour.
    colours = { themeColour ("THEME_CONTROL_BACKGROUND_ENABLED"),    themeColour ("THEME_CONTROL_BORDERCOLOR_ENABLED"),
                themeColour ("THEME_CONTROL_FONTCOLOR_ENABLED"),     themeColour ("THEME_FONTCOLOR_MAIN_LIGHT_ENABLED"),
                themeColour ("THEME_FONTCOLOR_MAIN_LIGHT_DISABLED"), themeColour ("THEME_FONTCOLOR_MAIN_DARK_ENABLED"),
                themeColour ("THEME_COMBOBOX_BACKCOLOR_ENABLED") };

    // Rendered at the screen's resolution: an image enlarged on a high-density screen would look blurred.
    const auto pixelScale = screenPixelScale();
    // Enabled, disabled and pressed states each get their own image; drawComboBox picks among them
    // and dereferences them, so all three must be set here.
    arrowImageEnabled = ImageHelper::getImageFromSvgData (BinaryData::arrowLight_svg, arrowArea, pixelScale);
    arrowImageDisabled = ImageHelper::getImageFromSvgData (BinaryData::arrowGrey_svg, arrowArea, pixelScale);
    arrowImageSelected = ImageHelper::getImageFromSvgData (BinaryData::arrowDark_svg, arrowArea, pixelScale);

    // These colour ids become this look-and-feel's defaults, which components using it pick up
    // unless they set their own.
    setColour (juce::TextEditor::backgroundColourId, themeColour ("THEME_CONTROL_BACKGROUND_ENABLED"));
    setColour (juce::TextEditor::outlineColourId, themeColour ("THEME_CONTROL_BORDERCOLOR_ENABLED"));
    setColour (juce::TextEditor::textColourId, themeColour ("THEME_CONTROL_FONTCOLOR_ENABLED"));
    // The scroll-bar thumb uses the disabled-text grey; drawScrollbar brightens it on hover.
    setColour (juce::ScrollBar::thumbColourId, themeColour ("THEME_FONTCOLOR_MAIN_LIGHT_DISABLED"));
    // Text selected in a read-only field (a folder reached with Tab): light text on the grey of disabled text.
    setColour (juce::TextEditor::highlightColourId, themeColour ("THEME_FONTCOLOR_MAIN_LIGHT_DISABLED"));
    setColour (juce::TextEditor::highlightedTextColourId, themeColour ("THEME_CONTROL_FONTCOLOR_ENABLED"));
}

LookAndFeelBase::~LookAndFeelBase()
{
    arrowImageEnabled.reset();
    arrowImageDisabled.reset();
    arrowImageSelected.reset();
}

// Looks the colour up anew on each call, following the theme's references, unlike the colours
// table filled once in the constructor.
juce::Colour LookAndFeelBase::themeColour (const juce::String& key) const { return theme->getColour (key); }

//==============================================================================
void LookAndFeelBase::drawScrollbar (juce::Graphics& g, juce::ScrollBar& scrollBar, int x, int y, int width, int height,
                                     bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                                     bool)
{
    // The thumb takes its cross-axis extent from x and width (vertical) or y and height
    // (horizontal), and its position and length along the other axis: vertical with x 0, width 6,
    // start 40 and size 100 gives (0, 40, 6, 100).
    const auto thumb = isScrollbarVertical ? juce::Rectangle<int> (x, thumbStartPosition, width, thumbSize)
                                           : juce::Rectangle<int> (thumbStartPosition, y, thumbSize, height);

    auto colour = scrollBar.findColour (juce::ScrollBar::thumbColourId);

    if (isMouseOver)
        colour = colour.brighter (0.25f);

    g.setColour (colour);
    // Shrunk by one pixel on each side, so at the default width of 6 the visible thumb is 4 wide
    // with corners of radius 2.
    g.fillRoundedRectangle (thumb.reduced (1).toFloat(), 2.0f);
}

int LookAndFeelBase::getDefaultScrollbarWidth() { return 6; }

//==============================================================================
void LookAndFeelBase::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    const auto& color = colours.controlBackground;

    // Fills the whole menu with the control background; width and height are not needed because
    // fillAll covers the clip region.
    g.fillAll (color);
}

void LookAndFeelBase::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                         bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                         const juce::String& text, const juce::String& shortcutKeyText,
                                         const juce::Drawable* icon, const juce::Colour*)
{
    // References to the cached fonts and colours: highlighted active items use dark text on the
    // combo-box fill, other items light text that turns grey when inactive, and separators share
    // that grey.
    const auto& font = defaultFont;
    const auto& fontShortcut = shortcutFont;
    const auto& seperatorColor = colours.lightDisabled;
    const auto& fontColorEnabled = colours.lightEnabled;
    const auto& fontColorDisabled = colours.lightDisabled;
    const auto& fontColorSelected = colours.darkEnabled;
    const auto& backColorSelected = colours.comboBackground;

    if (isSeparator)
    {
        auto r = area.reduced ((int) (5.0f * scale), 0);
        // Drops just under half the height so the line sits in the vertical middle: a 9-unit row
        // loses 4, and at scale 1 a 1-unit line is drawn at y + 4; jmin keeps the line within rows
        // thinner than scale.
        r.removeFromTop (juce::roundToInt ((float) r.getHeight() * 0.5f - 0.5f));

        g.setColour (seperatorColor);
        g.fillRect (r.getX(), r.getY(), r.getWidth(), juce::jmin (r.getHeight(), (int) scale));
        return;
    }

    // Inset by scale on every side so the highlight fill does not touch neighbouring items.
    auto r = area.reduced ((int) scale);

    if (isHighlighted && isActive)
    {
        g.setColour (backColorSelected);
        g.fillRect (r);
        g.setColour (fontColorSelected);
    }
    else
    {
        g.setColour (isActive ? fontColorEnabled : fontColorDisabled);
    }

    // Horizontal padding is 5 * scale, but never more than a twentieth of the item's width: a
    // 60-wide item gets 3.
    r.reduce (juce::jmin ((int) (5.0f * scale), area.getWidth() / 20), 0);

    g.setFont (font);

    // A column one font height wide is always reserved, so labels line up whether or not an item
    // carries an icon or a tick.
    const auto iconArea = r.removeFromLeft (juce::roundToInt (font.getHeight()));

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea.toFloat(),
                          juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        // Icons get an extra half font height of gap before the text; the tick dot does not.
        r.removeFromLeft (juce::roundToInt (0.5f * font.getHeight()));
    }
    else if (isTicked)
    {
        const auto diameter = 4.0f * scale;
        // The dot, 4 * scale across, is centred horizontally in the icon column and vertically on
        // the text row.
        const auto centre = juce::Point<float> (iconArea.toFloat().getCentreX(), r.toFloat().getCentreY());
        g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre));
    }

    if (hasSubMenu)
    {
        // Sized from the popup-menu font rather than defaultFont; the chevron's column, arrowH
        // wide, is taken from the right before the text is placed.
        const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        const auto x = (float) r.removeFromRight ((int) arrowH).getX();
        const auto halfH = (float) (r.getY() + r.getHeight() / 2);

        juce::Path path;
        // An open chevron arrowH tall, pointing right with a depth of 0.6 * arrowH, stroked in the
        // current text colour.
        path.startNewSubPath (x, halfH - arrowH * 0.5f);
        path.lineTo (x + arrowH * 0.6f, halfH);
        path.lineTo (x, halfH + arrowH * 0.5f);

        g.strokePath (path, juce::PathStrokeType (2.0f));
    }

    // A 3-unit gap keeps text and shortcut away from the arrow or the edge; both are then drawn in
    // the same rectangle, the label left-aligned on one line and the shortcut right-aligned over
    // it.
    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        g.setFont (fontShortcut);
        g.drawText (shortcutKeyText, r.toFloat(), juce::Justification::centredRight, true);
    }
}

void LookAndFeelBase::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                  const juce::String& sectionName)
{
    auto font = defaultFont;
    const auto& color = colours.lightDisabled;

    font.setUnderline (true);
    g.setFont (font);
    g.setColour (color);

    // Indented by 12 * scale with 16 * scale taken off the width, and confined to the top 80% of
    // the area with bottom-left justification, so the underlined name sits just above the area's
    // bottom fifth.
    g.drawFittedText (sectionName, (int) ((float) area.getX() + 12.0f * scale), area.getY(),
                      (int) ((float) area.getWidth() - 16.0f * scale), (int) ((float) area.getHeight() * 0.8f),
                      juce::Justification::bottomLeft, 1);
}

void LookAndFeelBase::drawPopupMenuUpDownArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow)
{
    // Uses the older V2 drawing for the scroll arrows instead of the LookAndFeel_V4 version this
    // class otherwise inherits.
    juce::LookAndFeel_V2::drawPopupMenuUpDownArrow (g, width, height, isScrollUpArrow);
}

//==============================================================================
void LookAndFeelBase::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                    juce::ComboBox& box)
{
    // While the box is pressed it fills with the border colour and its text turns dark; otherwise
    // it gets the background fill and light text. A disabled box keeps the enabled fill and
    // differs only by its arrow.
    const auto& backColorEnabled = colours.controlBackground;
    const auto& backColorSelected = colours.controlBorder;
    const auto& borderColor = colours.controlBorder;
    const auto& fontColorEnabled = colours.lightEnabled;
    const auto& fontColorSelected = colours.darkEnabled;

    // Counts a press on the box's label as well.
    const auto pressed = box.isMouseButtonDown (true);
    const auto enabled = box.isEnabled();
    const auto selected = pressed && enabled;

    // Writing the text colour onto the box lets its text follow the pressed state during painting;
    // positionComboBoxText applies the same rule to the label directly.
    box.setColour (juce::ComboBox::textColourId, selected ? fontColorSelected : fontColorEnabled);

    g.setColour (selected ? backColorSelected : backColorEnabled);
    g.fillAll();

    g.setColour (borderColor);
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height), 1.0f);

    // The arrow's slot is a square at the right edge, as wide as the shorter side: a 200 x 30 box
    // gives (170, 0, 30, 30) and centres the arrow at (185, 15).
    const auto side = juce::jmin (width, height);
    const juce::Rectangle<int> arrowBounds (width - side, 0, side, height);
    const auto& arrow = selected ? *arrowImageSelected : enabled ? *arrowImageEnabled : *arrowImageDisabled;

    // Centred at 22 x 22 units, whatever resolution the image was rendered at.
    const auto arrowSize = (float) ImageHelper::imageSize;
    g.drawImage (arrow, juce::Rectangle<float> (arrowSize, arrowSize).withCentre (arrowBounds.toFloat().getCentre()),
                 juce::RectanglePlacement::stretchToFit);
}

void LookAndFeelBase::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    const auto& fontColorEnabled = colours.lightEnabled;
    const auto& fontColorSelected = colours.darkEnabled;

    // Insets 2 units all round and leaves out a height-sized square for the arrow: a 200 x 30 box
    // gives (2, 2, 166, 26); jmax stops very small boxes from producing negative sizes.
    label.setBounds (2, 2, juce::jmax (0, box.getWidth() - box.getHeight() - 4), juce::jmax (0, box.getHeight() - 4));
    // Reads the font from the theme on each call rather than using the cached defaultFont.
    label.setFont (theme->fonts["THEME_FONT_DEFAULT"].font);
    label.setColour (juce::Label::textColourId, box.isMouseButtonDown (true) ? fontColorSelected : fontColorEnabled);
}

void LookAndFeelBase::drawComboBoxTextWhenNothingSelected (juce::Graphics& g, juce::ComboBox& box, juce::Label& label)
{
    const auto& fontColor = colours.controlFont;
    const auto& font = defaultFont;

    g.setColour (fontColor);
    g.setFont (font);

    // The text is confined to the label's bounds minus its border, on one line, using the label's
    // justification and minimum horizontal scale.
    const auto textArea = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());

    g.drawFittedText (box.getTextWhenNothingSelected(), textArea, label.getJustificationType(), 1,
                      label.getMinimumHorizontalScale());
}

//==============================================================================
void LookAndFeelBase::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    const auto enabled = label.isEnabled();
    const auto alpha = enabled ? 1.0f : 0.5f;

    // While the label is being edited, its text editor shows the text, so only the background and
    // outline are painted here.
    if (! label.isBeingEdited())
    {
        const auto font = getLabelFont (label);
        auto textColour = label.findColour (juce::Label::textColourId);

        // Dark text on a light ground needs its own disabled shade; everything else greys to the light one.
        if (! enabled)
            textColour = textColour.getARGB() == themeColour ("THEME_FONTCOLOR_MAIN_DARK_ENABLED").getARGB()
                             ? themeColour ("THEME_FONTCOLOR_MAIN_DARK_DISABLED")
                             : themeColour ("THEME_FONTCOLOR_MAIN_LIGHT_DISABLED");

        g.setColour (textColour);
        g.setFont (font);

        const auto textArea = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());

        // Allows as many lines as whole font heights fit: a 40-unit area with a 14-unit font takes
        // 2 lines, and an area shorter than one font height still gets 1.
        g.drawFittedText (label.getText(), textArea, label.getJustificationType(),
                          juce::jmax (1, (int) ((float) textArea.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());

        // The outline is drawn at half alpha when the label is disabled and at full alpha
        // otherwise.
        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (enabled)
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }

    g.drawRect (label.getLocalBounds().toFloat(), 1.0f);
}

//==============================================================================
void LookAndFeelBase::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                        bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto font = theme->fonts["THEME_FONT_DEFAULT_CAPTION"].font;
    // On whole pixels, so that the box's outline looks the same however much of the window is painted.
    const auto tickWidth = (float) juce::jmin (juce::roundToInt (font.getHeight() * 1.1f), button.getHeight());
    // With a 14-unit caption font the box is round(15.4) = 15 wide, so in a 20-high button it
    // starts at 2, because integer division drops the half unit.
    const auto tickTop = (float) ((button.getHeight() - (int) tickWidth) / 2);

    // The box is drawn at x 4, while the text starts tickWidth + 10 from the left, which leaves a
    // gap of about 6 between them.
    drawTickBox (g, button, 4.0f, tickTop, tickWidth, tickWidth, button.getToggleState(), button.isEnabled(),
                 shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (font);

    // setOpacity changes the colour just set, so it must follow setColour; the other way round,
    // setColour would restore full opacity.
    if (! button.isEnabled())
        g.setOpacity (0.5f);

    g.drawFittedText (button.getButtonText(),
                      button.getLocalBounds().withTrimmedLeft (juce::roundToInt (tickWidth) + 10).withTrimmedRight (2),
                      juce::Justification::centredLeft, 1);
}
