/*
 * Checks two things in DesktopScale: turning the desktop scale text into a factor, and picking a
 * global scale from the desktop factor, the scale JUCE already applies, the screen area and the
 * window size. The first test expects a whole number of at least one, or nothing. The second walks
 * a table for a 600 by 480 window.
 */
#include <gtest/gtest.h>

#include "ui/DesktopScale.h"

TEST (DesktopScale, ReadsGdkScaleAsGtkDoes)
{
    struct Case
    {
        const char* text;
        std::optional<int> factor;
    };

    // Only whole positive numbers pass; surrounding spaces are allowed, but fractions, trailing
    // letters, empty text and a number too large to read give nothing.
    const Case cases[]{
        { "2", 2 },
        { "1", 1 },
        { " 3 ", 3 },
        { "0", std::nullopt },
        { "-2", std::nullopt },
        { "1.5", std::nullopt },
        { "2x", std::nullopt },
        { "", std::nullopt },
        { "99999999999", std::nullopt },
    };

    for (const auto& c : cases)
        EXPECT_EQ (DesktopScale::factorFromText (c.text), c.factor) << "'" << c.text << "'";

    EXPECT_EQ (DesktopScale::factorFromText (nullptr), std::nullopt);
}

TEST (DesktopScale, WindowsGrowByWhatJuceDoesNotApplyAndStayOnTheScreen)
{
    const juce::Point<int> window (600, 480);

    struct Case
    {
        const char* name;
        int desktopFactor;
        double screenScale;
        juce::Rectangle<int> screen;
        double expected;
    };

    // For the 3x case, 600x480 at 3x would be 1800x1440, which is over 1600x1200, while 2x gives
    // 1200x960 and fits, so 2.0 is expected. A size exactly equal to the screen still counts as
    // fitting.
    const Case cases[]{
        { "a desktop at 1x", 1, 1.0, { 0, 0, 2560, 1600 }, 1.0 },
        { "a desktop at 2x that JUCE leaves at 1x", 2, 1.0, { 0, 0, 2560, 1600 }, 2.0 },
        { "a desktop at 2x that JUCE already scales", 2, 2.0, { 0, 0, 1280, 800 }, 1.0 },
        { "JUCE scales more than the desktop asks", 1, 2.0, { 0, 0, 1280, 800 }, 1.0 },
        { "a desktop at 3x on a screen that holds only 2x", 3, 1.0, { 0, 0, 1600, 1200 }, 2.0 },
        { "a desktop at 2x on a screen too small for it", 2, 1.0, { 0, 0, 1024, 768 }, 1.0 },
        { "exactly as large as the screen", 2, 1.0, { 0, 0, 1200, 960 }, 2.0 },
        { "no factor", 0, 1.0, { 0, 0, 2560, 1600 }, 1.0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (DesktopScale::globalScaleFor (c.desktopFactor, c.screenScale, c.screen, window), c.expected)
            << c.name;
}
