#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Turns embedded SVG text into small raster images, so that no SVG is parsed while painting. */
class ImageHelper final
{
public:
    /** A 22 x 22 ARGB image with the drawing stretched over all of it; `area` is ignored. Text that is not
        an SVG document gives a fully transparent image. Never null. With a pixelScale above 1 the image holds that
        many pixels for each of the 22 (rounded up): the same drawing at a high-density screen's resolution. */
    static std::unique_ptr<juce::Image> getImageFromSvgData (const char* svgData, juce::Rectangle<float> area,
                                                             float pixelScale = 1.0f);

    /** The side of the images, in JUCE's units. */
    static constexpr int imageSize = 22;

    ImageHelper() = delete;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageHelper)
};
