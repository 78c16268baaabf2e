// JUCE's own reader of the desktop's X11 settings is declared with its X headers. This file is compiled without the
// precompiled JUCE header, so that the switch takes effect.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "ui/DesktopScale.h"

#include <cmath>
#include <cstdlib>

std::optional<int> DesktopScale::factorFromText (const char* text)
{
    if (text == nullptr)
        return std::nullopt;

    const auto value = juce::String (text).trim();

    if (value.isEmpty() || ! value.containsOnly ("0123456789") || value.length() > 3)
        return std::nullopt;

    const auto factor = value.getIntValue();
    return factor >= 1 ? std::optional<int> (factor) : std::nullopt;
}

int DesktopScale::readDesktopFactor()
{
    if (const auto fromEnvironment = factorFromText (std::getenv ("GDK_SCALE")))
        return *fromEnvironment;

#if JUCE_LINUX || JUCE_BSD
    // JUCE read the desktop's settings over its own connection when it started; it only leaves this one unused.
    // Asking it costs no second connection to the display, which start-up would pay for.
    using Setting = juce::XWindowSystemUtilities::XSetting;
    const char* const scalingFactorName = "Gdk/WindowScalingFactor";

    if (auto* system = juce::XWindowSystem::getInstance())
        if (auto* settings = system->getXSettings())
            if (const auto published = settings->getSetting (scalingFactorName);
                published.type == Setting::Type::integer && published.integerValue >= 1)
                return published.integerValue;
#endif

    return 1;
}

double DesktopScale::globalScaleFor (int desktopFactor, double screenScale, juce::Rectangle<int> screenArea,
                                     juce::Point<int> windowSize)
{
    if (desktopFactor <= 1 || screenScale <= 0.0 || windowSize.x <= 0 || windowSize.y <= 0)
        return 1.0;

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

    if (scale != desktop.getGlobalScaleFactor())
        desktop.setGlobalScaleFactor ((float) scale);

    return scale;
}
