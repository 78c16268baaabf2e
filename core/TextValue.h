#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>

/** Reading values out of text that people or other programs wrote. */
class TextValue final
{
public:
    /** The leading decimal integer, read like the C library's atoi (white space, sign, digits), but
        saturating at the int range instead of overflowing; 0 when there are no digits. */
    static int leadingInteger (const juce::String& text);

    /** A typed folder or file taken as an absolute, normalised path, as the kernel reads it: a relative one
        lies below the working folder, "." and ".." are resolved by their text ("/.." is "/"). An empty text
        names nothing. */
    static juce::File toFile (const juce::String& path);

    /** Whether a path, as a receipt or record stores it, starts at a root: "/" on Linux and macOS; a drive's root
        ("C:\\", "C:/") or a share ("\\\\server\\share") on Windows. */
    static bool isAbsolutePath (const juce::String& path);

    /** The text of bytes that should be UTF-8: nothing when they are not valid UTF-8 (overlong forms and
        surrogates included) or hold a zero byte. JUCE takes UTF-8 unchecked, and its readers then step past the
        end of a broken sequence. */
    static std::optional<juce::String> fromUtf8 (const void* data, size_t size);

    /** The same for text that must arrive whatever it holds (an error text, an exception's message): each byte
        that is not part of valid UTF-8 becomes U+FFFD, and the text ends at a zero byte. */
    static juce::String fromUtf8Lenient (const void* data, size_t size);

    /** The same for a zero-terminated text; an empty text for a null pointer. */
    static juce::String fromUtf8Lenient (const char* text);

    /** Bytes from outside shown safely in a message: valid UTF-8 as it is, control characters, a backslash and
        every byte that is not part of valid UTF-8 as \xNN. */
    static juce::String escapedBytes (const char* bytes, size_t size);

    TextValue() = delete;
};
