#include "core/Version.h"

#include <climits>

namespace
{
// Reads like the C library's atoi (white space, sign, digits), but saturates instead of overflowing.
int leadingInteger (const juce::String& text)
{
    auto p = text.getCharPointer();

    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;

    bool negative = false;

    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');

    long long value = 0;

    while (juce::CharacterFunctions::isDigit (*p))
    {
        value = value * 10 + (p.getAndAdvance() - '0');

        if (value > (long long) INT_MAX + 1)
            value = (long long) INT_MAX + 1;
    }

    if (negative)
        return (int) -value;

    return (int) juce::jmin (value, (long long) INT_MAX);
}

int readPart (const juce::String& part, bool& beta)
{
    if (part.endsWithIgnoreCase ("b"))
    {
        beta = true;
        return leadingInteger (part.dropLastCharacters (1));
    }

    return leadingInteger (part);
}
} // namespace

Version::Version (const juce::String& text)
{
    if (text.isEmpty())
        return;

    juce::StringArray parts;
    parts.addTokens (text, ".", "");

    if (parts.size() < 3)
        return;

    major = leadingInteger (parts[0]);
    minor = leadingInteger (parts[1]);
    patch = readPart (parts[2], beta);

    if (parts.size() > 3)
        build = readPart (parts[3], beta);
}

bool Version::isSet() const noexcept { return major > 0 || minor > 0 || patch > 0 || build > 0; }

juce::String Version::toStringEx() const
{
    if (! isSet())
        return {};

    auto text = juce::String (major) + "." + juce::String (minor) + "." + juce::String (patch);

    if (build > 0)
        text << "." << build;

    if (beta)
        text << " (Beta)";

    return text;
}

int Version::compare (const Version& other) const noexcept
{
    const int mine[] = { major, minor, patch, build };
    const int theirs[] = { other.major, other.minor, other.patch, other.build };

    for (int i = 0; i < 4; ++i)
        if (mine[i] != theirs[i])
            return mine[i] < theirs[i] ? -1 : 1;

    return 0;
}
