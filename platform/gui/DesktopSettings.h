#pragma once

#include <optional>

/** What the desktop publishes for its windows that JUCE reads but does not apply itself. Window code: it asks JUCE's
    GUI modules, so it is built into the window's library, never the engine's. */
class DesktopSettings final
{
public:
    /** The scaling factor the desktop publishes for windows: on Linux the XSETTINGS value Gdk/WindowScalingFactor
        (GNOME, Xfce), at least 1. None where nothing is published, and on Windows and macOS, where JUCE applies the
        system's factor itself. */
    static std::optional<int> scalingFactor();

    DesktopSettings() = delete;
};
