#pragma once

#include "theme/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The window's look-and-feel: scroll bars, popup menus, combo boxes and labels in theme colours and fonts.
    The theme is read once, when the look-and-feel is built: each instance paints the theme it was built with. */
class LookAndFeelBase final : public juce::LookAndFeel_V4
{
public:
    /** Renders the combo-box arrows and fills the colour table; `theme` must outlive this object. */
    explicit LookAndFeelBase (Theme& theme);
    ~LookAndFeelBase() override;

    //==============================================================================
    void drawScrollbar (juce::Graphics& g, juce::ScrollBar& scrollBar, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                        bool isMouseDown) override;
    int getDefaultScrollbarWidth() override;

    //==============================================================================
    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    void drawPopupMenuUpDownArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow) override;

    //==============================================================================
    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox& box) override;
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;
    void drawComboBoxTextWhenNothingSelected (juce::Graphics& g, juce::ComboBox& box, juce::Label& label) override;

    //==============================================================================
    void drawLabel (juce::Graphics& g, juce::Label& label) override;

    /** A checkbox in the theme's caption font whatever its height (JUCE's own shrinks the text with the button), so
        that a checkbox kept low, to leave room for the focus ring between rows, reads like the captions beside it. */
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;

    //==============================================================================
    Theme* theme;
    float scale = 1.0f;
    std::unique_ptr<juce::Image> arrowImageEnabled;
    std::unique_ptr<juce::Image> arrowImageDisabled;
    std::unique_ptr<juce::Image> arrowImageSelected;

private:
    juce::Colour themeColour (const juce::String& key) const;

    struct Colours
    {
        juce::Colour controlBackground, controlBorder, controlFont, lightEnabled, lightDisabled, darkEnabled,
            comboBackground;
    };

    Colours colours;
    juce::Font defaultFont, shortcutFont;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeelBase)
};
