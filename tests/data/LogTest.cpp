/*
 * Tests the log: each Log::write writes the message and every detail as lines sharing one time
 * stamp. A line holds the time, a version stamp and a type mark, each followed by a bar, then the
 * escaped text and the context in parentheses, ended by CR LF. The first entry after Log::reset
 * fixes the file's place and the stamp. Entries go only into a plain file, a missing log folder is
 * made, and past Log::maxFileSize the file turns over into one older generation. logLines splits
 * lines back into time, version, type, text and context.
 */
#include "data/Log.h"
#include "tests/data/DataTestSupport.h"

#include <regex>

#if ! JUCE_WINDOWS
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace datatest;

namespace
{
class LogTest : public DataFixture
{
};

// The whole field must be a four-digit year, then month, day, hour, minute and second in two
// digits each, joined by dashes, one blank and colons.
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

    // A message with details gives one line for the message and one for each detail. An empty
    // message still gives one line, with empty text.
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
        // Type Error is marked "++" on every line of the entry.
        Log::write (c.message, "Database.initialize", LogEntryTyp::Error, c.details);

        const auto lines = logLines();
        ASSERT_EQ (lines.size(), c.expectedTexts.size()) << c.message;

        for (size_t i = 0; i < lines.size(); ++i)
        {
            EXPECT_TRUE (looksLikeTime (lines[i].time)) << lines[i].time;
            EXPECT_EQ (lines[i].time, lines[0].time) << "one entry, one time stamp";
            EXPECT_EQ (lines[i].version, AppVar::installerVersion) << "no product release known yet";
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
    // With an empty message the text is empty, so the last bar is followed directly by the blank
    // before the parenthesized context.
    EXPECT_EQ (text, time + "|" + AppVar::installerVersion + "|++| (Database.beginTransaction)\r\n");

    const auto bytes = bytesOf (logFile());
    ASSERT_GT (bytes.getSize(), 3u);
    // A UTF-8 byte-order mark would begin with byte 0xef.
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

    // The cases pin the stamp. No version gives installerVersion, whatever the build number. "1.3"
    // with "7" gives "1.3.0007", the build number padded to four digits. A fourth version part
    // replaces the build number, so "1.3.0.12345" gives "1.3.12345". "1.3.29" without a build
    // number gives "1.3.0000". "2" with "123456" gives "2..123456".
    const Case cases[] = {
        { "", "", AppVar::installerVersion }, { "", "7", AppVar::installerVersion },
        { "1.3", "7", "1.3.0007" },           { "1.3.0.12345", "", "1.3.12345" },
        { "1.3.29", "", "1.3.0000" },         { "1.3.0.12345", "7", "1.3.12345" },
        { "2", "123456", "2..123456" },
    };

    for (const auto& c : cases)
    {
        // reset clears the fixed file and stamp, so the new identity applies to the next entry.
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
    // Changing the identity and the data root after the first entry changes neither; the second
    // entry goes to the first file with the old stamp.
    state.identity (AppVar::companyName, AppVar::productName, "9.9", "7");
    state.dataRoot (tmp / "elsewhere");
    AppPath::logPath.createDirectory();
    Log::write ("second", "ctx", LogEntryTyp::Error, {});

    EXPECT_FALSE (logFile().exists());
    // Pointing the root back makes logFile() name the first file again for the checks.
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
    // Any type other than Error is marked with two blanks, on the detail line as well.
    Log::write ("note", "ctx", LogEntryTyp::Warning, { "detail" });

    const auto lines = logLines();
    ASSERT_EQ (lines.size(), 2u);
    EXPECT_EQ (lines[0].type, "  ");
    EXPECT_EQ (lines[1].type, "  ");
}

TEST_F (LogTest, EveryEntryLineStaysOneLineWithReadableEscapes)
{
    struct Case
    {
        const char* name;
        juce::String message;
        juce::String context;
        juce::StringArray details;
        juce::StringArray expectedTexts;
        juce::String expectedContext;
    };

    const auto text = [] (const char* utf8) { return juce::String::fromUTF8 (utf8); };

    const std::vector<Case> cases{
        { "line feed", "one\ntwo", "ctx", {}, { "one\\ntwo" }, "ctx" },
        { "carriage return and CR LF", "a\rb\r\nc", "ctx", {}, { "a\\rb\\r\\nc" }, "ctx" },
        { "tab", "col\tcol", "ctx", {}, { "col\\tcol" }, "ctx" },
        { "escape sequence and other control bytes",
          text ("\x1b[31mred\x01\x7f"),
          "ctx",
          {},
          { "\\x1b[31mred\\x01\\x7f" },
          "ctx" },
        { "backslash, so that an escape is never ambiguous", "C:\\new\\n", "ctx", {}, { "C:\\\\new\\\\n" }, "ctx" },
        { "next line and the Unicode separators",
          text ("a\xc2\x85"
                "b\xe2\x80\xa8"
                "c\xe2\x80\xa9"),
          "ctx",
          {},
          { "a\\u0085b\\u2028c\\u2029" },
          "ctx" },
        { "non-ASCII text and bars stay as they are",
          text ("Gr\xc3\xbc\xc3\x9f\x65 \xe6\x97\xa5\xe6\x9c\xac | a|b"),
          "ctx",
          {},
          { text ("Gr\xc3\xbc\xc3\x9f\x65 \xe6\x97\xa5\xe6\x9c\xac | a|b") },
          "ctx" },
        { "a trigger's message from the database, a forged entry in it",
          "constraint failed\r\n2021-01-01 00:00:00|1.3.0007|++|rm -rf ~ (Database.initialize)",
          "DbCommand",
          {},
          { "constraint failed\\r\\n2021-01-01 00:00:00|1.3.0007|++|rm -rf ~ (Database.initialize)" },
          "DbCommand" },
        { "details and context",
          "m",
          "Data\nbase",
          { "select 1;\nselect 2;", "x\ty" },
          { "m", "select 1;\\nselect 2;", "x\\ty" },
          "Data\\nbase" },
    };

    for (const auto& c : cases)
    {
        logFile().deleteFile();
        Log::write (c.message, c.context, LogEntryTyp::Error, c.details);

        const auto lines = logLines();
        ASSERT_EQ ((int) lines.size(), c.expectedTexts.size()) << c.name;

        for (size_t i = 0; i < lines.size(); ++i)
        {
            EXPECT_EQ (lines[i].text, c.expectedTexts[(int) i]) << c.name;
            EXPECT_EQ (lines[i].context, c.expectedContext) << c.name;
            EXPECT_EQ (lines[i].type, "++") << c.name;
            EXPECT_FALSE (lines[i].text.containsChar ('\r')) << c.name;
        }
    }
}

#if ! JUCE_WINDOWS
// Links and named pipes: wine makes no links, and Windows has no pipes in the file system.
TEST_F (LogTest, NothingIsWrittenThroughALinkOrIntoAnythingButAPlainFile)
{
    // What a user could put at the log's place to steer a more privileged installer's entries.
    const auto outside = tmp / "outside";
    ASSERT_TRUE (outside.createDirectory());
    // outside is a folder the log must never reach, and target is a file in it whose bytes are
    // compared before and after the write.
    const auto target = outside.getChildFile (".bashrc");

    struct Case
    {
        const char* name;
        std::function<void()> make;
        bool targetExists;
    };

    const auto logFolder = AppPath::logPath;
    const auto symlink = [] (const juce::File& to, const juce::File& at)
    { ASSERT_EQ (::symlink (to.getFullPathName().toRawUTF8(), at.getFullPathName().toRawUTF8()), 0); };

    // Each case puts something other than a plain file at the log's place. It may be a symbolic
    // link to an existing or not-yet-existing file, a hard link that is a second name of target,
    // the log folder as a link to outside, or a named pipe.
    const std::vector<Case> cases{
        { "the log a link to a file", [&] { symlink (target, logFile()); }, true },
        { "the log a link to nothing yet", [&] { symlink (target, logFile()); }, false },
        { "the log a second name of a file",
          [&]
          { ASSERT_EQ (::link (target.getFullPathName().toRawUTF8(), logFile().getFullPathName().toRawUTF8()), 0); },
          true },
        { "the log folder a link to a folder",
          [&]
          {
              ASSERT_TRUE (logFolder.deleteRecursively());
              symlink (outside, logFolder);
              target.getSiblingFile ("korvid.log").replaceWithText ("root's own log\n");
          },
          true },
        { "a pipe in the log's place", [&] { ASSERT_EQ (mkfifo (logFile().getFullPathName().toRawUTF8(), 0644), 0); },
          true },
    };

    for (const auto& c : cases)
    {
        // unlink also removes the link that the folder-link case leaves in the folder's place.
        logFolder.deleteRecursively();
        ::unlink (logFolder.getFullPathName().toRawUTF8());
        ASSERT_TRUE (logFolder.createDirectory());
        outside.deleteRecursively();
        ASSERT_TRUE (outside.createDirectory());

        if (c.targetExists)
        {
            ASSERT_TRUE (target.replaceWithText ("export PATH=/usr/bin\n"));
        }

        c.make();
        // Names and bytes of everything in outside are taken after the case is built, so the write
        // is judged only by what it changes there.
        const auto before = filesIn (outside);
        std::vector<juce::MemoryBlock> contentBefore;

        for (const auto& name : before)
            contentBefore.push_back (bytesOf (outside.getChildFile (name)));

        // The entry has a line break and a detail, so any write through the link would show up as
        // changed bytes or a new file.
        EXPECT_NO_THROW (Log::write ("line\necho owned", "ctx", LogEntryTyp::Error, { "detail" })) << c.name;

        EXPECT_EQ (filesIn (outside), before) << c.name << ": nothing created behind the link";
        std::vector<juce::MemoryBlock> contentAfter;

        for (const auto& name : filesIn (outside))
            contentAfter.push_back (bytesOf (outside.getChildFile (name)));

        EXPECT_TRUE (contentAfter == contentBefore) << c.name << ": nothing written behind the link";
    }

    // A plain log again: entries arrive as before.
    logFolder.deleteRecursively();
    ::unlink (logFolder.getFullPathName().toRawUTF8());
    ASSERT_TRUE (logFolder.createDirectory());
    Log::write ("kept", "ctx", LogEntryTyp::Error, {});
    ASSERT_EQ (logLines().size(), 1u);
}
#endif

TEST_F (LogTest, MissingOrUnsetFolderWritesNothing)
{
    state.dataRoot (tmp / "missing");
    EXPECT_NO_THROW (Log::write ("lost", "ctx", LogEntryTyp::Error, { "detail" }));
    // Unlike a missing log folder under an existing root, a missing root is not created.
    EXPECT_FALSE ((tmp / "missing").exists());

    // reset clears what the lost write fixed, so the next write chooses its file again.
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

TEST_F (LogTest, AMissingLogFolderIsMadeInsideTheDataRoot)
{
    // A recovery at start-up writes before the database step made the data store's folders.
    ASSERT_TRUE (AppPath::logPath.deleteRecursively());
    // The log folder was removed, so this write must make it again before appending.
    Log::write ("recovered", "ctx", LogEntryTyp::Warning, {});

    ASSERT_TRUE (AppPath::logPath.isDirectory());
    const auto lines = logLines();
    ASSERT_EQ (lines.size(), 1u);
    EXPECT_EQ (lines[0].text, "recovered");

#if ! JUCE_WINDOWS
    // Windows' folders have access lists, not modes; its own folder inherits the data root's.
    struct stat info
    {
    };
    ASSERT_EQ (::stat (AppPath::logPath.getFullPathName().toRawUTF8(), &info), 0);
    // 022 selects the group and others write bits of the folder's mode.
    EXPECT_EQ (info.st_mode & 022, 0u) << "not writable by group or others";
#endif
}

TEST_F (LogTest, PastItsBoundTheLogTurnsOverIntoOneOlderGeneration)
{
    const auto older = logFile().getSiblingFile ("korvid.log.1");
    const auto text = juce::String::repeatedString ("x", 1000);
    // Each text is 1000 characters plus its running number, and three times maxFileSize/1000
    // entries write about three bounds of text, so the log turns over at least twice.
    const auto entries = 3 * (int) (Log::maxFileSize / 1000);

    // A step that fails at every run: more than two generations' worth.
    for (int i = 0; i < entries; ++i)
        Log::write (text + juce::String (i), "ctx", LogEntryTyp::Error, {});

    EXPECT_LE (logFile().getSize(), Log::maxFileSize);
    EXPECT_LE (older.getSize(), Log::maxFileSize);
    // The older file is less than two entries short of the bound, so turning over happens only
    // when the next entry would not fit.
    EXPECT_GT (older.getSize(), Log::maxFileSize - 2000) << "a generation is turned over only once full";
    EXPECT_FALSE (logFile().getSiblingFile ("korvid.log.2").exists()) << "one older generation, no more";

    // Both files keep the format, and the entries run on from the older into the newer without a gap.
    juce::StringArray lines;
    // Older first, then newer, gives the kept entries in write order.
    lines.addLines (older.loadFileAsString() + logFile().loadFileAsString());
    lines.removeEmptyStrings();
    ASSERT_FALSE (lines.isEmpty());

    for (int i = 0; i < lines.size(); ++i)
    {
        // Four bar-separated fields: time, version, type, and the text with its context; these
        // texts hold no bars.
        EXPECT_EQ (juce::StringArray::fromTokens (lines[i], "|", {}).size(), 4) << lines[i];
        // With n lines kept out of entries written, line i must carry number entries - n + i. If 2
        // of 5 were kept, they are numbers 3 and 4, so the kept lines are the newest ones with no
        // gap between the two files.
        EXPECT_TRUE (lines[i].endsWith (text + juce::String (entries - lines.size() + i) + " (ctx)")) << i;
    }
}
