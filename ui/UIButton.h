#pragma once

#include "theme/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/** The installer's push button, painted entirely in theme colours: a border band, a background and a
    centred caption, each with a colour for normal, disabled, pressed and mouse-over. */
class UIButton final : public juce::Button
{
public:
    UIButton (const juce::String& name, Theme& theme, const juce::String& fontKey);
    ~UIButton() override = default;

    /** Resolves four theme colour keys (normal, disabled, pressed, mouse-over); does not repaint. */
    void setBackColors (const juce::String& normal, const juce::String& disabled, const juce::String& pressed,
                        const juce::String& over);
    /** The same, for the border band. */
    void setBorderColors (const juce::String& normal, const juce::String& disabled, const juce::String& pressed,
                          const juce::String& over);
    /** The same, for the caption. */
    void setTextColors (const juce::String& normal, const juce::String& disabled, const juce::String& pressed,
                        const juce::String& over);

    /** The wizard's own look: a one-pixel square border and the navigation buttons' colours. */
    void setWizardStyle();

    /** Paints border band, background and caption in the colours of the current state. */
    void paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown) override;

    /** A push button to assistive technology, titled with its title when it has one, else with its caption. */
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    Theme* theme;
    juce::String fontKey;
    juce::String caption;
    /** Windows' shield before the caption: the click asks for an administrator's rights. */
    bool shield = false;
    float borderWidth = 1.0f;
    float cornerRadius = 0.0f;
    std::array<juce::Colour, 4> backColors{};
    std::array<juce::Colour, 4> borderColors{};
    std::array<juce::Colour, 4> textColors{};

private:
    enum StateIndex
    {
        normalIndex = 0,
        disabledIndex,
        pressedIndex,
        overIndex
    };

    void resolveColors (std::array<juce::Colour, 4>& target, const juce::String& normal, const juce::String& disabled,
                        const juce::String& pressed, const juce::String& over);
    int getStateIndex() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UIButton)
};
