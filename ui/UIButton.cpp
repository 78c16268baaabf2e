/*
 * Paints a themed push button from three four-entry colour tables (background, border, caption)
 * that the setters fill from theme keys and paintButton indexes by the button's current state. The
 * setters and setWizardStyle only store colours and metrics. paintButton reads them with the
 * theme's UI scale and the font under fontKey, so a change shows only at the next repaint. The
 * accessibility handler gives assistive technology a press action that clicks the button and a
 * title that falls back to the caption.
 */
#include "ui/UIButton.h"

UIButton::UIButton (const juce::String& name, Theme& themeToUse, const juce::String& fontKeyToUse)
    : juce::Button (name)
    , theme (&themeToUse)
    , fontKey (fontKeyToUse)
{
    // Keeps it a push button, so getStateIndex goes by isDown rather than by the toggle state
    // unless a caller turns toggling on.
    setClickingTogglesState (false);
}

void UIButton::setBackColors (const juce::String& normal, const juce::String& disabled, const juce::String& pressed,
                              const juce::String& over)
{
    resolveColors (backColors, normal, disabled, pressed, over);
}

void UIButton::setBorderColors (const juce::String& normal, const juce::String& disabled, const juce::String& pressed,
                                const juce::String& over)
{
    resolveColors (borderColors, normal, disabled, pressed, over);
}

void UIButton::setTextColors (const juce::String& normal, const juce::String& disabled, const juce::String& pressed,
                              const juce::String& over)
{
    resolveColors (textColors, normal, disabled, pressed, over);
}

void UIButton::resolveColors (std::array<juce::Colour, 4>& target, const juce::String& normal,
                              const juce::String& disabled, const juce::String& pressed, const juce::String& over)
{
    // Each key is looked up once and its colour stored by value, so a later change in the theme is
    // not seen until a setter runs again.
    target[normalIndex] = theme->getColour (normal);
    target[disabledIndex] = theme->getColour (disabled);
    target[pressedIndex] = theme->getColour (pressed);
    target[overIndex] = theme->getColour (over);
}

// The checks run in order of precedence: a disabled button never shows pressed or hover, and a
// pressed one never shows hover.
int UIButton::getStateIndex() const
{
    // isEnabled() is false as well when any parent component is disabled.
    if (! isEnabled())
        return disabledIndex;

    // A toggling button shows pressed while its toggle state is on; a push button shows it only
    // while held down.
    if (getClickingTogglesState() ? getToggleState() : isDown())
        return pressedIndex;

    // The framework keeps this state from the mouse entering and leaving the button; a held-down
    // button counts as one the mouse is over.
    if (isOver())
        return overIndex;

    return normalIndex;
}

void UIButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto state = getStateIndex();
    const auto scale = theme->uiScale;
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    // The band is the whole bounds filled in the border colour. The background is painted over it,
    // inset, so only a rim of the band stays visible.
    if (borderWidth > 0.0f)
    {
        g.setColour (borderColors[(size_t) state]);

        if (cornerRadius > 0.0f)
            g.fillRoundedRectangle (0.0f, 0.0f, w, h, cornerRadius * scale);
        else
            g.fillRect (0.0f, 0.0f, w, h);
    }

    // Even without a border band the background keeps at least one pixel away from the edge.
    const auto inset = juce::jmax (borderWidth * scale, 1.0f);
    // Example: w 100, h 30, borderWidth 1 and scale 1.5 give inset 1.5 and an inner rectangle of
    // 97 by 27. A size too small for two insets clamps to zero instead of going negative.
    const juce::Rectangle<float> inner (inset, inset, juce::jmax (w - 2.0f * inset, 0.0f),
                                        juce::jmax (h - 2.0f * inset, 0.0f));
    // The inner radius is the outer one less the band, and both are scaled the same way.
    // cornerRadius 4 and borderWidth 1 at scale 2 give 8 outside and 6 inside; at or below zero
    // the background is square.
    const auto innerRadius = cornerRadius - borderWidth;

    g.setColour (backColors[(size_t) state]);

    if (innerRadius > 0.0f)
        g.fillRoundedRectangle (inner, innerRadius * scale);
    else
        g.fillRect (inner);

    if (caption.isNotEmpty())
    {
        const auto& font = theme->fonts[fontKey].font;
        g.setFont (font);
        g.setColour (textColors[(size_t) state]);
        auto area = getLocalBounds().toFloat();

        if (shield)
        {
            // The shield and the caption together, centred: the shield as tall as the caption's capitals.
            const auto size = font.getAscent();
            // Example: ascent 10 and a caption 60 wide give a badge 8 by 10, a gap of 4 and a
            // total of 72, so on a button 100 wide the badge starts at x 14.
            const auto gap = size * 0.4f;
            const auto total = size * 0.8f + gap + (float) font.getStringWidth (caption);
            const juce::Rectangle<float> badge ((w - total) * 0.5f, (h - size) * 0.5f, size * 0.8f, size);
            juce::Path outline;
            outline.startNewSubPath (badge.getCentreX(), badge.getY());
            outline.lineTo (badge.getRight(), badge.getY() + size * 0.2f);
            outline.quadraticTo (badge.getRight(), badge.getY() + size * 0.75f, badge.getCentreX(), badge.getBottom());
            outline.quadraticTo (badge.getX(), badge.getY() + size * 0.75f, badge.getX(), badge.getY() + size * 0.2f);
            outline.closeSubPath();
            // Fixed colours, independent of the theme and of the button's state.
            g.setColour (juce::Colour (0xff2a6fdb));
            g.fillPath (outline);
            g.setColour (juce::Colour (0xfff2c230));
            g.fillRect (badge.withTrimmedLeft (badge.getWidth() * 0.5f).withTrimmedBottom (size * 0.5f).reduced (0.5f));
            g.setColour (textColors[(size_t) state]);
            // The caption then gets a box that starts past the badge and gap and is two pixels
            // wider than its text, so centred drawing puts it just after the shield (x 26, width
            // 62 in the example above).
            area =
                area.withTrimmedLeft (badge.getRight() + gap).withWidth ((float) font.getStringWidth (caption) + 2.0f);
        }

        g.drawText (caption, area, juce::Justification::centred, true);
    }
}

void UIButton::setWizardStyle()
{
    borderWidth = 1.0f;
    cornerRadius = 0.0f;
    setBackColors ("THEME_BACKCOLOR_MAIN", "THEME_BACKCOLOR_MAIN", "THEME_COMBOBOX_BACKCOLOR_ENABLED",
                   "THEME_BACKCOLOR_BUTTON_OVER");
    setBorderColors ("THEME_COMBOBOX_BACKCOLOR_ENABLED", "THEME_COMBOBOX_BACKCOLOR_DISABLED",
                     "THEME_COMBOBOX_BACKCOLOR_ENABLED", "THEME_COMBOBOX_BACKCOLOR_ENABLED");
    setTextColors ("THEME_FONTCOLOR_MAIN_LIGHT_ENABLED", "THEME_FONTCOLOR_MAIN_LIGHT_DISABLED",
                   "THEME_FONTCOLOR_MAIN_DARK_ENABLED", "THEME_FONTCOLOR_MAIN_LIGHT_ENABLED");
}

std::unique_ptr<juce::AccessibilityHandler> UIButton::createAccessibilityHandler()
{
    // JUCE's own handler would fall back to the button text, which here is the component's name.
    struct Handler final : juce::AccessibilityHandler
    {
        explicit Handler (UIButton& b)
            : juce::AccessibilityHandler (b, juce::AccessibilityRole::button,
                                          juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press,
                                                                                  [&b] { b.triggerClick(); }))
            , button (b)
        {
        }

        // Prefers an explicit accessibility title; with none set, the caption painted on the
        // button is what gets announced.
        juce::String getTitle() const override
        {
            const auto title = button.getTitle();
            return title.isNotEmpty() ? title : button.caption;
        }

        juce::String getHelp() const override { return button.getTooltip(); }

        UIButton& button;
    };

    return std::make_unique<Handler> (*this);
}
