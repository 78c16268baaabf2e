#pragma once

#include <juce_core/juce_core.h>

/** Reading values out of text that people or other programs wrote. */
class TextValue final
{
public:
    /** The leading decimal integer, read like the C library's atoi (white space, sign, digits), but
        saturating at the int range instead of overflowing; 0 when there are no digits. */
    static int leadingInteger (const juce::String& text);

    /** A typed folder or file taken as an absolute path: a relative one lies below the working folder.
        An empty text names nothing. */
    static juce::File toFile (const juce::String& path);

    TextValue() = delete;
};
