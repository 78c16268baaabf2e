/*
 * Tests Theme: resolving values that refer to other keys through a leading reference marker,
 * turning results into colour strings and colours, reading the bold flag, the default font table
 * and reloading the defaults. Values are stored as raw text; getValue follows references and
 * inserts any key it looks up but cannot find as an empty entry, so lookups change the values map.
 * getColorString adds the FF alpha prefix only to six-character results, and getColour parses that
 * string. The ThemeFonts cases render text to check that the configured typeface, or Liberation
 * Sans where Arial is not installed, has real bold and regular styles.
 */
#include <gtest/gtest.h>

#include "theme/PixelTools.h"
#include "theme/Theme.h"

#include <iterator>

namespace
{
/** Extra entries that the resolution cases below rely on, next to the default table. */
void addCaseValues (Theme& theme)
{
    // Two leading markers act as one reference, resolving to the THEME_BACKCOLOR_MAIN value
    // "303030".
    theme.values["T_TWO_MARKERS"] = "@@THEME_BACKCOLOR_MAIN";
    // A marker alone refers to the empty key, which BareMarkerReadsTheEmptyKey relies on.
    theme.values["T_BARE_MARKER"] = "@";
    theme.values["T_MARKER_INSIDE"] = "ab@def";
    theme.values["T_MARKER_LAST"] = "303030@";
    theme.values["T_SEVEN"] = "#303030";
    theme.values["T_EIGHT"] = "80112233";
    theme.values["T_TO_EIGHT"] = "@T_EIGHT";
    theme.values["T_TO_MISSING"] = "@T_NOWHERE";
    // T_SELF refers to itself and T_CYCLE_A and T_CYCLE_B to each other; T_INTO_CYCLE enters that
    // loop from outside, so a cycle must be caught whichever key the lookup starts from.
    theme.values["T_SELF"] = "@T_SELF";
    theme.values["T_CYCLE_A"] = "@T_CYCLE_B";
    theme.values["T_CYCLE_B"] = "@@T_CYCLE_A";
    theme.values["T_INTO_CYCLE"] = "@T_CYCLE_A";
    // Non-ASCII text checks that the six-character rule counts characters rather than bytes.
    theme.values["T_UNICODE"] = juce::String::fromUTF8 ("\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f\xc3\xa9\xc3\xa8");
}

// value is the expected getValue result and colour the expected getColorString result, both given
// as UTF-8.
struct ResolveCase
{
    const char* key;
    const char* value;
    const char* colour;
};

const ResolveCase resolveCases[] = {
    // Two references: combo-box text -> main dark text -> alternative background.
    { "THEME_COMBOBOX_FONTCOLOR_ENABLED", "262626", "FF262626" },
    { "THEME_FONTCOLOR_MAIN_DARK_ENABLED", "262626", "FF262626" },
    { "THEME_COMBOBOX_FONTCOLOR_DISABLED", "4D4D4D", "FF4D4D4D" },
    { "THEME_MESSAGEBOX_BACKCOLOR_QUESTION", "404040", "FF404040" },
    { "THEME_MESSAGEBOX_FONTCOLOR_CRITICAL", "A6A6A6", "FFA6A6A6" },
    { "THEME_BACKCOLOR_MAIN", "303030", "FF303030" },
    { "THEME_BACKCOLOR_DIALOG", "393A3A", "FF393A3A" },
    { "THEME_FONTSIZE_MAIN", "14", "14" },
    { "THEME_FONTSIZE_BUTTON", "14", "14" },
    { "THEME_FONTNAME", "Arial", "Arial" },
    { "THEME_DESCRIPTION", "Default", "Default" },
    { "THEME_AUTHOR_NAME", "Marrowdale", "Marrowdale" },
    { "THEME_AUTHOR_CONTACT", "https://www.tollbergworks.example", "https://www.tollbergworks.example" },
    { "THEME_DATE", "2020-01-12", "2020-01-12" },
    { "THEME_RESOLUTIONS", "1.0;1.5;2.0", "1.0;1.5;2.0" },
    { "THEME_FONTBOLD_MAIN_CAPTION", "false", "false" },
    // Not in the table: empty, and no alpha prefix on empty text.
    { "THEME_NOT_THERE", "", "" },
    { "T_TO_MISSING", "", "" },
    { "T_TWO_MARKERS", "303030", "FF303030" },
    { "T_BARE_MARKER", "", "" },
    // A marker anywhere but first is plain text; six characters get the prefix even when not hex.
    { "T_MARKER_INSIDE", "ab@def", "FFab@def" },
    { "T_MARKER_LAST", "303030@", "303030@" },
    { "T_SEVEN", "#303030", "#303030" },
    { "T_EIGHT", "80112233", "80112233" },
    { "T_TO_EIGHT", "80112233", "80112233" },
    // Six characters, twelve bytes in UTF-8.
    { "T_UNICODE", "\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f\xc3\xa9\xc3\xa8",
      "FF\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f\xc3\xa9\xc3\xa8" },
    // Cycles stop and give the empty text.
    { "T_SELF", "", "" },
    { "T_CYCLE_A", "", "" },
    { "T_CYCLE_B", "", "" },
    { "T_INTO_CYCLE", "", "" },
};
} // namespace

// Each row of resolveCases runs with a fresh theme, so keys that earlier lookups inserted cannot
// leak between rows.
class ThemeResolve : public ::testing::TestWithParam<ResolveCase>
{
};

TEST_P (ThemeResolve, ValueAndColourString)
{
    const auto& c = GetParam();
    Theme theme ("Default");
    addCaseValues (theme);

    EXPECT_EQ (theme.getValue (c.key), juce::String::fromUTF8 (c.value)) << c.key;
    EXPECT_EQ (theme.getColorString (c.key), juce::String::fromUTF8 (c.colour)) << c.key;
}

INSTANTIATE_TEST_SUITE_P (Table, ThemeResolve, ::testing::ValuesIn (resolveCases));

// The default table holds exactly 50 values and 8 fonts, so a new default key changes these
// counts.
TEST (Theme, ConstructionSetsFieldsAndLoadsDefaults)
{
    Theme theme ("Default");

    EXPECT_EQ (theme.referenceMarker, '@');
    EXPECT_EQ (theme.name, "Default");
    EXPECT_EQ (theme.alphaPrefix, "FF");
    EXPECT_EQ (theme.uiScale, 1.0f);
    EXPECT_EQ (theme.fontHorizontalScale, 1.0f);
    EXPECT_EQ (theme.values.size(), 50u);
    EXPECT_EQ (theme.fonts.size(), 8u);
    EXPECT_EQ (theme.values["THEME_FONTSIZE_BUTTON"], "@THEME_FONTSIZE_MAIN") << "values hold the raw text";
}

TEST (Theme, MissingKeysAreAddedEmpty)
{
    Theme theme ("Default");
    addCaseValues (theme);

    // The count before and after shows that getValue inserts a missing key; resolving T_TO_MISSING
    // likewise inserts the key it refers to.
    EXPECT_EQ (theme.values.count ("THEME_NOT_THERE"), 0u);
    EXPECT_TRUE (theme.getValue ("THEME_NOT_THERE").isEmpty());
    ASSERT_EQ (theme.values.count ("THEME_NOT_THERE"), 1u);
    EXPECT_TRUE (theme.values["THEME_NOT_THERE"].isEmpty());

    EXPECT_TRUE (theme.getValue ("T_TO_MISSING").isEmpty());
    ASSERT_EQ (theme.values.count ("T_NOWHERE"), 1u);
    EXPECT_TRUE (theme.values["T_NOWHERE"].isEmpty());

    // An empty colour text parses as fully transparent.
    EXPECT_EQ (theme.getColour ("THEME_NOT_THERE"), juce::Colour (0x00000000));
}

TEST (Theme, BareMarkerReadsTheEmptyKey)
{
    Theme theme ("Default");
    addCaseValues (theme);

    EXPECT_TRUE (theme.getValue ("T_BARE_MARKER").isEmpty());
    EXPECT_EQ (theme.values.count (""), 1u);

    // Once the empty key has a value the bare marker resolves to it, and its six characters gain
    // the FF prefix.
    theme.values[""] = "123456";
    EXPECT_EQ (theme.getValue ("T_BARE_MARKER"), "123456");
    EXPECT_EQ (theme.getColorString ("T_BARE_MARKER"), "FF123456");
}

TEST (Theme, ReferencesFollowAChangedMarker)
{
    Theme theme ("Default");
    // The marker is read at lookup time: after switching to '$', a leading '@' is plain text and
    // the value comes back unchanged.
    theme.referenceMarker = '$';
    theme.values["T_DOLLAR"] = "$$THEME_BACKCOLOR_MAIN";
    theme.values["T_AT"] = "@THEME_BACKCOLOR_MAIN";

    EXPECT_EQ (theme.getValue ("T_DOLLAR"), "303030");
    EXPECT_EQ (theme.getValue ("T_AT"), "@THEME_BACKCOLOR_MAIN");
}

TEST (Theme, ColourStringsParseToOpaqueOrOwnAlpha)
{
    Theme theme ("Default");
    addCaseValues (theme);

    EXPECT_EQ (theme.getColour ("THEME_BACKCOLOR_MAIN"), juce::Colour (0xff303030));
    // Eight-digit text keeps its own alpha 0x80; six-digit text becomes opaque through the prefix.
    EXPECT_EQ (theme.getColour ("T_EIGHT"), juce::Colour (0x80112233));
}

TEST (Theme, BoldFlagWords)
{
    struct Case
    {
        const char* text;
        bool bold;
    };

    // Only the exact lowercase words false, no, off, the digit 0 and the empty text mean plain;
    // anything else, including other letter case, surrounding spaces or "00", means bold.
    const Case cases[] = {
        { "", false },     { "false", false }, { "no", false }, { "off", false },   { "0", false },
        { "False", true }, { "FALSE", true },  { "No", true },  { "OFF", true },    { "true", true },
        { "yes", true },   { "1", true },      { " 0", true },  { "false ", true }, { "00", true },
    };

    Theme theme ("Default");

    for (const auto& c : cases)
    {
        EXPECT_EQ (Theme::readBoldFlag (c.text), c.bold) << "'" << c.text << "'";
        // getDefaultFont must apply the flag it is given.
        EXPECT_EQ (theme.getDefaultFont (14.0f, Theme::readBoldFlag (c.text)).isBold(), c.bold) << "'" << c.text << "'";
    }
}

TEST (Theme, EightFontsWithTheirHeightsAndStyles)
{
    struct Case
    {
        const char* key;
        float height;
        bool bold;
    };

    const Case cases[] = {
        { "THEME_FONT_DEFAULT", 14.0f, true },     { "THEME_FONT_DEFAULT_CAPTION", 14.0f, false },
        { "THEME_FONT_SMALL", 12.0f, true },       { "THEME_FONT_HEADER", 14.0f, false },
        { "THEME_FONT_HEADER_BOLD", 14.0f, true }, { "THEME_FONT_DIALOGHEADER", 18.0f, true },
        { "THEME_FONT_BUTTON", 14.0f, true },      { "THEME_FONT_TABTITLE", 16.0f, false },
    };

    Theme theme ("Default");
    // The array's 8 entries must match the table size, so every font is covered.
    ASSERT_EQ (theme.fonts.size(), std::size (cases));

    for (const auto& c : cases)
    {
        ASSERT_EQ (theme.fonts.count (c.key), 1u) << c.key;
        const auto& entry = theme.fonts[c.key];
        EXPECT_EQ (entry.size, c.height) << c.key;
        EXPECT_EQ (entry.font.getHeight(), c.height) << c.key;
        EXPECT_EQ (entry.font.isBold(), c.bold) << c.key;
        EXPECT_FALSE (entry.font.isItalic()) << c.key;
        EXPECT_EQ (entry.font.getHorizontalScale(), 1.0f) << c.key;
    }
}

TEST (Theme, SecondLoadRestoresDefaultsAndKeepsExtraKeys)
{
    Theme theme ("Default");
    const auto before = theme.values;

    theme.values["T_EXTRA"] = "kept";
    theme.values["THEME_BACKCOLOR_MAIN"] = "FFFFFF";
    theme.fonts["T_EXTRA_FONT"] = { juce::Font (30.0f), 30.0f };
    theme.fonts["THEME_FONT_DEFAULT"] = { juce::Font (30.0f), 30.0f };

    // Reloading restores each default key in values and fonts but keeps keys the defaults do not
    // name: one extra value and a ninth font remain.
    theme.loadDefaultTheme();

    EXPECT_EQ (theme.values["T_EXTRA"], "kept");
    EXPECT_EQ (theme.getColorString ("THEME_BACKCOLOR_MAIN"), "FF303030");
    EXPECT_EQ (theme.values.size(), before.size() + 1);

    for (const auto& [key, value] : before)
        EXPECT_EQ (theme.values[key], value) << key;

    EXPECT_EQ (theme.fonts.size(), 9u);
    EXPECT_EQ (theme.fonts["T_EXTRA_FONT"].size, 30.0f);
    EXPECT_EQ (theme.fonts["THEME_FONT_DEFAULT"].size, 14.0f);
    EXPECT_EQ (theme.fonts["THEME_FONT_DEFAULT"].font.getHeight(), 14.0f);
    EXPECT_TRUE (theme.fonts["THEME_FONT_DEFAULT"].font.isBold());
}

TEST (Theme, UnknownFontKeyGivesDefaultFontOfSizeTwelve)
{
    Theme theme ("Default");
    // Looking up an unknown key through operator[] inserts an entry of size 12 with a default
    // Font, raising the count from 8 to 9.
    const auto& entry = theme.fonts["THEME_FONT_UNKNOWN"];

    EXPECT_EQ (entry.size, 12.0f);
    EXPECT_EQ (entry.font, juce::Font());
    EXPECT_EQ (theme.fonts.size(), 9u);
}

TEST (Theme, DefaultFontUsesTheHorizontalScale)
{
    Theme theme ("Default");
    // The scale is set after construction and still reaches getDefaultFont, so it is read on each
    // call.
    theme.fontHorizontalScale = 0.8f;

    const auto font = theme.getDefaultFont (20.0f, true);
    EXPECT_EQ (font.getHeight(), 20.0f);
    EXPECT_TRUE (font.isBold());
    EXPECT_FLOAT_EQ (font.getHorizontalScale(), 0.8f);
}

//==============================================================================
namespace
{
// White text at baseline y 30 from x 10 on a transparent 400 x 40 image, so any non-zero pixel is
// ink.
juce::Image renderText (const juce::Font& font, const juce::String& text)
{
    auto image = PixelTools::blank (400, 40);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    g.setFont (font);
    g.drawSingleLineText (text, 10, 30);
    return image;
}
} // namespace

TEST (ThemeFonts, TheThemeTypefaceIsInstalledWithItsBoldStyle)
{
    Theme theme ("Default");

#if JUCE_LINUX || JUCE_BSD
    // On Linux and BSD these checks need Liberation Sans installed.
    ASSERT_TRUE (juce::Font::findAllTypefaceNames().contains ("Liberation Sans"))
        << "fonts-liberation is missing; run scripts/setup";

    // Without real Arial the metric-compatible Liberation Sans stands in for it.
    if (! juce::Font::findAllTypefaceNames().contains ("Arial"))
    {
        EXPECT_EQ (theme.getDefaultFont (14.0f, false).getTypefaceName(), "Liberation Sans");
    }
#else
    EXPECT_EQ (theme.getDefaultFont (14.0f, false).getTypefaceName(), "Arial");
#endif

    EXPECT_EQ (theme.values["THEME_FONTNAME"], "Arial") << "the theme value itself is never rewritten";

    // Bold and plain header fonts must share one family with the styles Bold and Regular, so bold
    // comes from a separate face of that family.
    const auto boldFace = theme.fonts["THEME_FONT_HEADER_BOLD"].font.getTypefacePtr();
    const auto plainFace = theme.fonts["THEME_FONT_HEADER"].font.getTypefacePtr();
    ASSERT_NE (boldFace, nullptr);
    ASSERT_NE (plainFace, nullptr);
    EXPECT_EQ (boldFace->getStyle(), "Bold");
    EXPECT_EQ (plainFace->getStyle(), "Regular");
    EXPECT_EQ (boldFace->getName(), plainFace->getName());
}

TEST (ThemeFonts, BoldRendersWiderThanPlain)
{
    Theme theme ("Default");
    const juce::String text ("Installation options");

    struct Pair
    {
        const char* bold;
        const char* plain;
    };

    // Twins of equal height that differ only in the bold flag.
    const Pair pairs[] = {
        { "THEME_FONT_HEADER_BOLD", "THEME_FONT_HEADER" },
        { "THEME_FONT_DEFAULT", "THEME_FONT_DEFAULT_CAPTION" },
        { "THEME_FONT_BUTTON", "THEME_FONT_DEFAULT_CAPTION" },
    };

    for (const auto& p : pairs)
    {
        const auto bold = theme.fonts[p.bold].font;
        const auto plain = theme.fonts[p.plain].font;
        ASSERT_EQ (bold.getHeight(), plain.getHeight());

        // Checked twice: by layout width, over 5 percent wider, and by rendered ink, plain above
        // 80 pixels and bold more than plainInk / 20 wider; for plainInk 120, bold must exceed
        // 126.
        EXPECT_GT (bold.getStringWidthFloat (text), plain.getStringWidthFloat (text) * 1.05f) << p.bold;

        const auto boldInk = PixelTools::inkWidth (renderText (bold, text), 0);
        const auto plainInk = PixelTools::inkWidth (renderText (plain, text), 0);
        EXPECT_GT (plainInk, 80);
        EXPECT_GT (boldInk, plainInk + plainInk / 20) << p.bold;
    }
}
