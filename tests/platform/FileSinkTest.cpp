/*
 * Checks FileSink::replace, which writes new content under a name through a scratch copy. The
 * first test covers combinations of what stood at the name (nothing, a file, or a link to a file
 * outside), durable or not, and default or own scratch path. Each case must leave the full new
 * content, an untouched link target, no other names in the folder and a regular file with mode
 * 0644. The second test requires failures to leave things as they were: a folder at the name, a
 * missing parent folder, and a link planted at the default scratch path.
 */
#include "platform/FileSink.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;

    // Links are listed as themselves rather than followed, and the names are sorted so the
    // comparison is exact.
    for (const auto& item :
         folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        names.add (item.getFileName());

    names.sort (false);
    return names;
}
} // namespace

TEST (FileSinkTest, ReplaceLeavesTheWholeNewFileAndNothingElse)
{
    enum class Before
    {
        nothing,
        file,
        link
    };

    struct Case
    {
        Before before;
        bool durable;
        bool ownScratch;
    };

    const Case cases[] = {
        { Before::nothing, true, false },
        { Before::file, true, false },
        { Before::file, false, false },
        { Before::file, true, true },
        { Before::nothing, false, true },
    // No link cases on Windows here: wine 8's CreateSymbolicLinkW reports success and makes nothing.
#if ! defined(_WIN32)
        { Before::link, true, false },
        { Before::link, true, true },
#endif
    };

    for (const auto& c : cases)
    {
        TempFolder tmp;
        const auto folder = tmp / "data";
        const auto outside = tmp / "outside.txt";
        ASSERT_TRUE (folder.createDirectory().wasOk());
        ASSERT_TRUE (outside.replaceWithText ("not ours"));
        const auto file = folder.getChildFile ("value.json");

        if (c.before == Before::file)
        {
            // The old content is longer than the new, so leftover trailing bytes would show in the
            // content check.
            ASSERT_TRUE (file.replaceWithText ("old content, longer than the new one"));
        }
        else if (c.before == Before::link)
        {
            // A link at the name that points to outside.txt.
            ASSERT_TRUE (outside.createSymbolicLink (file, false));
        }

        // An empty File leaves the scratch path to FileSink; otherwise the scratch is a dot name
        // in the same folder.
        const auto scratch = c.ownScratch ? folder.getChildFile (".value-scratch") : juce::File();
        // The number behind Before, then the flags, to tell cases apart in messages.
        const auto label = juce::String ((int) c.before) + (c.durable ? " durable" : "") + (c.ownScratch ? " own" : "");

        const auto result = FileSink::replace (file, "{\"new\": 1}", c.durable, scratch);

        ASSERT_TRUE (result.wasOk()) << label << ": " << result.getErrorMessage();
        EXPECT_EQ (file.loadFileAsString(), "{\"new\": 1}") << label;
        EXPECT_EQ (outside.loadFileAsString(), "not ours") << label << ": a link at the name was followed";
        // Only value.json remains, so the scratch copy is gone and a link at the name was replaced
        // by the file.
        EXPECT_EQ (namesIn (folder), juce::StringArray ("value.json")) << label << ": a scratch copy stayed";

        FileInfo info;
        ASSERT_TRUE (FileSystem::lookAt (file, info));
        EXPECT_TRUE (info.isFile()) << label;
        EXPECT_EQ (info.mode, 0644) << label;
    }
}

TEST (FileSinkTest, AFailedReplaceKeepsWhatWasThereAndRemovesItsScratchCopy)
{
    TempFolder tmp;

    // A folder at the name: the rename fails after the copy was written.
    const auto folder = tmp / "data";
    // create() also makes the value.json folder, with a file named kept inside it.
    ASSERT_TRUE (folder.getChildFile ("value.json/kept").create().wasOk());
    const auto inFolder = FileSink::replace (folder.getChildFile ("value.json"), "new");
    EXPECT_TRUE (inFolder.failed());
    EXPECT_TRUE (inFolder.getErrorMessage().contains (folder.getChildFile ("value.json").getFullPathName()));
    // The scratch copy written before the failed rename was removed.
    EXPECT_EQ (namesIn (folder), juce::StringArray ("value.json"));
    EXPECT_TRUE (folder.getChildFile ("value.json/kept").existsAsFile());

    // A folder that is missing: nothing can be written, and nothing is.
    const auto missing = (tmp / "missing").getChildFile ("value.json");
    EXPECT_TRUE (FileSink::replace (missing, "new").failed());
    EXPECT_FALSE ((tmp / "missing").exists());

#if ! defined(_WIN32)
    // A link where the scratch copy goes is refused, not written through.
    const auto outside = tmp / "outside.txt";
    ASSERT_TRUE (outside.replaceWithText ("not ours"));
    // The path this test expects as the default scratch for other.json: a dot, the name, a dash
    // and the process id.
    const auto scratch = folder.getChildFile (".other.json-" + juce::String (Process::id()));
    ASSERT_TRUE (outside.createSymbolicLink (scratch, false));
    EXPECT_TRUE (FileSink::replace (folder.getChildFile ("other.json"), "new").failed());
    EXPECT_EQ (outside.loadFileAsString(), "not ours");
    EXPECT_FALSE (folder.getChildFile ("other.json").exists());
#endif
}
