#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/** The desktop's scaling factor for high-density screens, and the scale the installer's windows are drawn at.
    GNOME and Xfce publish the factor as the XSETTINGS value Gdk/WindowScalingFactor. JUCE 7 applies it on Linux
    only to the screens RandR reports, so the installer reads it itself and hands the rest to JUCE's global scale:
    text and artwork are then drawn at the screen's resolution rather than enlarged as a bitmap. */
class DesktopScale final
{
public:
    /** GDK_SCALE when it holds a whole number from 1 up (GTK's own override); otherwise the XSETTINGS value
        Gdk/WindowScalingFactor of the display named by DISPLAY, when it is 1 or more; otherwise 1. */
    static int readDesktopFactor();

    /** A GDK_SCALE value as GTK reads it: a whole number from 1 up; nothing for anything else. */
    static std::optional<int> factorFromText (const char* text);

    /** The global scale that brings windows to the desktop's factor, given the scale JUCE applies to the screen
        itself: never below 1, and lowered to a whole factor at which a window of windowSize still fits the screen's
        usable area (screenArea, in JUCE's units at a global scale of 1). */
    static double globalScaleFor (int desktopFactor, double screenScale, juce::Rectangle<int> screenArea,
                                  juce::Point<int> windowSize);

    /** Reads the desktop's factor and sets JUCE's global scale for windows of windowSize; returns the scale set. */
    static double apply (juce::Point<int> windowSize);

    DesktopScale() = delete;
};
