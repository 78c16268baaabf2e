/*
 * Parses dotted version text into four integers and a beta flag, prints it back, and orders
 * versions by their numbers part by part.
 */
#include "core/Version.h"

#include "core/TextValue.h"

namespace
{
// A trailing "b" or "B" sets beta and is dropped before the number is read: "3b" gives 3 with beta
// set.
int readPart (const juce::String& part, bool& beta)
{
    if (part.endsWithIgnoreCase ("b"))
    {
        beta = true;
        return TextValue::leadingInteger (part.dropLastCharacters (1));
    }

    return TextValue::leadingInteger (part);
}
} // namespace

Version::Version (const juce::String& text)
{
    if (text.isEmpty())
        return;

    juce::StringArray parts;
    parts.addTokens (text, ".", "");

    // Too few parts leave every number 0, so "1.2" is not set.
    if (parts.size() < 3)
        return;

    major = TextValue::leadingInteger (parts[0]);
    minor = TextValue::leadingInteger (parts[1]);
    patch = readPart (parts[2], beta);

    // Parts after the fourth are ignored; beta can come from patch or build.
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

    // The first differing part decides, and build counts, so 1.2.3 is below 1.2.3.1.
    for (int i = 0; i < 4; ++i)
        if (mine[i] != theirs[i])
            return mine[i] < theirs[i] ? -1 : 1;

    return 0;
}
