#include "core/TextValue.h"

#include "platform/PathSyntax.h"

#include <climits>
#include <cstring>

namespace
{
/** The parts of a path below its root, joined by separator: "." and empty parts name the same folder, ".." the one
    above, and above the root is the root. */
juce::String withoutDots (const juce::String& belowRoot, const char* separator)
{
    juce::StringArray parts;

    for (const auto& part : juce::StringArray::fromTokens (belowRoot, separator, ""))
    {
        if (part.isEmpty() || part == ".")
            continue;

        if (part == "..")
            parts.remove (parts.size() - 1);
        else
            parts.add (part);
    }

    return parts.joinIntoString (separator);
}
} // namespace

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

    // "." and empty parts name the same folder, ".." the one above, and above the root is the root. JUCE's own
    // parsing takes a leading "~" for the home and can make "/../x" relative.
    const auto rooted = PathSyntax::split (path);
    return juce::File (rooted.root + PathSyntax::separator + withoutDots (rooted.belowRoot, PathSyntax::separator));
}

bool TextValue::isAbsolutePath (const juce::String& path) { return PathSyntax::isAbsolute (path); }

namespace
{
/** The length of the valid UTF-8 sequence at s, or 0. Stricter than CharPointer_UTF8::isValidString, which
    passes overlong forms (0xc1 0x84 for "D"): JUCE then sizes a copy by the shorter re-encoding and writes the
    original bytes past its end. A zero byte counts as invalid too. */
size_t validSequenceLength (const unsigned char* s, size_t remaining)
{
    const auto lead = s[0];

    if (lead != 0 && lead < 0x80)
        return 1;

    size_t length = 0;
    unsigned char low = 0x80, high = 0xbf;

    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead == 0xe0)
        length = 3, low = 0xa0;
    else if ((lead >= 0xe1 && lead <= 0xec) || lead == 0xee || lead == 0xef)
        length = 3;
    else if (lead == 0xed)
        length = 3, high = 0x9f; // no surrogates
    else if (lead == 0xf0)
        length = 4, low = 0x90;
    else if (lead >= 0xf1 && lead <= 0xf3)
        length = 4;
    else if (lead == 0xf4)
        length = 4, high = 0x8f; // nothing past U+10FFFF
    else
        return 0;

    if (remaining < length || s[1] < low || s[1] > high)
        return 0;

    for (size_t i = 2; i < length; ++i)
        if ((s[i] & 0xc0) != 0x80)
            return 0;

    return length;
}
} // namespace

std::optional<juce::String> TextValue::fromUtf8 (const void* data, size_t size)
{
    if (size == 0)
        return juce::String();

    const auto* bytes = static_cast<const unsigned char*> (data);

    if (size > (size_t) INT_MAX)
        return std::nullopt;

    for (size_t i = 0; i < size;)
    {
        const auto length = validSequenceLength (bytes + i, size - i);

        if (length == 0)
            return std::nullopt;

        i += length;
    }

    // JUCE's own check as well, since JUCE is what reads the text afterwards.
    if (! juce::CharPointer_UTF8::isValidString (static_cast<const char*> (data), (int) size))
        return std::nullopt;

    return juce::String::fromUTF8 (static_cast<const char*> (data), (int) size);
}

juce::String TextValue::fromUtf8Lenient (const void* data, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*> (data);

    if (const auto* zero = static_cast<const unsigned char*> (std::memchr (bytes, 0, size)))
        size = (size_t) (zero - bytes);

    if (auto whole = fromUtf8 (bytes, size))
        return *whole;

    juce::String text;
    size_t start = 0;

    while (start < size)
    {
        // The longest valid run from here, then one replacement for the byte that ends it.
        size_t end = start;

        for (size_t length; end < size && (length = validSequenceLength (bytes + end, size - end)) > 0;)
            end += length;

        text += juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + start), (int) (end - start));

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

juce::String TextValue::escapedBytes (const char* bytes, size_t size)
{
    juce::String shown;

    for (size_t i = 0; i < size;)
    {
        std::optional<juce::String> character;
        size_t length = 0;

        while (! character && length < 4 && i + length < size)
            character = fromUtf8 (bytes + i, ++length);

        const auto c = character ? (*character)[0] : 0;

        if ((c >= 0x20 && c < 0x7f && c != '\\') || c >= 0xa0)
        {
            shown += *character;
            i += length;
        }
        else
        {
            shown += "\\x" + juce::String::toHexString ((int) (unsigned char) bytes[i]).paddedLeft ('0', 2);
            ++i;
        }
    }

    return shown;
}
