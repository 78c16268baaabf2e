/*
 * Tests LookAndFeelBase drawing against exact pixel colours of the default theme. The fixture
 * builds a Theme named Default and a LookAndFeelBase over it; tests then paint combo boxes on a
 * HeadlessWindow, labels, popup menu items and scrollbar thumbs into ARGB images and probe them
 * with PixelTools. Where a shape fully covers a pixel the colour is compared on all 32 bits;
 * antialiased text is checked with inkOnTransparent, which looks only at clearly covered pixels
 * and counts those not in the expected colour. The constants below carry the default values of the
 * theme keys named beside them.
 */
#include <gtest/gtest.h>

#include "theme/HeadlessWindow.h"
#include "theme/LookAndFeelBase.h"
#include "theme/PixelTools.h"

// The look-and-feel caches theme values process-wide on each operation's first call. Every test here
// draws with the default theme before it changes anything, so the cached values never depend on which
// test happens to run first.

namespace
{
constexpr juce::uint32 controlBackground = 0xff404040; // THEME_CONTROL_BACKGROUND_ENABLED
constexpr juce::uint32 controlBorder = 0xff989898;     // THEME_CONTROL_BORDERCOLOR_ENABLED
constexpr juce::uint32 controlText = 0xfff2f2f2;       // THEME_CONTROL_FONTCOLOR_ENABLED
constexpr juce::uint32 lightEnabled = 0xffa6a6a6;      // THEME_FONTCOLOR_MAIN_LIGHT_ENABLED
constexpr juce::uint32 lightDisabled = 0xff676767;     // THEME_FONTCOLOR_MAIN_LIGHT_DISABLED
constexpr juce::uint32 darkEnabled = 0xff262626;       // THEME_FONTCOLOR_MAIN_DARK_ENABLED
constexpr juce::uint32 darkDisabled = 0xff4d4d4d;      // THEME_FONTCOLOR_MAIN_DARK_DISABLED
constexpr juce::uint32 comboBack = 0xffa6a6a6;         // THEME_COMBOBOX_BACKCOLOR_ENABLED

// Members are built in declaration order, so theme exists before lookAndFeel is constructed from
// it and is destroyed after it; the first test shows lookAndFeel keeps a pointer to theme.
class LookAndFeelBaseTest : public ::testing::Test
{
protected:
    Theme theme{ "Default" };
    LookAndFeelBase lookAndFeel{ theme };
};

/** A combo box of 150 x 24 on a headless desktop window, drawn through the look-and-feel. */
struct ComboFixture
{
    // The window gets the look-and-feel before the box is added so the box draws through it; the
    // box fills the whole window, so window coordinates given to press() are box coordinates.
    explicit ComboFixture (LookAndFeelBase& lf)
        : window ({ 0, 0, 150, 24 })
    {
        window.setLookAndFeel (&lf);
        box.addItem ("First", 1);
        box.setBounds (window.getLocalBounds());
        window.addAndMakeVisible (box);
    }

    // Teardown undoes setup in reverse: a held press is released, the box is detached, and the
    // window's look-and-feel pointer is cleared before the fixture's LookAndFeelBase can be
    // destroyed.
    ~ComboFixture()
    {
        window.release();
        window.removeChildComponent (&box);
        window.setLookAndFeel (nullptr);
    }

    juce::Image paint() { return PixelTools::snapshot (box); }

    // The arrow image is centred in the 24 x 24 square at the right end; its middle is ink.
    static juce::uint32 arrowPixel (const juce::Image& image) { return PixelTools::argbAt (image, 126 + 1 + 11, 12); }
    // (60, 12) lies in the body of the box, well left of the 24-pixel arrow square that starts at
    // x 126 and away from the border, so it shows the plain fill.
    static juce::uint32 backgroundPixel (const juce::Image& image) { return PixelTools::argbAt (image, 60, 12); }

    HeadlessWindow window;
    juce::ComboBox box{ "uiCombo" };
};
} // namespace

// Construction must already have rasterised the three arrow images in their state colours, checked
// at the centre pixel (11, 11), stored the theme pointer and a scale of 1, and filled the JUCE
// colour ids for text editors and scroll bars.
TEST_F (LookAndFeelBaseTest, ConstructionRendersArrowsAndFillsColourTable)
{
    ASSERT_NE (lookAndFeel.arrowImageEnabled, nullptr);
    ASSERT_NE (lookAndFeel.arrowImageDisabled, nullptr);
    ASSERT_NE (lookAndFeel.arrowImageSelected, nullptr);
    EXPECT_EQ (lookAndFeel.theme, &theme);
    EXPECT_EQ (lookAndFeel.scale, 1.0f);

    EXPECT_EQ (PixelTools::argbAt (*lookAndFeel.arrowImageEnabled, 11, 11), lightEnabled);
    EXPECT_EQ (PixelTools::argbAt (*lookAndFeel.arrowImageDisabled, 11, 11), lightDisabled);
    EXPECT_EQ (PixelTools::argbAt (*lookAndFeel.arrowImageSelected, 11, 11), darkEnabled);

    EXPECT_EQ (lookAndFeel.findColour (juce::TextEditor::backgroundColourId).getARGB(), controlBackground);
    EXPECT_EQ (lookAndFeel.findColour (juce::TextEditor::outlineColourId).getARGB(), controlBorder);
    EXPECT_EQ (lookAndFeel.findColour (juce::TextEditor::textColourId).getARGB(), controlText);
    // The thumb colour is the disabled light text colour, the same value the scrollbar tests
    // expect painted.
    EXPECT_EQ (lookAndFeel.findColour (juce::ScrollBar::thumbColourId).getARGB(), lightDisabled);
    // Matches the 6-pixel width of the image paintThumb draws into.
    EXPECT_EQ (lookAndFeel.getDefaultScrollbarWidth(), 6);
}

//==============================================================================
TEST_F (LookAndFeelBaseTest, ComboBoxNormal)
{
    ComboFixture combo (lookAndFeel);
    const auto image = combo.paint();

    EXPECT_EQ (ComboFixture::backgroundPixel (image), controlBackground);
    // (0, 0) and (149, 23) are the outermost corner pixels, so the border reaches the very edge of
    // the box.
    EXPECT_EQ (PixelTools::argbAt (image, 0, 0), controlBorder);
    EXPECT_EQ (PixelTools::argbAt (image, 149, 23), controlBorder);
    EXPECT_EQ (ComboFixture::arrowPixel (image), lightEnabled);
    EXPECT_EQ (combo.box.findColour (juce::ComboBox::textColourId).getARGB(), lightEnabled);
}

TEST_F (LookAndFeelBaseTest, ComboBoxPressed)
{
    ComboFixture combo (lookAndFeel);
    // (140, 12) lies inside the arrow square; press holds the button down there so the next paint
    // sees a pressed box, which swaps the background to the border colour and arrow and text to
    // dark.
    combo.window.press ({ 140, 12 });
    ASSERT_TRUE (combo.box.isMouseButtonDown (true));

    const auto image = combo.paint();

    EXPECT_EQ (ComboFixture::backgroundPixel (image), controlBorder);
    EXPECT_EQ (ComboFixture::arrowPixel (image), darkEnabled);
    EXPECT_EQ (combo.box.findColour (juce::ComboBox::textColourId).getARGB(), darkEnabled);

    // After release the same box must return to its normal colours, so the pressed look follows
    // the current mouse state and is not kept from the press.
    combo.window.release();
    const auto released = combo.paint();
    EXPECT_EQ (ComboFixture::backgroundPixel (released), controlBackground);
    EXPECT_EQ (ComboFixture::arrowPixel (released), lightEnabled);
}

TEST_F (LookAndFeelBaseTest, ComboBoxDisabledAndPressedKeepsEnabledColoursWithGreyArrow)
{
    ComboFixture combo (lookAndFeel);
    // Disabled before the press: the box still reports the button down, yet only the arrow
    // changes, to its disabled image, while background and text keep the enabled, unpressed
    // colours.
    combo.box.setEnabled (false);
    combo.window.press ({ 140, 12 });
    ASSERT_TRUE (combo.box.isMouseButtonDown (true));

    const auto image = combo.paint();

    EXPECT_EQ (ComboFixture::backgroundPixel (image), controlBackground);
    EXPECT_EQ (ComboFixture::arrowPixel (image), lightDisabled);
    EXPECT_EQ (combo.box.findColour (juce::ComboBox::textColourId).getARGB(), lightEnabled);
}

TEST_F (LookAndFeelBaseTest, ComboBoxLabelPlacementAndPressedTextColour)
{
    ComboFixture combo (lookAndFeel);
    juce::Label label;

    // Expected bounds: 150 minus the 24-pixel arrow square gives 126, and a 2-pixel inset on each
    // side gives x 2, y 2, width 122 and height 24 - 4 = 20.
    lookAndFeel.positionComboBoxText (combo.box, label);
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (2, 2, 150 - 24 - 4, 20));
    EXPECT_EQ (label.getFont(), theme.fonts["THEME_FONT_DEFAULT"].font);
    EXPECT_EQ (label.findColour (juce::Label::textColourId).getARGB(), lightEnabled);

    combo.window.press ({ 140, 12 });
    // Calling positionComboBoxText again while pressed recolours the label, so the label follows
    // the press state only when it is repositioned.
    lookAndFeel.positionComboBoxText (combo.box, label);
    EXPECT_EQ (label.findColour (juce::Label::textColourId).getARGB(), darkEnabled);

    // A box narrower than it is tall leaves its label no width.
    combo.window.release();
    // Width 20 - 30 - 4 would be negative and is expected as 0; height is 30 - 4 = 26.
    combo.box.setSize (20, 30);
    lookAndFeel.positionComboBoxText (combo.box, label);
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (2, 2, 0, 26));
}

TEST_F (LookAndFeelBaseTest, ComboBoxKeepsItsColoursAndANewLookAndFeelPaintsTheChangedTheme)
{
    ComboFixture combo (lookAndFeel);
    EXPECT_EQ (ComboFixture::backgroundPixel (combo.paint()), controlBackground);

    // Theme values hold six hex digits without the alpha prefix; "FF0000" reads as opaque red
    // 0xffff0000, which the second look-and-feel below paints.
    theme.values["THEME_CONTROL_BACKGROUND_ENABLED"] = "FF0000";
    EXPECT_EQ (ComboFixture::backgroundPixel (combo.paint()), controlBackground) << "read when it was built";

    // Each look-and-feel paints the theme it was built with; nothing is shared through the process.
    LookAndFeelBase second (theme);
    // Swapping the window's look-and-feel repaints the same box in the second one's colours and
    // back again, so the colours come from the look-and-feel at paint time and are not stored in
    // the box.
    combo.window.setLookAndFeel (&second);
    EXPECT_EQ (ComboFixture::backgroundPixel (combo.paint()), 0xffff0000u);
    combo.window.setLookAndFeel (&lookAndFeel);
    EXPECT_EQ (ComboFixture::backgroundPixel (combo.paint()), controlBackground);
}

TEST_F (LookAndFeelBaseTest, TextWhenNothingSelectedUsesControlTextColour)
{
    ComboFixture combo (lookAndFeel);
    // The larger box and label give the placeholder text room to draw in the 200 x 40 image.
    combo.box.setSize (300, 40);
    combo.box.setTextWhenNothingSelected ("MMMM");
    juce::Label label;
    label.setBounds (0, 0, 200, 40);

    auto image = PixelTools::blank (200, 40);
    {
        juce::Graphics g (image);
        lookAndFeel.drawComboBoxTextWhenNothingSelected (g, combo.box, label);
    }

    // The image starts transparent, so only the drawn text is seen; more than 10 covered pixels
    // with none off-colour shows the placeholder used the control text colour.
    const auto ink = PixelTools::inkOnTransparent (image, image.getBounds(), juce::Colour (controlText));
    EXPECT_GT (ink.covered, 10);
    EXPECT_EQ (ink.foreign, 0);
}

//==============================================================================
namespace
{
// Sets the look-and-feel on the label only for the snapshot and clears it afterwards, so the label
// never points at it past the call; the 40-pixel bold font on a 200 x 60 label yields enough fully
// covered pixels for the counts below.
juce::Image paintLabel (LookAndFeelBase& lf, juce::Label& label)
{
    label.setLookAndFeel (&lf);
    label.setBounds (0, 0, 200, 60);
    label.setFont (juce::Font (40.0f, juce::Font::bold));
    label.setText ("HHMM", juce::dontSendNotification);
    auto image = PixelTools::snapshot (label);
    label.setLookAndFeel (nullptr);
    return image;
}

// ownColour is set as the label's text colour; drawnColour is the colour that must appear.
struct LabelCase
{
    const char* name;
    bool enabled;
    juce::uint32 ownColour;
    juce::uint32 drawnColour;
};
} // namespace

TEST_F (LookAndFeelBaseTest, LabelTextColourByEnabledStateAndOwnColour)
{
    // Enabled labels draw their own colour; a disabled label whose colour is exactly darkEnabled
    // draws darkDisabled, and any other colour falls back to lightDisabled.
    const LabelCase cases[] = {
        { "enabled", true, controlText, controlText },
        { "enabled dark", true, darkEnabled, darkEnabled },
        { "disabled dark", false, darkEnabled, darkDisabled },
        { "disabled other", false, controlText, lightDisabled },
        // Compared on all 32 bits: a half-transparent dark is another colour.
        { "disabled dark with alpha", false, 0x80262626, lightDisabled },
    };

    for (const auto& c : cases)
    {
        juce::Label label;
        label.setColour (juce::Label::textColourId, juce::Colour (c.ownColour));
        label.setEnabled (c.enabled);

        const auto image = paintLabel (lookAndFeel, label);
        const auto ink =
            PixelTools::inkOnTransparent (image, image.getBounds().reduced (1), juce::Colour (c.drawnColour));
        EXPECT_GT (ink.covered, 50) << c.name;
        EXPECT_EQ (ink.foreign, 0) << c.name;

        // No alpha is applied to the text: fully covered pixels are fully opaque.
        EXPECT_GT (PixelTools::countPixels (image, image.getBounds(), c.drawnColour), 20) << c.name;
    }
}

TEST_F (LookAndFeelBaseTest, LabelReadsTheThemeOnEveryPaint)
{
    juce::Label label;
    label.setColour (juce::Label::textColourId, juce::Colour (controlText));
    label.setEnabled (false);

    // The value is changed after the look-and-feel was built and still shows as 0xff123456, so the
    // disabled label colour is looked up in the theme on each paint, unlike the combo box
    // background.
    theme.values["THEME_FONTCOLOR_MAIN_LIGHT_DISABLED"] = "123456";
    const auto image = paintLabel (lookAndFeel, label);
    EXPECT_GT (PixelTools::countPixels (image, image.getBounds(), 0xff123456), 20);
}

TEST_F (LookAndFeelBaseTest, LabelOutlineFadesWhenDisabled)
{
    juce::Label label;
    label.setColour (juce::Label::outlineColourId, juce::Colour (0xffff0000));
    label.setColour (juce::Label::backgroundColourId, juce::Colour (0xff000000));

    // (0, 30) is on the left edge halfway down the 60-pixel label, where the outline covers the
    // pixel fully.
    EXPECT_EQ (PixelTools::argbAt (paintLabel (lookAndFeel, label), 0, 30), 0xffff0000);

    label.setEnabled (false);
    // Disabled, the red outline blends about half into the black background: red near 128, and the
    // pixel stays opaque because the background under it is.
    const auto faded = juce::Colour (PixelTools::argbAt (paintLabel (lookAndFeel, label), 0, 30));
    EXPECT_NEAR (faded.getRed(), 128, 2);
    EXPECT_EQ (faded.getAlpha(), 255);
}

//==============================================================================
namespace
{
// Draws one popup item with the text "HHMM" into a fresh transparent image, so anything not
// painted stays 0; textColour is passed through as the item's own colour, null by default.
juce::Image paintItem (LookAndFeelBase& lf, juce::Rectangle<int> area, bool isSeparator, bool isActive,
                       bool isHighlighted, bool isTicked, const juce::Colour* textColour = nullptr)
{
    auto image = PixelTools::blank (area.getWidth(), area.getHeight());
    juce::Graphics g (image);
    lf.drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, false, "HHMM", {}, nullptr,
                          textColour);
    return image;
}

// With a 200 x 24 item at scale 1 the text starts right of a 14-pixel icon column at x 6.
const juce::Rectangle<int> itemArea{ 0, 0, 200, 24 };
// Starts at x 20, where the 14-pixel icon column from x 6 ends, and leaves one pixel free at top
// and bottom.
const juce::Rectangle<int> textArea{ 20, 1, 170, 22 };
// tickX is the icon column's centre, 6 + 14 / 2 = 13; tickY is half the 24-pixel height.
constexpr int tickX = 13;
constexpr int tickY = 12;
} // namespace

TEST_F (LookAndFeelBaseTest, PopupItemHighlighted)
{
    const auto image = paintItem (lookAndFeel, itemArea, false, true, true, false);

    EXPECT_EQ (PixelTools::argbAt (image, 0, 0), 0u) << "the one-pixel rim stays unpainted";
    // (1, 1) and (198, 22) are the inner corners of the highlight, which fills the item less its
    // one-pixel rim in the combo box back colour; text on it must be dark.
    EXPECT_EQ (PixelTools::argbAt (image, 1, 1), comboBack);
    EXPECT_EQ (PixelTools::argbAt (image, 198, 22), comboBack);
    EXPECT_EQ (PixelTools::argbAt (image, tickX, tickY), comboBack);
    EXPECT_GT (PixelTools::countPixels (image, textArea, darkEnabled), 5);
}

TEST_F (LookAndFeelBaseTest, PopupItemInactiveIgnoresHighlightAndOwnTextColour)
{
    const juce::Colour red (0xffff0000);

    // An inactive item ignores both the highlight and the passed red: no background and text in
    // the disabled light colour; the active item after the loop also ignores red and uses the
    // enabled light colour.
    for (const auto highlighted : { false, true })
    {
        const auto image = paintItem (lookAndFeel, itemArea, false, false, highlighted, false, &red);

        EXPECT_EQ (PixelTools::argbAt (image, 1, 1), 0u) << "no background, highlighted " << highlighted;
        const auto ink = PixelTools::inkOnTransparent (image, textArea, juce::Colour (lightDisabled));
        EXPECT_GT (ink.covered, 5);
        EXPECT_EQ (ink.foreign, 0);
    }

    const auto active = paintItem (lookAndFeel, itemArea, false, true, false, false, &red);
    const auto ink = PixelTools::inkOnTransparent (active, textArea, juce::Colour (lightEnabled));
    EXPECT_GT (ink.covered, 5);
    EXPECT_EQ (ink.foreign, 0);
}

TEST_F (LookAndFeelBaseTest, PopupItemTickedShowsADot)
{
    const auto plain = paintItem (lookAndFeel, itemArea, false, true, false, false);
    EXPECT_EQ (PixelTools::argbAt (plain, tickX, tickY), 0u);

    // A tick draws a dot in the text colour at the icon column's centre: light on a plain item,
    // dark on a highlighted one.
    const auto ticked = paintItem (lookAndFeel, itemArea, false, true, false, true);
    EXPECT_EQ (PixelTools::argbAt (ticked, tickX, tickY), lightEnabled);
    // Four pixels across, centred on the icon column.
    EXPECT_EQ (PixelTools::argbAt (ticked, tickX - 3, tickY), 0u);
    EXPECT_EQ (PixelTools::argbAt (ticked, tickX + 3, tickY), 0u);
    EXPECT_EQ (PixelTools::argbAt (ticked, tickX, tickY - 3), 0u);

    const auto tickedHighlighted = paintItem (lookAndFeel, itemArea, false, true, true, true);
    EXPECT_EQ (PixelTools::argbAt (tickedHighlighted, tickX, tickY), darkEnabled);
}

TEST_F (LookAndFeelBaseTest, PopupSeparatorIsOneLine)
{
    struct Case
    {
        int height;
        int lineY;
    };

    // roundToInt (h / 2 - 0.5) pixels are removed from the top first; halves round to even.
    const Case cases[] = { { 1, 0 }, { 2, 0 }, { 3, 1 }, { 4, 2 }, { 9, 4 }, { 10, 4 }, { 12, 6 } };

    for (const auto& c : cases)
    {
        // Active, highlighted and ticked are all set to show a separator ignores them.
        const auto image = paintItem (lookAndFeel, { 0, 0, 100, c.height }, true, true, true, true);

        // The line spans x 5 to 94, five pixels in from each end; the two counts prove nothing
        // else is drawn, 90 line pixels and every other pixel transparent.
        EXPECT_TRUE (PixelTools::allPixelsAre (image, { 5, c.lineY, 90, 1 }, lightDisabled)) << c.height;
        EXPECT_EQ (PixelTools::countPixels (image, image.getBounds(), lightDisabled), 90) << c.height;
        EXPECT_EQ (PixelTools::countPixels (image, image.getBounds(), 0), 100 * c.height - 90) << c.height;
    }
}

TEST_F (LookAndFeelBaseTest, PopupBackgroundFillsWithControlBackground)
{
    auto image = PixelTools::blank (50, 30);
    {
        juce::Graphics g (image);
        // Every pixel, edges included, must be the control background.
        lookAndFeel.drawPopupMenuBackground (g, 50, 30);
    }
    EXPECT_TRUE (PixelTools::allPixelsAre (image, image.getBounds(), controlBackground));
}

//==============================================================================
namespace
{
// Calls drawScrollbar directly for a vertical 6 x 100 bar whose thumb starts at 10 and is
// thumbSize long; the ScrollBar is only a parameter and holds the look-and-feel just for the call.
juce::Image paintThumb (LookAndFeelBase& lf, int thumbSize, bool isMouseOver)
{
    juce::ScrollBar bar (true);
    bar.setLookAndFeel (&lf);
    auto image = PixelTools::blank (6, 100);
    {
        juce::Graphics g (image);
        lf.drawScrollbar (g, bar, 0, 0, 6, 100, true, 10, thumbSize, isMouseOver, false);
    }
    bar.setLookAndFeel (nullptr);
    return image;
}
} // namespace

TEST_F (LookAndFeelBaseTest, ScrollbarThumbInThumbColour)
{
    // A thumb of 40 from 10 covers y 10 to 49; inset by one pixel it spans x 1 to 4, so (3, 30) is
    // inside while (0, 30), (5, 30), (3, 9) and (3, 80) are not.
    const auto image = paintThumb (lookAndFeel, 40, false);

    // The thumb rectangle is inset by one pixel on every side; no track is drawn.
    EXPECT_EQ (PixelTools::argbAt (image, 3, 30), lightDisabled);
    EXPECT_EQ (PixelTools::argbAt (image, 0, 30), 0u);
    EXPECT_EQ (PixelTools::argbAt (image, 5, 30), 0u);
    EXPECT_EQ (PixelTools::argbAt (image, 3, 9), 0u);
    EXPECT_EQ (PixelTools::argbAt (image, 3, 80), 0u);

    // brighter (0.25): 255 - 0.8 * (255 - 0x67) = 133.
    EXPECT_EQ (PixelTools::argbAt (paintThumb (lookAndFeel, 40, true), 3, 30), 0xff858585);
}

TEST_F (LookAndFeelBaseTest, ScrollbarThumbOfTwoPixelsOrLessDrawsNothing)
{
    for (const auto size : { 0, 1, 2 })
    {
        const auto image = paintThumb (lookAndFeel, size, false);
        EXPECT_TRUE (PixelTools::allPixelsAre (image, image.getBounds(), 0)) << size;
    }

    // A thumb of 3 is the smallest that draws any pixel.
    const auto three = paintThumb (lookAndFeel, 3, false);
    EXPECT_FALSE (PixelTools::allPixelsAre (three, three.getBounds(), 0));
}

TEST_F (LookAndFeelBaseTest, LabelsDrawThemeFontsBoldOrPlainAsAsked)
{
    // Measures how wide the white text's ink runs on the transparent snapshot; 0 is the background
    // value.
    auto inkOf = [this] (const juce::String& fontKey)
    {
        juce::Label label;
        label.setLookAndFeel (&lookAndFeel);
        label.setBounds (0, 0, 300, 30);
        label.setFont (theme.fonts[fontKey].font);
        label.setColour (juce::Label::textColourId, juce::Colours::white);
        label.setText ("Installation options", juce::dontSendNotification);
        const auto width = PixelTools::inkWidth (PixelTools::snapshot (label), 0);
        label.setLookAndFeel (nullptr);
        return width;
    };

    const auto bold = inkOf ("THEME_FONT_DEFAULT");
    const auto plain = inkOf ("THEME_FONT_DEFAULT_CAPTION");
    EXPECT_GT (plain, 80);
    // Bold must be more than 5 percent wider: for a plain width of 100 pixels, bold above 105.
    EXPECT_GT (bold, plain + plain / 20);
}
