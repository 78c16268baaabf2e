#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

/** Small pixel probes for snapshot tests: exact colours where a shape fully covers a pixel, and the
    ink of antialiased text by its most opaque pixels. */
namespace PixelTools
{
inline juce::uint32 argbAt (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getARGB(); }

inline juce::Image snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

inline juce::Image blank (int width, int height) { return juce::Image (juce::Image::ARGB, width, height, true); }

/** True when every pixel of the area equals the colour. */
inline bool allPixelsAre (const juce::Image& image, juce::Rectangle<int> area, juce::uint32 argb)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (argbAt (image, x, y) != argb)
                return false;

    return true;
}

inline int countPixels (const juce::Image& image, juce::Rectangle<int> area, juce::uint32 argb)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (argbAt (image, x, y) == argb)
                ++count;

    return count;
}

inline bool nearRgb (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
           && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
           && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance;
}

/** Ink drawn onto a transparent image keeps its colour and carries its coverage as alpha. Counts the
        clearly covered pixels, and how many of them are not the given colour. */
struct InkCount
{
    int covered = 0;
    int foreign = 0;
};

inline InkCount inkOnTransparent (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    InkCount result;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);

            if (pixel.getAlpha() < 160)
                continue;

            ++result.covered;

            if (! nearRgb (pixel, colour, 2))
                ++result.foreign;
        }

    return result;
}

/** The columns of the area that hold any pixel differing from the background: the horizontal extent of
    drawn ink, empty when there is none. */
inline juce::Range<int> inkColumns (const juce::Image& image, juce::Rectangle<int> area, juce::uint32 backgroundArgb)
{
    int first = -1, last = -1;

    for (int x = area.getX(); x < area.getRight(); ++x)
        for (int y = area.getY(); y < area.getBottom(); ++y)
            if (argbAt (image, x, y) != backgroundArgb)
            {
                if (first < 0)
                    first = x;

                last = x;
                break;
            }

    return first < 0 ? juce::Range<int>() : juce::Range<int> (first, last + 1);
}

inline int inkWidth (const juce::Image& image, juce::uint32 backgroundArgb)
{
    return inkColumns (image, image.getBounds(), backgroundArgb).getLength();
}
} // namespace PixelTools
