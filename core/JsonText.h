#pragma once

#include <juce_core/juce_core.h>

/** JSON text that every strict parser reads, for what the installer writes as JSON (the command line's report, the
    receipt, the install record). JUCE's own writer puts out "\a" for a BEL, which no JSON parser takes, and writes
    a character beyond U+FFFF as a pair of surrogate escapes that JUCE's own parser then reads back wrong. */
class JsonText final
{
public:
    /** The value as JSON, laid out as JUCE lays it out. Control characters (0x00-0x1f, 0x7f-0x9f) and the line and
        paragraph separators U+2028 and U+2029 are escaped, every other character is written as it is, in UTF-8.
        A code point that is no character (a surrogate) becomes U+FFFD. Anything JSON cannot hold (undefined, a
        method, binary data, a number that is not finite) is written as null. JUCE's JSON::parse reads the text
        back to the same value. */
    static juce::String toString (const juce::var& value, bool allOnOneLine = false);

    JsonText() = delete;
};
