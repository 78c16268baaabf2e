/*
 * Tests XSettings::findInteger, which looks up an integer setting by name in raw XSETTINGS data.
 * Blob writes the header and settings in either byte order and patches the settings count in at
 * the end. find looks up Gdk/WindowScalingFactor by default. One test finds the value among
 * settings of each type and name; the other checks that cut, corrupted or over-claimed data, and a
 * null pointer, give no value.
 */
#include <gtest/gtest.h>

#include "core/XSettings.h"

#include <vector>

namespace
{
/** Writes settings in the XSETTINGS wire format, in either byte order. */
class Blob
{
public:
    // The header is a byte-order byte (1 for most significant byte first), three zero bytes, the
    // serial, then the settings count. The count is left at zero here and filled in by
    // bytesWithCount.
    explicit Blob (bool bigEndian)
        : big (bigEndian)
    {
        bytes.push_back (big ? 1 : 0);
        bytes.insert (bytes.end(), 3, 0);
        card (4, 7); // serial
        // The count's offset, 8, is kept so it can be patched once the settings are known.
        countAt = bytes.size();
        card (4, 0);
    }

    Blob& integer (const std::string& name, juce::int32 value)
    {
        head (0, name);
        card (4, (juce::uint32) value);
        return *this;
    }

    Blob& string (const std::string& name, const std::string& value)
    {
        head (1, name);
        card (4, (juce::uint32) value.size());
        text (value);
        return *this;
    }

    // A colour setting holds four 16-bit values.
    Blob& colour (const std::string& name)
    {
        head (2, name);
        for (int i = 0; i < 4; ++i)
            card (2, 0x8000);
        return *this;
    }

    /** Claims more settings than were written. */
    Blob& claim (juce::uint32 count)
    {
        claimed = count;
        return *this;
    }

    std::vector<juce::uint8> bytesWithCount() const
    {
        auto out = bytes;
        // A claimed count, when set, replaces the number actually written, and zero means none was
        // claimed.
        const auto count = claimed ? claimed : written;
        for (size_t i = 0; i < 4; ++i)
            out[countAt + i] = (juce::uint8) (count >> (8 * (big ? 3 - i : i)));
        return out;
    }

    std::vector<juce::uint8> bytes;

private:
    // Every setting starts with its type (0 integer, 1 string, 2 colour), a pad byte, the name
    // length as 16 bits and the padded name, then a 32-bit last-change serial.
    void head (juce::uint8 type, const std::string& name)
    {
        bytes.push_back (type);
        bytes.push_back (0);
        card (2, (juce::uint32) name.size());
        text (name);
        card (4, 3); // last-change serial
        ++written;
    }

    void text (const std::string& value)
    {
        bytes.insert (bytes.end(), value.begin(), value.end());
        // Pads to a multiple of 4, so a 13-byte name gets 3 zero bytes and a 4-byte name gets
        // none.
        bytes.insert (bytes.end(), (4 - value.size() % 4) % 4, 0);
    }

    void card (size_t width, juce::uint32 value)
    {
        for (size_t i = 0; i < width; ++i)
            bytes.push_back ((juce::uint8) (value >> (8 * (big ? width - 1 - i : i))));
    }

    bool big;
    size_t countAt = 0;
    juce::uint32 written = 0, claimed = 0;
};

std::optional<int> find (const std::vector<juce::uint8>& bytes, const char* name = "Gdk/WindowScalingFactor")
{
    return XSettings::findInteger (bytes.data(), bytes.size(), name);
}
} // namespace

TEST (XSettings, FindsTheIntegerAmongOtherSettingsInEitherByteOrder)
{
    struct Case
    {
        const char* name;
        std::function<void (Blob&)> fill;
        std::optional<int> expected;
    };

    // -1 is written as 0xffffffff and must come back as -1. Only the exact name of an integer
    // setting matches, so a longer name with the same start, or a string setting of that name,
    // gives nothing.
    const std::vector<Case> cases{
        { "alone", [] (Blob& b) { b.integer ("Gdk/WindowScalingFactor", 2); }, 2 },
        { "after a string, a colour and an integer of other names",
          [] (Blob& b)
          {
              b.string ("Net/ThemeName", "Adwaita-dark")
                  .colour ("Gtk/Colour")
                  .integer ("Xft/DPI", 196608)
                  .integer ("Gdk/WindowScalingFactor", 3);
          },
          3 },
        { "names of every padding",
          [] (Blob& b) {
              // The names "a" to "abcd" need 3, 2, 1 and 0 pad bytes, so the search must skip each
              // padding correctly to reach the value.
              b.integer ("a", 1).integer ("ab", 1).integer ("abc", 1).integer ("abcd", 1).integer (
                  "Gdk/WindowScalingFactor", 2);
          },
          2 },
        { "a negative value is returned as it is", [] (Blob& b) { b.integer ("Gdk/WindowScalingFactor", -1); }, -1 },
        { "not there", [] (Blob& b) { b.integer ("Gdk/UnscaledDPI", 98304).string ("Net/IconThemeName", "x"); },
          std::nullopt },
        { "a longer name that starts alike", [] (Blob& b) { b.integer ("Gdk/WindowScalingFactorX", 2); },
          std::nullopt },
        { "the name as a string setting", [] (Blob& b) { b.string ("Gdk/WindowScalingFactor", "2"); }, std::nullopt },
        { "no settings at all", [] (Blob&) {}, std::nullopt },
    };

    for (const bool big : { false, true })
        for (const auto& c : cases)
        {
            Blob blob (big);
            c.fill (blob);
            // Every case runs in both byte orders.
            EXPECT_EQ (find (blob.bytesWithCount()), c.expected) << c.name << (big ? " (MSB first)" : " (LSB first)");
        }
}

TEST (XSettings, MalformedBytesGiveNothing)
{
    Blob blob (false);
    // The integer setting is written last, so every shorter length cuts into it or into what comes
    // before it.
    blob.string ("Net/ThemeName", "Adwaita").integer ("Gdk/WindowScalingFactor", 2);
    const auto whole = blob.bytesWithCount();
    ASSERT_EQ (find (whole), 2);

    // Cut anywhere before its last byte, the value is never read from what lies beyond.
    for (size_t size = 0; size < whole.size(); ++size)
        EXPECT_EQ (XSettings::findInteger (whole.data(), size, "Gdk/WindowScalingFactor"), std::nullopt) << size;

    struct Case
    {
        const char* name;
        size_t offset;
        juce::uint8 value;
    };

    // Offsets in the blob: header 12 bytes, then the string setting (type, pad, name length at 14).
    const Case broken[]{
        { "an unknown byte order", 0, 2 },
        { "an unknown setting type before it", 12, 7 },
        { "a name length past the end", 14, 0xff },
        { "a string length past the end", 12 + 4 + 16 + 4 + 3, 0x7f },
    };

    // The string setting spans bytes 12 to 47, with the name length at 14 and the value length at
    // 36. Byte 39 is that length's top byte in this little-endian blob, so 0x7f makes it about two
    // billion. Setting byte 14 to 0xff makes the name 255 bytes long, past the 84-byte end.
    for (const auto& c : broken)
    {
        auto bytes = whole;
        bytes[c.offset] = c.value;
        EXPECT_EQ (find (bytes), std::nullopt) << c.name;
    }

    // One setting is written but a million are claimed, so the search must stop at the end of the
    // data instead of trusting the count.
    EXPECT_EQ (find (Blob (true).claim (1000000).integer ("Xft/DPI", 1).bytesWithCount()), std::nullopt)
        << "more settings claimed than there are";
    EXPECT_EQ (XSettings::findInteger (nullptr, 0, "Gdk/WindowScalingFactor"), std::nullopt);
}
