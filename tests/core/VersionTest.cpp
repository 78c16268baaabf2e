/*
 * Tests how Version parses dotted text into major, minor, patch and build numbers with a beta
 * flag, how toStringEx displays it, and how versions order. A table of texts drives a
 * parameterised test, and two more tests cover the default value and compare.
 */
#include <gtest/gtest.h>

#include "core/Version.h"

namespace
{
struct ParseCase
{
    const char* text;
    int major, minor, patch, build;
    bool beta;
    const char* shown;
};

// Fewer than three parts leaves every number zero, a b or B anywhere marks beta, and parts past
// the fourth are ignored. Leading spaces and signs and trailing non-digits are skipped, and a
// number too large for int stops at 2147483647. An all-zero version and "-1.0.0" both display as
// empty text.
const ParseCase parseCases[] = {
    { "1.3.29", 1, 3, 29, 0, false, "1.3.29" },
    { "2.0.1.5b", 2, 0, 1, 5, true, "2.0.1.5 (Beta)" },
    { "1.3.2b.0", 1, 3, 2, 0, true, "1.3.2 (Beta)" },
    { "1.3.29b", 1, 3, 29, 0, true, "1.3.29 (Beta)" },
    { "1.3.29B", 1, 3, 29, 0, true, "1.3.29 (Beta)" },
    { "1.3.29.0", 1, 3, 29, 0, false, "1.3.29" },
    { "1.3.29.7.9", 1, 3, 29, 7, false, "1.3.29.7" },
    { "0.0.0", 0, 0, 0, 0, false, "" },
    { "", 0, 0, 0, 0, false, "" },
    { "1.3", 0, 0, 0, 0, false, "" },
    { "7", 0, 0, 0, 0, false, "" },
    { "1..3", 1, 0, 3, 0, false, "1.0.3" },
    { "..", 0, 0, 0, 0, false, "" },
    { "1.3.x", 1, 3, 0, 0, false, "1.3.0" },
    { " 4. +5.\t6", 4, 5, 6, 0, false, "4.5.6" },
    { "12abc.3rc.9z", 12, 3, 9, 0, false, "12.3.9" },
    { "-1.0.0", -1, 0, 0, 0, false, "" },
    { "-1.2.0", -1, 2, 0, 0, false, "-1.2.0" },
    { "1.-2.3", 1, -2, 3, 0, false, "1.-2.3" },
    { "1.2.3.-4", 1, 2, 3, -4, false, "1.2.3" },
    { "0.0.0.1", 0, 0, 0, 1, false, "0.0.0.1" },
    { "1.2.b", 1, 2, 0, 0, true, "1.2.0 (Beta)" },
    { "99999999999.1.1", 2147483647, 1, 1, 0, false, "2147483647.1.1" },
};

// Google Test prints a failing parameter through PrintTo, so a failure names the text being
// parsed.
void PrintTo (const ParseCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }
} // namespace

class VersionParse : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P (VersionParse, ParsesAndPrints)
{
    const auto& c = GetParam();
    const Version v (c.text);

    EXPECT_EQ (v.major, c.major);
    EXPECT_EQ (v.minor, c.minor);
    EXPECT_EQ (v.patch, c.patch);
    EXPECT_EQ (v.build, c.build);
    EXPECT_EQ (v.beta, c.beta);
    EXPECT_EQ (v.toStringEx(), juce::String (c.shown));
}

INSTANTIATE_TEST_SUITE_P (Table, VersionParse, ::testing::ValuesIn (parseCases));

TEST (Version, DefaultIsUnsetAndEmpty)
{
    Version v;
    EXPECT_FALSE (v.isSet());
    EXPECT_TRUE (v.toStringEx().isEmpty());
}

TEST (Version, OrderingComparesNumberByNumberIgnoringBeta)
{
    struct Case
    {
        const char* a;
        const char* b;
        int expected;
    };

    const Case cases[] = {
        { "1.3.29", "1.3.29b", 0 },  { "1.3.29", "1.3.30", -1 }, { "1.4.0", "1.3.99", 1 }, { "2.0.0", "1.9.9.9", 1 },
        { "1.3.29.1", "1.3.29", 1 }, { "-1.0.0", "0.0.0", -1 },  { "1.3", "0.0.0", 0 },    { "10.0.0", "9.0.0", 1 },
    };

    for (const auto& c : cases)
    {
        const Version a (c.a), b (c.b);
        EXPECT_EQ (a.compare (b), c.expected) << c.a << " vs " << c.b;
        // Swapping the sides must negate the result, and both operators must agree with compare.
        EXPECT_EQ (b.compare (a), -c.expected) << c.b << " vs " << c.a;
        EXPECT_EQ (a > b, c.expected > 0);
        EXPECT_EQ (a < b, c.expected < 0);
    }
}
