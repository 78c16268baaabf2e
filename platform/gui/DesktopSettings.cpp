// JUCE's own reader of the desktop's X11 settings is declared with its X headers. This file is compiled without the
// precompiled JUCE header, so that the switch takes effect.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "platform/gui/DesktopSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

std::optional<int> DesktopSettings::scalingFactor()
{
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

    return std::nullopt;
}
