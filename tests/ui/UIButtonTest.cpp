/*
 * Paints UIButton into images and checks pixels to see which theme colour each state uses for
 * border, background and caption. It also checks how border width, corner radius, caption font and
 * an overlong caption change the image. The fixture sets all three colour sets from theme keys
 * whose colours differ, so one sampled pixel tells both the state and the part. expectState
 * samples two outer border corners and the two background pixels just inside them, then counts
 * pixels in the caption colour. Tests change public fields such as borderWidth, cornerRadius,
 * caption and fontKey directly, then paint again.
 */
#include <gtest/gtest.h>

#include "theme/PixelTools.h"
#include "ui/UIButton.h"

namespace
{
// One distinct theme colour per slot, so a pixel tells which state and which part painted it.
constexpr juce::uint32 backNormal = 0xff303030;   // THEME_BACKCOLOR_MAIN
constexpr juce::uint32 backDisabled = 0xff262626; // THEME_BACKCOLOR_ALTERNATIVE
constexpr juce::uint32 backPressed = 0xff8f8f8f;  // THEME_DIVIDERCOLOR
constexpr juce::uint32 backOver = 0xff4b4b4b;     // THEME_BACKCOLOR_BUTTON_OVER

constexpr juce::uint32 borderNormal = 0xff52ff67;   // THEME_FONTCOLOR_WRITEACCESS
constexpr juce::uint32 borderDisabled = 0xffff5252; // THEME_FONTCOLOR_NOWRITEACCESS
constexpr juce::uint32 borderPressed = 0xffe28515;  // THEME_FONTCOLOR_TABTITLE
constexpr juce::uint32 borderOver = 0xff1e81e3;     // THEME_FONTCOLOR_LINK

constexpr juce::uint32 textNormal = 0xfff2f2f2;   // THEME_CONTROL_FONTCOLOR_ENABLED
constexpr juce::uint32 textDisabled = 0xff676767; // THEME_FONTCOLOR_MAIN_LIGHT_DISABLED
constexpr juce::uint32 textPressed = 0xff4d4d4d;  // THEME_FONTCOLOR_MAIN_DARK_DISABLED
constexpr juce::uint32 textOver = 0xffa6a6a6;     // THEME_FONTCOLOR_MAIN_LIGHT_ENABLED

// Builds one 200 by 60 button with all twelve colour slots set. Each setter takes its keys in the
// order normal, disabled, pressed, over, which is how the constants above are paired.
class UIButtonTest : public ::testing::Test
{
protected:
    UIButtonTest()
    {
        // A large bold caption font, so that glyph stems cover whole pixels.
        theme.fonts["TEST_FONT_BIG"] = { theme.getDefaultFont (40.0f, true), 40.0f };

        button.setBackColors ("THEME_BACKCOLOR_MAIN", "THEME_BACKCOLOR_ALTERNATIVE", "THEME_DIVIDERCOLOR",
                              "THEME_BACKCOLOR_BUTTON_OVER");
        button.setBorderColors ("THEME_FONTCOLOR_WRITEACCESS", "THEME_FONTCOLOR_NOWRITEACCESS",
                                "THEME_FONTCOLOR_TABTITLE", "THEME_FONTCOLOR_LINK");
        button.setTextColors ("THEME_CONTROL_FONTCOLOR_ENABLED", "THEME_FONTCOLOR_MAIN_LIGHT_DISABLED",
                              "THEME_FONTCOLOR_MAIN_DARK_DISABLED", "THEME_FONTCOLOR_MAIN_LIGHT_ENABLED");
        button.setBounds (0, 0, 200, 60);
    }

    // Each call renders the button afresh, so state or field changes made between calls appear in
    // the new image.
    juce::Image paint() { return PixelTools::snapshot (button); }

    // theme is declared before button because the button's initializer uses it and stores its
    // address, and members are built in declaration order.
    Theme theme{ "Default" };
    UIButton button{ "uiNext", theme, "TEST_FONT_BIG" };
};

struct Expected
{
    juce::uint32 border, back, text;
};

// Pixels (0,0) and (199,59) lie on the outer border ring. Pixels (1,1) and (198,58) are the first
// background pixels inside a one-pixel border. Finding more than 20 pixels of the exact text
// colour inside shows the caption was drawn in that state's colour.
void expectState (const juce::Image& image, const Expected& e, const char* what)
{
    EXPECT_EQ (PixelTools::argbAt (image, 0, 0), e.border) << what;
    EXPECT_EQ (PixelTools::argbAt (image, 199, 59), e.border) << what;
    EXPECT_EQ (PixelTools::argbAt (image, 1, 1), e.back) << what;
    EXPECT_EQ (PixelTools::argbAt (image, 198, 58), e.back) << what;
    EXPECT_GT (PixelTools::countPixels (image, { 1, 1, 198, 58 }, e.text), 20) << what;
}
} // namespace

// Built with only a name, theme and font key, a button has an empty caption and a one-pixel square
// border. It does not toggle, and every colour slot is transparent black until a setter runs.
TEST_F (UIButtonTest, ConstructionDefaults)
{
    Theme fresh ("Default");
    UIButton plain ("uiBack", fresh, "THEME_FONT_BUTTON");

    EXPECT_EQ (plain.getName(), "uiBack");
    EXPECT_EQ (plain.theme, &fresh);
    EXPECT_EQ (plain.fontKey, "THEME_FONT_BUTTON");
    EXPECT_TRUE (plain.caption.isEmpty());
    EXPECT_EQ (plain.borderWidth, 1.0f);
    EXPECT_EQ (plain.cornerRadius, 0.0f);
    EXPECT_FALSE (plain.getClickingTogglesState());

    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (plain.backColors[i], juce::Colour (0x00000000));
        EXPECT_EQ (plain.borderColors[i], juce::Colour (0x00000000));
        EXPECT_EQ (plain.textColors[i], juce::Colour (0x00000000));
    }
}

TEST_F (UIButtonTest, SettersStoreResolvedColoursNotKeys)
{
    EXPECT_EQ (button.backColors[0].getARGB(), backNormal);
    EXPECT_EQ (button.backColors[3].getARGB(), backOver);

    // Changing the theme after the setter ran leaves the stored colour alone, so setters resolve
    // each key once, at call time.
    theme.values["THEME_BACKCOLOR_MAIN"] = "FF0000";
    EXPECT_EQ (button.backColors[0].getARGB(), backNormal);

    // Keys resolve through references, and an unknown key gives transparent black.
    button.setBackColors ("THEME_COMBOBOX_FONTCOLOR_ENABLED", "THEME_NOT_THERE", "THEME_BACKCOLOR_MAIN",
                          "THEME_BACKCOLOR_MAIN");
    // THEME_COMBOBOX_FONTCOLOR_ENABLED resolves to the same ARGB as backDisabled. Slot 2 reads the
    // FF0000 written above, now with full alpha.
    EXPECT_EQ (button.backColors[0].getARGB(), 0xff262626u);
    EXPECT_EQ (button.backColors[1].getARGB(), 0x00000000u);
    EXPECT_EQ (button.backColors[2].getARGB(), 0xffff0000u);
}

TEST_F (UIButtonTest, FourStates)
{
    // The stems of H and M give solid runs of pixels, enough for expectState's count of more than
    // 20.
    button.caption = "HHMM";

    expectState (paint(), { borderNormal, backNormal, textNormal }, "normal");

    // setState changes only which state is painted, so each snapshot shows that one state's three
    // colours.
    button.setState (juce::Button::buttonOver);
    expectState (paint(), { borderOver, backOver, textOver }, "mouse over");

    button.setState (juce::Button::buttonDown);
    expectState (paint(), { borderPressed, backPressed, textPressed }, "pressed");

    // Disabled wins over a held-down state.
    button.setEnabled (false);
    button.setState (juce::Button::buttonDown);
    expectState (paint(), { borderDisabled, backDisabled, textDisabled }, "disabled");

    button.setEnabled (true);
    button.setState (juce::Button::buttonNormal);
    expectState (paint(), { borderNormal, backNormal, textNormal }, "normal again");
}

// isEnabled follows the parent, so a disabled parent makes the button paint in its disabled
// colours although its own flag never changed.
TEST_F (UIButtonTest, EnabledButtonInsideDisabledParentPaintsDisabled)
{
    button.caption = "HHMM";
    juce::Component parent;
    parent.setBounds (0, 0, 300, 100);
    parent.addAndMakeVisible (button);

    parent.setEnabled (false);
    EXPECT_FALSE (button.isEnabled());
    expectState (paint(), { borderDisabled, backDisabled, textDisabled }, "parent disabled");

    parent.setEnabled (true);
    expectState (paint(), { borderNormal, backNormal, textNormal }, "parent enabled");
    parent.removeChildComponent (&button);
}

TEST_F (UIButtonTest, ToggleButtonPressedFollowsToggleState)
{
    // With toggling on, the toggle state decides whether the button looks pressed. The text
    // expectation is backPressed because no caption is set, so only background fills the inside.
    button.setClickingTogglesState (true);
    button.setToggleState (true, juce::dontSendNotification);
    expectState (paint(), { borderPressed, backPressed, backPressed }, "toggled on");

    // Held down but toggled off: the mouse is over it.
    button.setToggleState (false, juce::dontSendNotification);
    button.setState (juce::Button::buttonDown);
    EXPECT_EQ (PixelTools::argbAt (paint(), 1, 1), backOver);
}

TEST_F (UIButtonTest, OnePixelBorderAtWidthOne)
{
    const auto image = paint();

    // Every edge pixel is border, everything inside is background.
    EXPECT_EQ (PixelTools::countPixels (image, image.getBounds(), borderNormal), 2 * 200 + 2 * 58);
    EXPECT_TRUE (PixelTools::allPixelsAre (image, { 1, 1, 198, 58 }, backNormal));
}

TEST_F (UIButtonTest, WiderBorderBand)
{
    // A width of 3 fills rows 0–2 and 57–59 with border. That leaves the 194 by 54 rectangle
    // starting at (3,3) for background.
    button.borderWidth = 3.0f;
    const auto image = paint();

    EXPECT_TRUE (PixelTools::allPixelsAre (image, { 0, 0, 200, 3 }, borderNormal));
    EXPECT_TRUE (PixelTools::allPixelsAre (image, { 0, 57, 200, 3 }, borderNormal));
    EXPECT_TRUE (PixelTools::allPixelsAre (image, { 3, 3, 194, 54 }, backNormal));
}

TEST_F (UIButtonTest, NoBorderBandAtWidthZeroLeavesARim)
{
    button.borderWidth = 0.0f;
    const auto image = paint();

    EXPECT_EQ (PixelTools::countPixels (image, image.getBounds(), borderNormal), 0);
    // Without a border band, the one-pixel ring outside the background stays fully transparent, at
    // ARGB 0. It covers the same 516 pixels as the border did at width one.
    EXPECT_EQ (PixelTools::countPixels (image, image.getBounds(), 0), 2 * 200 + 2 * 58);
    EXPECT_TRUE (PixelTools::allPixelsAre (image, { 1, 1, 198, 58 }, backNormal));
}

TEST_F (UIButtonTest, RoundedCorners)
{
    button.cornerRadius = 4.0f;
    const auto image = paint();

    // Outside the outer radius of 4 stays clear; the straight edges are border, the middle background.
    EXPECT_EQ (PixelTools::argbAt (image, 0, 0), 0u);
    EXPECT_EQ (PixelTools::argbAt (image, 199, 59), 0u);
    EXPECT_EQ (PixelTools::argbAt (image, 0, 30), borderNormal);
    EXPECT_EQ (PixelTools::argbAt (image, 100, 0), borderNormal);
    EXPECT_EQ (PixelTools::argbAt (image, 100, 30), backNormal);

    // The inner corner (radius 3) leaves border showing where a square inset would be background.
    EXPECT_NE (PixelTools::argbAt (image, 1, 1), backNormal);
    EXPECT_EQ (PixelTools::argbAt (image, 1, 30), backNormal);

    // With the radius equal to the border width the background is square again.
    button.cornerRadius = 1.0f;
    // Here the inner radius is 1 minus the border width of 1, which is 0, so pixel (1,1) is plain
    // background.
    EXPECT_EQ (PixelTools::argbAt (paint(), 1, 1), backNormal);
}

TEST_F (UIButtonTest, EmptyCaptionDrawsNoText)
{
    // An empty caption leaves every inside pixel as background. After that, HHMM must put more
    // than 20 text pixels inside, with more than 10 on each side of x = 100.
    button.caption = {};
    EXPECT_TRUE (PixelTools::allPixelsAre (paint(), { 1, 1, 198, 58 }, backNormal));

    button.caption = "HHMM";
    const auto image = paint();
    EXPECT_GT (PixelTools::countPixels (image, { 1, 1, 198, 58 }, textNormal), 20);

    // Centred: ink on both sides of the middle.
    EXPECT_GT (PixelTools::countPixels (image, { 1, 1, 99, 58 }, textNormal), 10);
    EXPECT_GT (PixelTools::countPixels (image, { 100, 1, 99, 58 }, textNormal), 10);
}

TEST_F (UIButtonTest, LongCaptionEndsInAnEllipsis)
{
    // At 160 pixels wide, twenty W's in the 40-pixel bold font are cut short, and the caption ends
    // in three dots.
    button.setSize (160, 60);
    button.caption = "WWWWWWWWWWWWWWWWWWWW";
    const auto image = paint();
    const juce::Rectangle<int> inside{ 1, 1, 158, 58 };

    // The test takes the end of the ink range as the caption's right edge.
    const auto ink = PixelTools::inkColumns (image, inside, backNormal);
    ASSERT_FALSE (ink.isEmpty());

    // The caption's last glyphs are dots on the baseline: above them, where a W would reach, there is no ink.
    const auto dotsWidth = (int) theme.fonts["TEST_FONT_BIG"].font.getStringWidthFloat ("...");
    // The box starts 3 pixels right of where the dots begin and spans rows 10 to 29, where a W's
    // upper strokes would be. Moved down to y = 35, the same box must hold the dots' ink.
    const juce::Rectangle<int> aboveDots{ ink.getEnd() - dotsWidth + 3, 10, dotsWidth - 3, 20 };
    EXPECT_TRUE (PixelTools::allPixelsAre (image, aboveDots, backNormal));
    EXPECT_FALSE (PixelTools::allPixelsAre (image, aboveDots.withY (35), backNormal)) << "the dots themselves";
}

TEST_F (UIButtonTest, ThemeFontIsUsedForTheCaption)
{
    const juce::Rectangle<int> inside{ 1, 1, 198, 58 };
    button.fontKey = "THEME_FONT_BUTTON";
    button.caption = "Install";
    const auto boldWidth = PixelTools::inkColumns (paint(), inside, backNormal).getLength();

    button.fontKey = "THEME_FONT_DEFAULT_CAPTION";
    const auto plainWidth = PixelTools::inkColumns (paint(), inside, backNormal).getLength();

    // Both are 14 pixels high; the button font is bold.
    EXPECT_GT (plainWidth, 30);
    // The bold caption must be wider by more than a twentieth. For example, a plain width of 60
    // gives 60 + 3, so the bold width must exceed 63.
    EXPECT_GT (boldWidth, plainWidth + plainWidth / 20);
}
