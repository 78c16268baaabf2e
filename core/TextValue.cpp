#include "core/TextValue.h"

#include <climits>
#include <cstring>

int TextValue::leadingInteger (const juce::String& text)
{
    auto p = text.getCharPointer();

    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;

    bool negative = false;

    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');

    long long value = 0;

    while (juce::CharacterFunctions::isDigit (*p))
        value = juce::jmin (value * 10 + (p.getAndAdvance() - '0'), (long long) INT_MAX + 1);

    if (negative)
        return (int) -value;

    return (int) juce::jmin (value, (long long) INT_MAX);
}

juce::File TextValue::toFile (const juce::String& path)
{
    if (path.isEmpty())
        return {};

    return juce::File::isAbsolutePath (path) ? juce::File (path)
                                             : juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

std::optional<juce::String> TextValue::fromUtf8 (const void* data, size_t size)
{
    if (size == 0)
        return juce::String();

    const auto* bytes = static_cast<const char*> (data);

    // isValidString stops at a zero byte and would pass whatever follows it.
    if (size > (size_t) INT_MAX || std::memchr (bytes, 0, size) != nullptr
        || ! juce::CharPointer_UTF8::isValidString (bytes, (int) size))
        return std::nullopt;

    return juce::String::fromUTF8 (bytes, (int) size);
}

juce::String TextValue::fromUtf8Lenient (const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*> (data);

    if (const auto* zero = static_cast<const char*> (std::memchr (bytes, 0, size)))
        size = (size_t) (zero - bytes);

    if (auto whole = fromUtf8 (bytes, size))
        return *whole;

    juce::String text;
    size_t start = 0;

    while (start < size)
    {
        // The longest valid run from here, then one replacement for the byte that ends it.
        size_t end = start;

        while (end < size)
        {
            const auto lead = (unsigned char) bytes[end];
            const size_t length = lead < 0x80         ? 1
                                  : (lead >> 5) == 6  ? 2
                                  : (lead >> 4) == 14 ? 3
                                  : (lead >> 3) == 30 ? 4
                                                      : 0;

            if (length == 0 || end + length > size
                || ! juce::CharPointer_UTF8::isValidString (bytes + end, (int) length))
                break;

            end += length;
        }

        text += juce::String::fromUTF8 (bytes + start, (int) (end - start));

        if (end < size)
        {
            text += juce::String::charToString ((juce::juce_wchar) 0xfffd);
            ++end;
        }

        start = end;
    }

    return text;
}

juce::String TextValue::fromUtf8Lenient (const char* text)
{
    return text != nullptr ? fromUtf8Lenient (text, std::strlen (text)) : juce::String();
}
