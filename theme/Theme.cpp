#include "theme/Theme.h"

#include "platform/SystemFonts.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace
{
/** The family name JUCE should be asked for on this platform. */
juce::String platformTypefaceName (const juce::String& family)
{
    // An empty name means no family was set, so JUCE's default sans-serif font is used.
    if (family.isEmpty())
        return juce::Font::getDefaultSansSerifFontName();

    // The real family wins when it is installed.
    if (const auto standIn = SystemFonts::standInFor (family); standIn.isNotEmpty())
    {
        // The list of installed fonts is gathered on first use and kept for the whole process, so
        // fonts installed later are not seen; the contains check ignores case.
        static const auto installed = juce::Font::findAllTypefaceNames();

        if (! installed.contains (family, true))
            return standIn;
    }

    return family;
}

// Keys with their raw values: a value starting with '@' names another key to read instead, and
// colours are written as six characters without alpha. Order does not matter, because references
// are resolved when a value is read, not when it is stored.
const std::pair<const char*, const char*> defaultValues[] = {
    { "THEME_DESCRIPTION", "Default" },
    { "THEME_AUTHOR_NAME", "Marrowdale" },
    { "THEME_AUTHOR_CONTACT", "https://www.tollbergworks.example" },
    { "THEME_VERSION", "1.0" },
    { "THEME_DATE", "2020-01-12" },
    { "THEME_RESOLUTIONS", "1.0;1.5;2.0" },
    { "THEME_BACKCOLOR_FOUNDATION", "050505" },
    { "THEME_BACKCOLOR_MAIN", "303030" },
    { "THEME_BACKCOLOR_ALTERNATIVE", "262626" },
    { "THEME_BACKCOLOR_DIALOG", "393A3A" },
    { "THEME_BACKCOLOR_DIALOG2", "222222" },
    { "THEME_BACKCOLOR_BUTTON_OVER", "4B4B4B" },
    { "THEME_DIVIDERCOLOR", "8F8F8F" },
    { "THEME_BORDERCOLOR_DIALOG", "374355" },
    { "THEME_MESSAGEBOX_BACKCOLOR_DEFAULT", "404040" },
    { "THEME_MESSAGEBOX_BACKCOLOR_QUESTION", "@THEME_MESSAGEBOX_BACKCOLOR_DEFAULT" },
    { "THEME_MESSAGEBOX_BACKCOLOR_WARNING", "635C1A" },
    { "THEME_MESSAGEBOX_BACKCOLOR_CRITICAL", "732020" },
    { "THEME_MESSAGEBOX_FONTCOLOR_DEFAULT", "@THEME_FONTCOLOR_MAIN_LIGHT_ENABLED" },
    { "THEME_MESSAGEBOX_FONTCOLOR_QUESTION", "@THEME_FONTCOLOR_MAIN_LIGHT_ENABLED" },
    { "THEME_MESSAGEBOX_FONTCOLOR_WARNING", "@THEME_FONTCOLOR_MAIN_LIGHT_ENABLED" },
    { "THEME_MESSAGEBOX_FONTCOLOR_CRITICAL", "@THEME_FONTCOLOR_MAIN_LIGHT_ENABLED" },
    { "THEME_FONTNAME", "Arial" },
    { "THEME_FONTCOLOR_MAIN_LIGHT_ENABLED", "A6A6A6" },
    { "THEME_FONTCOLOR_MAIN_LIGHT_DISABLED", "676767" },
    { "THEME_FONTCOLOR_MAIN_DARK_ENABLED", "@THEME_BACKCOLOR_ALTERNATIVE" },
    { "THEME_FONTCOLOR_MAIN_DARK_DISABLED", "4D4D4D" },
    { "THEME_FONTCOLOR_WRITEACCESS", "52FF67" },
    { "THEME_FONTCOLOR_NOWRITEACCESS", "FF5252" },
    { "THEME_FONTSIZE_MAIN", "14" },
    { "THEME_FONTSIZE_HEADER", "14" },
    { "THEME_FONTSIZE_DIALOGHEADER", "18" },
    { "THEME_FONTSIZE_SMALL", "12" },
    { "THEME_FONTSIZE_BUTTON", "@THEME_FONTSIZE_MAIN" },
    { "THEME_FONTBOLD_MAIN", "true" },
    { "THEME_FONTSIZE_MAIN_CAPTION", "14" },
    { "THEME_FONTBOLD_MAIN_CAPTION", "false" },
    { "THEME_FONTBOLD_BUTTON", "true" },
    { "THEME_COMBOBOX_FONTCOLOR_ENABLED", "@THEME_FONTCOLOR_MAIN_DARK_ENABLED" },
    { "THEME_COMBOBOX_FONTCOLOR_DISABLED", "@THEME_FONTCOLOR_MAIN_DARK_DISABLED" },
    { "THEME_COMBOBOX_BACKCOLOR_ENABLED", "A6A6A6" },
    { "THEME_COMBOBOX_BACKCOLOR_DISABLED", "676767" },
    { "THEME_CONTROL_BACKGROUND_ENABLED", "404040" },
    { "THEME_CONTROL_BORDERCOLOR_ENABLED", "989898" },
    { "THEME_CONTROL_FONTCOLOR_ENABLED", "F2F2F2" },
    { "THEME_FONTCOLOR_TABTITLE", "E28515" },
    { "THEME_FONTSIZE_TABTITLE", "16" },
    { "THEME_FONTBOLD_TABTITLE", "false" },
    { "THEME_FONTCOLOR_LINK", "1E81E3" },
    // The ring around the control with the keyboard focus: at least 3:1 against the page and the footer.
    { "THEME_FOCUSCOLOR", "@THEME_FONTCOLOR_TABTITLE" },
};
} // namespace

Theme::Theme (const juce::String& themeName)
    : name (themeName)
{
    loadDefaultTheme();
}

void Theme::loadDefaultTheme()
{
    // Overwrites each default key but leaves other keys in place. The fonts must be built after
    // the values are written, because setFont reads sizes and flags through getValue.
    for (const auto& [key, value] : defaultValues)
        values[key] = value;

    setFont ("THEME_FONT_DEFAULT", getFloat ("THEME_FONTSIZE_MAIN"), getBool ("THEME_FONTBOLD_MAIN"));
    setFont ("THEME_FONT_DEFAULT_CAPTION", getFloat ("THEME_FONTSIZE_MAIN_CAPTION"),
             getBool ("THEME_FONTBOLD_MAIN_CAPTION"));
    setFont ("THEME_FONT_SMALL", getFloat ("THEME_FONTSIZE_SMALL"), getBool ("THEME_FONTBOLD_MAIN"));
    // Both header fonts share a size and differ only in boldness, which is fixed here instead of
    // being read from the theme.
    setFont ("THEME_FONT_HEADER", getFloat ("THEME_FONTSIZE_HEADER"), false);
    setFont ("THEME_FONT_HEADER_BOLD", getFloat ("THEME_FONTSIZE_HEADER"), true);
    setFont ("THEME_FONT_DIALOGHEADER", getFloat ("THEME_FONTSIZE_DIALOGHEADER"), getBool ("THEME_FONTBOLD_MAIN"));
    setFont ("THEME_FONT_BUTTON", getFloat ("THEME_FONTSIZE_BUTTON"), getBool ("THEME_FONTBOLD_BUTTON"));
    setFont ("THEME_FONT_TABTITLE", getFloat ("THEME_FONTSIZE_TABTITLE"), getBool ("THEME_FONTBOLD_TABTITLE"));
}

juce::String Theme::getValue (const juce::String& key)
{
    // The marker as a one-character string for trimCharactersAtStart, which strips every leading
    // '@', so '@@KEY' and '@KEY' both lead to KEY.
    const auto marker = juce::String::charToString (static_cast<juce::juce_wchar> (referenceMarker));
    std::vector<juce::String> visited{ key };
    // std::map's operator[] inserts an empty value for a missing key; an empty value ends the loop
    // and is returned.
    auto value = values[key];

    // For example, THEME_MESSAGEBOX_BACKCOLOR_QUESTION holds
    // '@THEME_MESSAGEBOX_BACKCOLOR_DEFAULT', whose plain value is returned; with A = '@B' and B =
    // '@A', the loop stops when A comes round again and returns empty.
    while (value.isNotEmpty() && value[0] == static_cast<juce::juce_wchar> (referenceMarker))
    {
        const auto nextKey = value.trimCharactersAtStart (marker);

        // A chain that comes back to a key it already passed would never end.
        if (std::find (visited.begin(), visited.end(), nextKey) != visited.end())
            return {};

        visited.push_back (nextKey);
        value = values[nextKey];
    }

    return value;
}

juce::String Theme::getColorString (const juce::String& key)
{
    const auto value = getValue (key);
    // A six-character value is taken as RGB and gets alphaPrefix ('FF' by default) in front; a
    // value of any other length, such as an eight-character ARGB one, passes through unchanged.
    return value.length() == 6 ? alphaPrefix + value : value;
}

// juce::Colour::fromString reads the result as hex ARGB, such as 'FFA6A6A6'.
juce::Colour Theme::getColour (const juce::String& key) { return juce::Colour::fromString (getColorString (key)); }

juce::Font Theme::getDefaultFont (const float& height, const bool& bold)
{
    juce::Font font (platformTypefaceName (getValue ("THEME_FONTNAME")), height,
                     bold ? juce::Font::bold : juce::Font::plain);
    // Every theme font gets the horizontal scale in effect when it is built; changing
    // fontHorizontalScale later affects only fonts built afterwards.
    font.setHorizontalScale (fontHorizontalScale);
    return font;
}

bool Theme::readBoldFlag (const juce::String& text)
{
    // The comparisons are case-sensitive, so 'False' or 'NO' count as true.
    return ! (text.isEmpty() || text == "false" || text == "no" || text == "off" || text == "0");
}

bool Theme::getBool (const juce::String& key) { return readBoldFlag (getValue (key)); }

// Text that is not a number reads as 0, so a missing size key yields a zero-height font.
float Theme::getFloat (const juce::String& key) { return static_cast<float> (getValue (key).getDoubleValue()); }

void Theme::setFont (const juce::String& fontKey, float height, bool bold)
{
    // Stores the font with the height it was built at, replacing any font already under fontKey.
    fonts[fontKey] = { getDefaultFont (height, bold), height };
}
