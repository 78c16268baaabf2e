// JSON text that strict parsers take, and that JUCE's own parser reads back to the same value.
#include "core/JsonText.h"
#include "support/StrictJson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// One string case: its label for the trace, the text written into JSON, and the text JUCE's parser
// must give back. The last differs only where the text is not valid Unicode.
struct Tricky
{
    std::string name;
    juce::String text;
    juce::String readBack;
};

// Makes a one-character string from a code point, so control characters and non-characters can be
// built without escapes in literals.
juce::String ch (juce::juce_wchar c) { return juce::String::charToString (c); }

std::vector<Tricky> trickyStrings()
{
    std::vector<Tricky> cases;

    // Every C0 control from 0x01 to 0x1f is placed between two letters, so each escape is also
    // tested in the middle of a string.
    for (juce::juce_wchar c = 1; c < 0x20; ++c)
    {
        const auto text = "a" + ch (c) + "b";
        cases.push_back ({ "control 0x" + juce::String::toHexString ((int) c).toStdString(), text, text });
    }

    for (const auto& [name, text] : std::vector<std::pair<std::string, juce::String>>{
             { "DEL", "a" + ch (0x7f) },
             { "C1 control U+0085", "a" + ch (0x85) + "b" },
             { "quotes", "\"quoted\" 'single'" },
             { "backslashes", "C:\\dir\\a\\u0007\\" },
             { "slash", "/opt/x/y" },
             { "non-ASCII", juce::String::fromUTF8 ("M\xc3\xbcsik \xe6\x97\xa5\xe6\x9c\xac") },
             { "beyond U+FFFF", juce::String::fromUTF8 ("\xf0\x9f\x8e\xb5 and \xf4\x8f\xbf\xbf") },
             { "U+2028 and U+2029", "line" + ch (0x2028) + "para" + ch (0x2029) },
             { "U+FFFF and U+FEFF", ch (0xffff) + ch (0xfeff) },
             { "BEL next to an escape", ch (7) + "\\a" + ch (7) + "\"" },
             { "empty", "" } })
        cases.push_back ({ name, text, text });

    // Not a character at all: no strict parser should meet it.
    cases.push_back ({ "lone surrogate", "x" + ch (0xd800) + "y", "x" + ch (0xfffd) + "y" });
    return cases;
}

/** What a text must be besides strict JSON: one line when asked for, and no raw control byte, DEL included. */
::testing::AssertionResult onlyEscapedControls (const std::string& text, bool oneLine)
{
    for (size_t i = 0; i < text.size(); ++i)
    {
        // Each byte is read unsigned, so the bytes of a multi-byte UTF-8 character, all 0x80 or
        // above, never count as controls. U+0085, for example, is written as 0xC2 0x85 and passes.
        const auto c = (unsigned char) text[i];

        // When oneLine is false, a raw newline between elements is allowed. Any other byte below
        // 0x20, and 0x7f, must have been escaped.
        if ((c < 0x20 && (oneLine || (c != '\n'))) || c == 0x7f)
            return ::testing::AssertionFailure() << "raw byte 0x" << std::hex << (int) c << " at " << std::dec << i;
    }

    return ::testing::AssertionSuccess();
}

TEST (JsonText, TrickyStringsAreStrictJsonAndReadBackTheSame)
{
    // Each case is written both as one line and with line breaks.
    for (const auto& c : trickyStrings())
        for (const bool oneLine : { true, false })
        {
            SCOPED_TRACE (c.name + (oneLine ? ", one line" : ", lines"));
            auto* object = new juce::DynamicObject();
            // The text is written as a property value, twice inside an array and, when non-empty,
            // as a property name, so names get escaped too.
            object->setProperty ("plain", c.text);
            object->setProperty ("list", juce::Array<juce::var>{ c.text, c.text });

            if (c.text.isNotEmpty())
                object->setProperty (juce::Identifier (c.text), 1);

            const auto text = JsonText::toString (juce::var (object), oneLine);
            const auto bytes = text.toStdString();
            // StrictJson::check decides whether a strict parser takes the bytes, and the second
            // check adds the rule on raw control bytes.
            EXPECT_TRUE (StrictJson::check (bytes));
            EXPECT_TRUE (onlyEscapedControls (bytes, oneLine)) << bytes;

            juce::var parsed;
            // JUCE's own parser must also read the text back, so code that uses juce::JSON can
            // still read it.
            ASSERT_TRUE (juce::JSON::parse (text, parsed).wasOk()) << bytes;
            EXPECT_EQ (parsed["plain"].toString(), c.readBack);
            ASSERT_EQ (parsed["list"].size(), 2);
            EXPECT_EQ (parsed["list"][1].toString(), c.readBack);

            if (c.text.isNotEmpty())
            {
                const auto& names = parsed.getDynamicObject()->getProperties();
                // There are three names: plain, list and the text itself. The text was set third,
                // so it is read back as the third name.
                ASSERT_EQ (names.size(), 3);
                EXPECT_EQ (names.getName (2).toString(), c.readBack);
            }
        }
}

TEST (JsonText, OtherValuesKeepTheirTypesAndJucesLayout)
{
    auto* inner = new juce::DynamicObject();
    // 1 << 40 is 1099511627776, which is beyond 32 bits, so it must come back as an int64 and not
    // an int.
    inner->setProperty ("size", (juce::int64) 1 << 40);
    inner->setProperty ("mode", 420);
    inner->setProperty ("negative", -7);
    inner->setProperty ("ratio", 2.5);
    inner->setProperty ("yes", true);
    inner->setProperty ("no", false);
    inner->setProperty ("nothing", juce::var());
    inner->setProperty ("none", juce::Array<juce::var>());
    inner->setProperty ("path", "/opt/Korvid.vst3/Contents/x86_64-linux");

    auto* outer = new juce::DynamicObject();
    // The same inner object appears twice and is written out in full at each place.
    outer->setProperty ("files", juce::Array<juce::var>{ juce::var (inner), juce::var (inner), 3 });
    outer->setProperty ("empty", juce::var (new juce::DynamicObject()));
    const juce::var value (outer);

    for (const bool oneLine : { true, false })
    {
        SCOPED_TRACE (oneLine ? "one line" : "lines");
        const auto text = JsonText::toString (value, oneLine);
        EXPECT_TRUE (StrictJson::check (text.toStdString()));

        const auto parsed = juce::JSON::parse (text);
        // Comparing JUCE's renderings of the parsed and the original value checks every member and
        // its value in one step.
        EXPECT_EQ (juce::JSON::toString (parsed, true), juce::JSON::toString (value, true)) << text;
        EXPECT_TRUE (parsed["files"][0]["size"].isInt64());
        EXPECT_TRUE (parsed["files"][0]["yes"].isBool());
        EXPECT_TRUE (parsed["files"][0]["nothing"].isVoid());
        EXPECT_TRUE (parsed["files"][0]["ratio"].isDouble());
    }

    // Where JUCE's own text is valid, the layout is the same (its lines end in CR LF, these in LF), so that a
    // reader of the receipt's text finds what it found before.
    const juce::var plain (new juce::DynamicObject());
    plain.getDynamicObject()->setProperty ("files", juce::Array<juce::var>{ juce::var (inner), 3 });
    // These contents are plain, so the one-line text must equal JUCE's exactly. The multi-line
    // text must equal it once JUCE's CR LF line ends become LF.
    EXPECT_EQ (JsonText::toString (plain, true), juce::JSON::toString (plain, true));
    EXPECT_EQ (JsonText::toString (plain), juce::JSON::toString (plain).replace ("\r\n", "\n"));
}

TEST (JsonText, WhatJsonCannotHoldIsNull)
{
    // None of these has a JSON form: undefined, infinity, NaN, binary data and a native function.
    const std::pair<const char*, juce::var> cases[] = {
        { "undefined", juce::var::undefined() },
        { "infinity", std::numeric_limits<double>::infinity() },
        { "not a number", std::nan ("") },
        { "binary data", juce::var (juce::MemoryBlock (4, true)) },
        { "method",
          juce::var (juce::var::NativeFunction ([] (const juce::var::NativeFunctionArgs&) { return juce::var(); })) },
    };

    for (const auto& [name, value] : cases)
    {
        SCOPED_TRACE (name);
        auto* object = new juce::DynamicObject();
        object->setProperty ("value", value);
        object->setProperty ("list", juce::Array<juce::var>{ value });
        // Each must be written as null, which JUCE parses back as a void var, both as a property
        // and as an array element.
        const auto text = JsonText::toString (juce::var (object), true);

        EXPECT_TRUE (StrictJson::check (text.toStdString()));
        const auto parsed = juce::JSON::parse (text);
        EXPECT_TRUE (parsed.isObject()) << text;
        EXPECT_TRUE (parsed["value"].isVoid()) << text;
        EXPECT_TRUE (parsed["list"][0].isVoid()) << text;
    }
}

TEST (JsonText, TheCheckItselfRefusesWhatStrictParsersRefuse)
{
    // The output of JUCE's own writer for a BEL, and a few more that a lenient parser takes.
    const char* refused[] = { "{\"a\": \"\\a\"}", "{\"a\": \"\x07\"}",  "{\"a\": undefined}", "{\"a\": 1,}",
                              "{'a': 1}",         "{\"a\": \"\\u12\"}", "{\"a\": 1} x",       "{\"a\": \"\xff\"}" };

    for (const auto* text : refused)
        EXPECT_FALSE (StrictJson::check (text)) << text;

    // JUCE's own writer, given a BEL, produces text that the check refuses, so its output alone
    // would fail the tests above.
    EXPECT_FALSE (StrictJson::check (juce::JSON::toString ("a" + ch (7)).toStdString()));
    // A check that refused everything would fail here. This text has escapes, a signed number with
    // an exponent, a boolean, null and an empty object.
    EXPECT_TRUE (StrictJson::check ("{\"a\": [1, -2.5e3, true, null, \"\\u0007\\n\"], \"b\": {}}"));
}
} // namespace
