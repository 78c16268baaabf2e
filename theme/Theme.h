#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>

/** Every visual setting of the installer as text under a THEME_ key, plus the fonts built from them. */
class Theme final
{
public:
    /** A ready-made font and the pixel height it was built with. */
    struct UIFont final
    {
        juce::Font font;
        float size = 12.0f;
    };

    /** Creates the store and fills it with the built-in default theme. */
    explicit Theme (const juce::String& themeName);

    /** Writes every default value (overwriting, removing nothing), then rebuilds the eight theme fonts. */
    void loadDefaultTheme();

    /** The key's value with references followed; a missing key is added with an empty value. */
    juce::String getValue (const juce::String& key);

    /** getValue(), with alphaPrefix in front of a value exactly six characters long. */
    juce::String getColorString (const juce::String& key);
    /** The colour named by key, as getColorString spells it. */
    juce::Colour getColour (const juce::String& key);

    /** A font in the theme's typeface with the given pixel height and style, scaled by fontHorizontalScale. */
    juce::Font getDefaultFont (const float& height, const bool& bold);

    /** False for empty text and exactly "false", "no", "off" or "0"; true for anything else. */
    static bool readBoldFlag (const juce::String& text);

    char referenceMarker = '@';
    juce::String name;
    juce::String alphaPrefix{ "FF" };
    std::map<juce::String, juce::String> values;
    std::map<juce::String, UIFont> fonts;
    float uiScale = 1.0f;
    float fontHorizontalScale = 1.0f;

private:
    bool getBool (const juce::String& key);
    float getFloat (const juce::String& key);
    void setFont (const juce::String& fontKey, float height, bool bold);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Theme)
};
