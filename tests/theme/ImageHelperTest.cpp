/*
 * Checks ImageHelper::getImageFromSvgData, which turns SVG text into an image; every call tested
 * here returns a non-null 22 x 22 image, whatever area is passed. The embedded arrow drawings must
 * keep their fill colour in opaque pixels. A non-square drawing's bounds are stretched to fill the
 * whole image without keeping the aspect, and text that yields no drawing gives a fully
 * transparent image rather than null. Two local helpers compare regions: coveredWith accepts the
 * slightly translucent pixels at antialiased edges, while sameImages demands exact equality.
 */
#include <gtest/gtest.h>

#include "theme/ImageHelper.h"
#include "theme/PixelTools.h"

#include "BinaryData.h"

namespace
{
// Only fills the area parameter; AreaArgumentChangesNothing expects other areas, an empty one
// included, to give the identical image.
const juce::Rectangle<float> anyArea{ 0.0f, 0.0f, 22.0f, 22.0f };

/** Every pixel of the area has the colour and is opaque but for float rounding at the far edges. */
bool coveredWith (const juce::Image& image, juce::Rectangle<int> area, juce::uint32 rgb)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);

            // Masking with 0xffffff drops the alpha byte so only RGB is compared; alpha from 0xf0
            // (240) up counts as covered, which lets rounded edge pixels pass, while any differing
            // RGB fails at once.
            if ((pixel.getARGB() & 0xffffff) != rgb || pixel.getAlpha() < 0xf0)
                return false;
        }

    return true;
}

bool sameImages (const juce::Image& a, const juce::Image& b)
{
    // Unequal bounds decide the result without reading pixels and keep the loop below from reading
    // outside b.
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

// One embedded arrow: a label for failure messages, its SVG text, and the RGB without alpha that
// its opaque pixels must have.
struct ArrowCase
{
    const char* name;
    const char* svg;
    juce::uint32 rgb;
};
} // namespace

TEST (ImageHelper, EmbeddedArrowsCarryTheirFillColour)
{
    const ArrowCase cases[] = {
        { "light", BinaryData::arrowLight_svg, 0xa6a6a6 },
        { "grey", BinaryData::arrowGrey_svg, 0x676767 },
        { "dark", BinaryData::arrowDark_svg, 0x262626 },
    };

    for (const auto& c : cases)
    {
        const auto image = ImageHelper::getImageFromSvgData (c.svg, anyArea);
        ASSERT_NE (image, nullptr) << c.name;
        ASSERT_EQ (image->getWidth(), 22) << c.name;
        ASSERT_EQ (image->getHeight(), 22) << c.name;
        EXPECT_EQ (image->getFormat(), juce::Image::ARGB) << c.name;

        int opaque = 0;

        for (int y = 0; y < 22; ++y)
            for (int x = 0; x < 22; ++x)
            {
                const auto pixel = image->getPixelAt (x, y);

                // Only fully opaque pixels are checked for colour, since edge pixels blend;
                // counting them as well stops an empty image from passing.
                if (pixel.getAlpha() == 255)
                {
                    ++opaque;
                    EXPECT_EQ (pixel.getARGB() & 0xffffff, c.rgb) << c.name << " at " << x << "," << y;
                }
            }

        // The downward arrow sits in the middle; the corners stay clear.
        EXPECT_GT (opaque, 20) << c.name;
        EXPECT_EQ (PixelTools::argbAt (*image, 11, 11), 0xff000000 | c.rgb) << c.name;
        EXPECT_EQ (image->getPixelAt (0, 0).getAlpha(), 0) << c.name;
        EXPECT_EQ (image->getPixelAt (21, 21).getAlpha(), 0) << c.name;
        // (11, 3) lies on the centre column above the arrow, so the arrow must not reach the top.
        EXPECT_EQ (image->getPixelAt (11, 3).getAlpha(), 0) << c.name;
    }
}

TEST (ImageHelper, NonSquareDrawingIsStretchedOverTheWholeImage)
{
    // The drawing's own bounds (a 20 x 5 bar inside a larger canvas) are what gets stretched.
    const char* wide = R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40">
        <rect x="10" y="5" width="20" height="5" fill="#ff0000"/></svg>)";

    // A 20 x 5 bar stretched to 22 x 22 must cover every pixel; had the aspect been kept, rows
    // above and below would stay empty.
    const auto image = ImageHelper::getImageFromSvgData (wide, anyArea);
    ASSERT_NE (image, nullptr);
    ASSERT_EQ (image->getBounds(), juce::Rectangle<int> (0, 0, 22, 22));
    EXPECT_TRUE (coveredWith (*image, image->getBounds(), 0xff0000));

    // A left half in one colour keeps to the left half after stretching: the aspect is not kept.
    const char* halves = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="10">
        <rect x="0" y="0" width="50" height="10" fill="#00ff00"/>
        <rect x="50" y="0" width="50" height="10" fill="#0000ff"/></svg>)";

    const auto split = ImageHelper::getImageFromSvgData (halves, anyArea);
    ASSERT_NE (split, nullptr);
    // The 100-unit width maps to 22 columns, 50 units to 11 each: columns 0 to 10 green, 11 to 21
    // blue, in every row.
    EXPECT_TRUE (coveredWith (*split, { 0, 0, 11, 22 }, 0x00ff00));
    EXPECT_TRUE (coveredWith (*split, { 11, 0, 11, 22 }, 0x0000ff));
}

TEST (ImageHelper, AreaArgumentChangesNothing)
{
    const auto reference = ImageHelper::getImageFromSvgData (BinaryData::arrowLight_svg, anyArea);
    ASSERT_NE (reference, nullptr);

    // An empty rectangle, an offset non-square one, and one with negative x and a width of 1.
    const juce::Rectangle<float> areas[] = { {}, { 5.0f, 5.0f, 100.0f, 30.0f }, { -10.0f, 0.0f, 1.0f, 400.0f } };

    for (const auto& area : areas)
    {
        const auto image = ImageHelper::getImageFromSvgData (BinaryData::arrowLight_svg, area);
        ASSERT_NE (image, nullptr);
        EXPECT_TRUE (sameImages (*reference, *image)) << area.toString();
    }
}

TEST (ImageHelper, TextThatIsNoSvgGivesATransparentImage)
{
    // A null pointer, empty text, text that is not XML, XML without an svg element, an
    // unterminated svg, an empty svg, an svg whose only shape has zero size, and a byte sequence
    // that is not plain SVG text.
    const char* inputs[] = {
        nullptr,
        "",
        "not xml at all",
        "<html><body>arrow</body></html>",
        "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"22\" height=\"22\"",
        "<svg xmlns=\"http://www.w3.org/2000/svg\"/>",
        "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect x=\"3\" y=\"3\" width=\"0\" height=\"0\"/></svg>",
        "\xff\xfe<\x00s\x00v\x00g\x00",
    };

    for (const auto* input : inputs)
    {
        const auto image = ImageHelper::getImageFromSvgData (input, anyArea);
        // A label replaces null in the message because inserting a null char pointer into a stream
        // is undefined.
        ASSERT_NE (image, nullptr) << (input == nullptr ? "(null)" : input);
        ASSERT_EQ (image->getBounds(), juce::Rectangle<int> (0, 0, 22, 22));
        // 0 is every byte zero: fully transparent black.
        EXPECT_TRUE (PixelTools::allPixelsAre (*image, image->getBounds(), 0)) << (input == nullptr ? "(null)" : input);
    }
}
