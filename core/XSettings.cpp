#include "core/XSettings.h"

#include <cstring>

namespace
{
/** Steps through the bytes in the byte order the header names; every read fails once the bytes run out. */
class Reader final
{
public:
    Reader (const juce::uint8* bytesToRead, size_t sizeToRead)
        : bytes (bytesToRead)
        , size (sizeToRead)
    {
    }

    bool skip (size_t count)
    {
        if (count > size - position)
            return false;

        position += count;
        return true;
    }

    std::optional<juce::uint32> card (size_t width)
    {
        if (width > size - position)
            return std::nullopt;

        juce::uint32 value = 0;

        for (size_t i = 0; i < width; ++i)
        {
            const auto byte = (juce::uint32) bytes[position + (bigEndian ? i : width - 1 - i)];
            value = (value << 8) | byte;
        }

        position += width;
        return value;
    }

    /** The next count bytes, or null when fewer remain. */
    const juce::uint8* take (size_t count)
    {
        const auto* start = bytes + position;
        return skip (count) ? start : nullptr;
    }

    bool bigEndian = false;

private:
    const juce::uint8* bytes;
    size_t size;
    size_t position = 0;
};

/** Names and strings are padded to a multiple of four bytes. */
size_t padded (size_t length) { return (length + 3) & ~(size_t) 3; }

enum SettingType
{
    integerType = 0,
    stringType = 1,
    colourType = 2
};
} // namespace

std::optional<int> XSettings::findInteger (const void* data, size_t size, const char* name)
{
    if (data == nullptr || name == nullptr)
        return std::nullopt;

    Reader in (static_cast<const juce::uint8*> (data), size);
    const auto order = in.card (1);

    // 0 is LSBFirst and 1 MSBFirst, as X names them; anything else is not this format.
    if (! order || *order > 1)
        return std::nullopt;

    in.bigEndian = *order == 1;

    if (! in.skip (3) || ! in.card (4))
        return std::nullopt;

    const auto count = in.card (4);

    if (! count)
        return std::nullopt;

    const auto nameLength = std::strlen (name);

    for (juce::uint32 i = 0; i < *count; ++i)
    {
        const auto type = in.card (1);
        const auto length = type && in.skip (1) ? in.card (2) : std::nullopt;

        if (! length)
            return std::nullopt;

        const auto* settingName = in.take (*length);

        if (settingName == nullptr || ! in.skip (padded (*length) - *length) || ! in.card (4))
            return std::nullopt;

        const bool wanted = *length == nameLength && std::memcmp (settingName, name, nameLength) == 0;

        switch (*type)
        {
            case integerType:
            {
                const auto value = in.card (4);

                if (! value)
                    return std::nullopt;

                if (wanted)
                    return (int) (juce::int32) *value;

                break;
            }

            case stringType:
            {
                const auto valueLength = in.card (4);

                if (! valueLength || ! in.skip (padded (*valueLength)))
                    return std::nullopt;

                break;
            }

            case colourType:
                if (! in.skip (8))
                    return std::nullopt;

                break;

            default:
                // An unknown type has an unknown length: nothing after it can be read.
                return std::nullopt;
        }

        // A setting of that name but another type does not count; names are unique, so stop here.
        if (wanted)
            return std::nullopt;
    }

    return std::nullopt;
}
