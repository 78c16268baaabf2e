/*
 * A recursive-descent checker that accepts or rejects text without building any value. check()
 * first rejects text that is not UTF-8, then value() looks at the next byte and hands off to
 * members(), string(), literal() or number(), each moving the shared cursor at past what it
 * accepts. Any false return ends the check, and the text also fails unless only whitespace follows
 * the one value.
 */
#pragma once

#include "core/TextValue.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

/** Whether text is JSON as a strict parser (Python's json.loads, a browser's JSON.parse) takes it: one value, UTF-8,
    no raw control character inside a string, only JSON's own escapes, no "undefined" and nothing after the value.
    JUCE's parser is lenient, so a text it reads proves nothing. */
class StrictJson final
{
public:
    static ::testing::AssertionResult check (const std::string& text)
    {
        if (! TextValue::fromUtf8 (text.data(), text.size()))
            return ::testing::AssertionFailure() << "not UTF-8";

        StrictJson parser (text);

        // The comma operator skips trailing whitespace before the position is compared, so "1 \n"
        // passes and "1 x" fails; "undefined" fails because 'u' falls through to number().
        if (! parser.value() || (parser.skipSpace(), parser.at != text.size()))
            return ::testing::AssertionFailure() << "not strict JSON at byte " << parser.at << ": " << text;

        return ::testing::AssertionSuccess();
    }

private:
    explicit StrictJson (const std::string& t)
        : text (t)
    {
    }

    // Bytes are widened as unsigned char, so UTF-8 bytes above 0x7F stay positive and never look
    // like the end marker -1 or a control character.
    int peek() const { return at < text.size() ? (unsigned char) text[at] : -1; }

    void skipSpace()
    {
        while (peek() == ' ' || peek() == '\n' || peek() == '\r' || peek() == '\t')
            ++at;
    }

    bool literal (const char* word)
    {
        const auto length = std::char_traits<char>::length (word);

        if (text.compare (at, length, word) != 0)
            return false;

        at += length;
        return true;
    }

    bool value()
    {
        skipSpace();

        switch (peek())
        {
            case '{':
                return members ('}', true);
            case '[':
                return members (']', false);
            case '"':
                return string();
            case 't':
                return literal ("true");
            case 'f':
                return literal ("false");
            case 'n':
                return literal ("null");
            default:
                return number();
        }
    }

    bool members (char close, bool named)
    {
        ++at;
        skipSpace();

        if (peek() == close)
            return ++at, true;

        // Every comma must be followed by another member, so a trailing comma as in [1,] fails
        // when value() meets the close bracket.
        for (;;)
        {
            if (named)
            {
                skipSpace();

                if (! string() || (skipSpace(), peek() != ':'))
                    return false;

                ++at;
            }

            if (! value())
                return false;

            skipSpace();

            if (peek() == close)
                return ++at, true;

            if (peek() != ',')
                return false;

            ++at;
        }
    }

    bool string()
    {
        if (peek() != '"')
            return false;

        for (++at;;)
        {
            const auto c = peek();
            // The cursor moves even at the end of the text, where c is -1 and the next test
            // rejects it.
            ++at;

            if (c == '"')
                return true;

            if (c < 0x20) // a raw control character, or the end of the text
                return false;

            if (c != '\\')
                continue;

            const auto escaped = peek();
            ++at;

            if (escaped == 'u')
            {
                for (int i = 0; i < 4; ++i, ++at)
                    if (! std::isxdigit (peek()))
                        return false;
            }
            else if (escaped < 0 || std::string ("\"\\/bfnrt").find ((char) escaped) == std::string::npos)
            {
                return false;
            }
        }
    }

    bool number()
    {
        const auto start = at;

        if (peek() == '-')
            ++at;

        // A leading zero stands alone: in 01 number() stops after the 0, and the left-over 1 fails
        // in the caller.
        if (peek() == '0')
            ++at;
        else if (! digits())
            return false;

        // A point needs at least one digit after it, so 1. fails.
        if (peek() == '.' && (++at, ! digits()))
            return false;

        if (peek() == 'e' || peek() == 'E')
        {
            ++at;

            if (peek() == '+' || peek() == '-')
                ++at;

            if (! digits())
                return false;
        }

        return at > start;
    }

    bool digits()
    {
        const auto start = at;

        while (peek() >= '0' && peek() <= '9')
            ++at;

        return at > start;
    }

    const std::string& text;
    size_t at = 0;
};
