/*
 * Rasterises SVG text into a cleared, square image whose side is imageSize scaled by pixelScale,
 * with the drawing's bounds stretched over the whole image. Null input, unparsable text or a
 * drawing without usable bounds each return the blank image.
 */
#include "theme/ImageHelper.h"

#include <cmath>

namespace
{
std::unique_ptr<juce::Drawable> parseSvg (const char* svgData)
{
    if (svgData == nullptr)
        return {};

    const auto xml = juce::parseXML (juce::String::fromUTF8 (svgData));

    if (xml == nullptr)
        return {};

    return juce::Drawable::createFromSVG (*xml);
}
} // namespace

std::unique_ptr<juce::Image> ImageHelper::getImageFromSvgData (const char* svgData, juce::Rectangle<float> area,
                                                               float pixelScale)
{
    juce::ignoreUnused (area);

    // Rounded up and never below imageSize: a scale of 1.5 gives 33 pixels, and a scale of 0.5
    // still gives 22.
    const auto side = juce::jmax (imageSize, (int) std::ceil ((float) imageSize * pixelScale));
    auto image = std::make_unique<juce::Image> (juce::Image::ARGB, side, side, true);
    auto drawable = parseSvg (svgData);

    if (drawable == nullptr)
        return image;

    const auto bounds = drawable->getDrawableBounds();

    // An empty or non-finite extent has no transform onto the image; leave it transparent.
    if (bounds.isEmpty() || ! bounds.isFinite())
        return image;

    // stretchToFit maps the bounds onto the square without keeping the aspect ratio.
    drawable->setTransform (juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                                .getTransformToFit (bounds, { 0.0f, 0.0f, (float) side, (float) side }));

    juce::Graphics g (*image);
    drawable->draw (g, 1.0f);
    return image;
}
