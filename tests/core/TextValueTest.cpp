/*
 * Tests TextValue's conversions of outside bytes. Strict UTF-8 decoding gives no value for invalid
 * input, while lenient decoding puts U+FFFD in place of bad bytes. Typed paths are normalised by
 * text alone into juce::File, and raw bytes get an escaped rendering for display.
 */
#include "core/TextValue.h"

#include <gtest/gtest.h>

#include <string>

TEST (TextValue, Utf8IsCheckedBeforeItBecomesText)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        bool valid;
        const char* lenient; // UTF-8 of the lenient reading
    };

    // The lenient reading puts one U+FFFD (EF BF BD) for each byte it cannot use. The cut sequence
    // "a\xe6\x97" gives "a" and two of them, and the four bytes beyond U+10FFFF give four.
    const Case cases[] = {
        { "empty", "", true, "" },
        { "ASCII", "1.3.29", true, "1.3.29" },
        { "two, three and four bytes", "\xc3\xbc\xe6\x97\xa5\xf0\x9f\x8e\xb5", true,
          "\xc3\xbc\xe6\x97\xa5\xf0\x9f\x8e\xb5" },
        { "lone 0xff",
          "a\xff"
          "b",
          false,
          "a\xef\xbf\xbd"
          "b" },
        { "lone 0xff at the end", "ab\xff", false, "ab\xef\xbf\xbd" },
        { "continuation byte first",
          "\x80"
          "a",
          false,
          "\xef\xbf\xbd"
          "a" },
        { "sequence cut at the end", "a\xe6\x97", false, "a\xef\xbf\xbd\xef\xbf\xbd" },
        { "beyond U+10FFFF", "\xf4\x90\x80\x80", false, "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" },
        { "zero byte inside", std::string ("a\0\xff", 3), false, "a" },
        { "overlong form of an ASCII letter", "\xc1\x84", false, "\xef\xbf\xbd\xef\xbf\xbd" },
        { "overlong three-byte form", "\xe0\x81\x81", false, "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" },
        { "surrogate", "\xed\xa0\x80", false, "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" },
        { "U+10FFFF, the last code point", "\xf4\x8f\xbf\xbf", true, "\xf4\x8f\xbf\xbf" },
    };

    for (const auto& c : cases)
    {
        // A valid case must decode to the same text as the lenient reading, and an invalid one
        // gives no value. A zero byte within the length makes the bytes invalid, and the lenient
        // reading stops at it, giving just "a".
        const auto strict = TextValue::fromUtf8 (c.bytes.data(), c.bytes.size());
        EXPECT_EQ (strict.has_value(), c.valid) << c.name;

        if (strict)
        {
            EXPECT_EQ (*strict, juce::String::fromUTF8 (c.lenient)) << c.name;
        }

        EXPECT_EQ (TextValue::fromUtf8Lenient (c.bytes.data(), c.bytes.size()), juce::String::fromUTF8 (c.lenient))
            << c.name;
    }

    // With no pointer, the lenient reading gives an empty string.
    EXPECT_EQ (TextValue::fromUtf8Lenient (nullptr), juce::String());
}

TEST (TextValue, PathsAreNormalisedAsTheKernelReadsThem)
{
    const auto cwd = juce::File::getCurrentWorkingDirectory().getFullPathName();

    struct Case
    {
        const char* typed;
        juce::String expected;
    };

    // Dots and empty segments are resolved by text alone: ".." at "/" stays "/", and "..b" is an
    // ordinary name. A relative path is joined to the working directory, and "~" is not expanded.
    for (const auto& [typed, expected] : std::initializer_list<Case>{
             { "/../x", "/x" },
             { "/..", "/" },
             { "/", "/" },
             { "/a/./b//c/", "/a/b/c" },
             { "/a/b/../../../c", "/c" },
             { "/a/..b/c", "/a/..b/c" },
             { "x/../y", cwd + "/y" },
             { "~/x", cwd + "/~/x" },
             { ".", cwd },
         })
        EXPECT_EQ (TextValue::toFile (typed).getFullPathName(), expected) << typed;

    // Empty text gives the default File, not the working directory.
    EXPECT_EQ (TextValue::toFile (""), juce::File());
}

TEST (TextValue, BytesFromOutsideAreShownSafely)
{
    const std::string bytes = "/h\xe9me/\x07\\caf\xc3\xa9";
    // A byte that is not valid UTF-8, or is a control, becomes \xHH. The backslash itself becomes
    // \x5c, so a real backslash cannot be taken for an escape. The valid é stays as it is.
    EXPECT_EQ (TextValue::escapedBytes (bytes.data(), bytes.size()),
               juce::String::fromUTF8 ("/h\\xe9me/\\x07\\x5ccaf\xc3\xa9"));
}
