#include "data/Log.h"
#include "tests/data/DataTestSupport.h"

#include <regex>

using namespace datatest;

namespace
{
class LogTest : public DataFixture
{
};

bool looksLikeTime (const juce::String& text)
{
    return std::regex_match (text.toStdString(), std::regex (R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"));
}
} // namespace

TEST_F (LogTest, EntryLinesFollowTheLineFormat)
{
    struct Case
    {
        juce::String message;
        juce::StringArray details;
        std::vector<juce::String> expectedTexts;
    };

    const std::vector<Case> cases{
        { "no such table: X", {}, { "no such table: X" } },
        { "failed",
          { "create table A (x);", "insert into A values (1);" },
          { "failed", "create table A (x);", "insert into A values (1);" } },
        { {}, {}, { {} } },
    };

    for (const auto& c : cases)
    {
        logFile().deleteFile();
        Log::write (c.message, "Database.initialize", LogEntryTyp::Error, c.details);

        const auto lines = logLines();
        ASSERT_EQ (lines.size(), c.expectedTexts.size()) << c.message;

        for (size_t i = 0; i < lines.size(); ++i)
        {
            EXPECT_TRUE (looksLikeTime (lines[i].time)) << lines[i].time;
            EXPECT_EQ (lines[i].time, lines[0].time) << "one entry, one time stamp";
            EXPECT_EQ (lines[i].version, "..0000");
            EXPECT_EQ (lines[i].type, "++");
            EXPECT_EQ (lines[i].text, c.expectedTexts[i]);
            EXPECT_EQ (lines[i].context, "Database.initialize");
        }
    }
}

TEST_F (LogTest, ExactBytesOfAnEmptyMessage)
{
    Log::write ({}, "Database.beginTransaction", LogEntryTyp::Error, {});

    const auto text = logFile().loadFileAsString();
    const auto time = text.upToFirstOccurrenceOf ("|", false, false);
    EXPECT_TRUE (looksLikeTime (time));
    EXPECT_EQ (text, time + "|..0000|++| (Database.beginTransaction)\r\n");

    const auto bytes = bytesOf (logFile());
    ASSERT_GT (bytes.getSize(), 3u);
    EXPECT_NE ((juce::uint8) bytes[0], 0xef) << "no byte-order mark";
}

TEST_F (LogTest, VersionStamp)
{
    struct Case
    {
        const char* version;
        const char* buildNo;
        const char* stamp;
    };

    const Case cases[] = {
        { "", "", "..0000" },         { "1.3", "7", "1.3.0007" },          { "1.3.0.12345", "", "1.3.12345" },
        { "1.3.29", "", "1.3.0000" }, { "1.3.0.12345", "7", "1.3.12345" }, { "2", "123456", "2..123456" },
    };

    for (const auto& c : cases)
    {
        Log::reset();
        logFile().deleteFile();
        state.identity (AppVar::companyName, AppVar::productName, c.version, c.buildNo);

        Log::write ("x", "ctx", LogEntryTyp::Error, {});

        const auto lines = logLines();
        ASSERT_EQ (lines.size(), 1u);
        EXPECT_EQ (lines[0].version, c.stamp) << c.version << " / " << c.buildNo;
    }
}

TEST_F (LogTest, FileAndStampAreFixedByTheFirstEntry)
{
    state.identity (AppVar::companyName, AppVar::productName, "1.3", "7");
    Log::write ("first", "ctx", LogEntryTyp::Error, {});

    const auto firstFile = logFile();
    state.identity (AppVar::companyName, AppVar::productName, "9.9", "7");
    state.dataRoot (tmp / "elsewhere");
    AppPath::logPath.createDirectory();
    Log::write ("second", "ctx", LogEntryTyp::Error, {});

    EXPECT_FALSE (logFile().exists());
    state.dataRoot (tmp.get());
    ASSERT_EQ (logFile(), firstFile);

    const auto lines = logLines();
    ASSERT_EQ (lines.size(), 2u) << "entries are appended to the one file";
    EXPECT_EQ (lines[0].text, "first");
    EXPECT_EQ (lines[1].text, "second");
    EXPECT_EQ (lines[1].version, "1.3.0007");
}

TEST_F (LogTest, OtherTypesAreMarkedWithTwoBlanks)
{
    Log::write ("note", "ctx", LogEntryTyp::Warning, { "detail" });

    const auto lines = logLines();
    ASSERT_EQ (lines.size(), 2u);
    EXPECT_EQ (lines[0].type, "  ");
    EXPECT_EQ (lines[1].type, "  ");
}

TEST_F (LogTest, TextIsWrittenUnchanged)
{
    const auto unicode = juce::String::fromUTF8 ("Gr\xc3\xbc\xc3\x9f\x65 \xe6\x97\xa5\xe6\x9c\xac | a|b");
    Log::write (unicode, "ctx", LogEntryTyp::Error, {});
    Log::write ("one\ntwo", "ctx", LogEntryTyp::Error, {});

    const auto text = logFile().loadFileAsString();
    EXPECT_TRUE (text.contains ("|++|" + unicode + " (ctx)\r\n"));
    EXPECT_TRUE (text.contains ("|++|one\ntwo (ctx)\r\n")) << "a line break in a message splits its line";
}

TEST_F (LogTest, MissingOrUnsetFolderWritesNothing)
{
    state.dataRoot (tmp / "missing");
    EXPECT_NO_THROW (Log::write ("lost", "ctx", LogEntryTyp::Error, { "detail" }));
    EXPECT_FALSE ((tmp / "missing").exists());

    Log::reset();
    state.dataRoot (juce::File());
    const juce::File atRoot ("/korvid.log");
    const bool existedBefore = atRoot.exists();
    EXPECT_NO_THROW (Log::write ("lost", "ctx", LogEntryTyp::Error, {}));
    EXPECT_EQ (atRoot.exists(), existedBefore) << "an unset log folder must not mean the root folder";

    // Once a folder is set, the next entry fixes the file there.
    state.dataRoot (tmp.get());
    Log::write ("kept", "ctx", LogEntryTyp::Error, {});
    ASSERT_EQ (logLines().size(), 1u);
}
