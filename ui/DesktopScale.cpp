/*
 * Works out the global scale JUCE should draw windows at from the desktop's whole-number scaling
 * factor. readDesktopFactor prefers GDK_SCALE and falls back to DesktopSettings. globalScaleFor
 * turns that factor into a scale relative to what JUCE already applies to the screen, limited so a
 * window still fits, and apply sets the result on the Desktop.
 */
#include "ui/DesktopScale.h"

#include "platform/gui/DesktopSettings.h"

#include <cmath>
#include <cstdlib>

std::optional<int> DesktopScale::factorFromText (const char* text)
{
    if (text == nullptr)
        return std::nullopt;

    const auto value = juce::String (text).trim();

    // Only plain digits, three at most, are accepted after trimming: '2' gives 2, while '1.5',
    // '-2' and '0' give nothing.
    if (value.isEmpty() || ! value.containsOnly ("0123456789") || value.length() > 3)
        return std::nullopt;

    const auto factor = value.getIntValue();
    return factor >= 1 ? std::optional<int> (factor) : std::nullopt;
}

int DesktopScale::readDesktopFactor()
{
    if (const auto fromEnvironment = factorFromText (std::getenv ("GDK_SCALE")))
        return *fromEnvironment;

    return DesktopSettings::scalingFactor().value_or (1);
}

double DesktopScale::globalScaleFor (int desktopFactor, double screenScale, juce::Rectangle<int> screenArea,
                                     juce::Point<int> windowSize)
{
    if (desktopFactor <= 1 || screenScale <= 0.0 || windowSize.x <= 0 || windowSize.y <= 0)
        return 1.0;

    // Factor 2 on a screen JUCE already scales by 2 wants 1.0; at screen scale 1, an 800 x 600
    // window in a 1920 x 1080 area fits 1.8 times, so a wanted 2 is floored to 1.
    const auto wanted = (double) desktopFactor / screenScale;

    if (wanted <= 1.0)
        return 1.0;

    const auto fits =
        juce::jmin ((double) screenArea.getWidth() / windowSize.x, (double) screenArea.getHeight() / windowSize.y);

    if (wanted <= fits)
        return wanted;

    // A window larger than the screen cannot be used; a whole factor keeps lines on whole pixels.
    return juce::jmax (1.0, std::floor (fits));
}

double DesktopScale::apply (juce::Point<int> windowSize)
{
    auto& desktop = juce::Desktop::getInstance();
    const auto factor = readDesktopFactor();
    const auto* screen = desktop.getDisplays().getPrimaryDisplay();
    const auto scale = screen == nullptr ? 1.0 : globalScaleFor (factor, screen->scale, screen->userArea, windowSize);

    // The scale is set only when it changes, leaving JUCE's state untouched when it is already
    // right.
    if (scale != desktop.getGlobalScaleFactor())
        desktop.setGlobalScaleFactor ((float) scale);

    return scale;
}
