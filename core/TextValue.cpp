#include "core/TextValue.h"

#include <climits>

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
