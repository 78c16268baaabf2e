/*
 * Checks that FileSettings gives a value only when its path is a plain file of no more than
 * maxValueSize bytes, holding valid UTF-8 with no zero byte. A link, pipe, folder, missing file,
 * oversized file or invalid content all read as the empty string. Each case clears the path,
 * builds one kind of entry there and reads it once.
 */
#include "data/FileSettings.h"
#include "tests/data/DataTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace datatest;

namespace
{
class FileSettingsTest : public DataFixture
{
protected:
    void SetUp() override
    {
        DataFixture::SetUp();
        // Creates AppPath::dataPath before each test; a failed ASSERT here stops the test before
        // any case runs.
        ASSERT_TRUE (AppPath::dataPath.createDirectory());
    }

    juce::File valueFile() const { return juce::File (FileSettings::getFileName (FileSettings::last_backup_no)); }
};
} // namespace

TEST_F (FileSettingsTest, OnlyASmallPlainFileOfUtf8TextIsAValue)
{
    const auto outside = tmp / "outside.txt";

    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> make;
        juce::String expected;
    };

    // Returns a maker that writes the given bytes. std::string keeps embedded zero bytes, which
    // the three-byte case needs.
    const auto bytes = [] (const std::string& content)
    { return [content] (const juce::File& f) { ASSERT_TRUE (f.replaceWithData (content.data(), content.size())); }; };

    const std::vector<Case> cases{
        { "a number", bytes ("7"), "7" },
        { "valid non-ASCII text", bytes ("7 \xc3\xbc"), juce::String::fromUTF8 ("7 \xc3\xbc") },
        { "lone 0xff bytes", bytes ("7\xff\xff"), "" },
        { "a sequence cut at the end", bytes ("7\xe2\x82"), "" },
        { "a zero byte inside", bytes (std::string ("7\0\xff", 3)), "" },
        { "larger than any value", bytes (std::string ((size_t) FileSettings::maxValueSize + 1, '7')), "" },
        { "a link to another file",
          [&] (const juce::File& f)
          {
              ASSERT_TRUE (outside.replaceWithText ("9"));
              ASSERT_EQ (::symlink (outside.getFullPathName().toRawUTF8(), f.getFullPathName().toRawUTF8()), 0);
          },
          "" },
        { "a pipe", [] (const juce::File& f) { ASSERT_EQ (mkfifo (f.getFullPathName().toRawUTF8(), 0644), 0); }, "" },
        { "a folder", [] (const juce::File& f) { ASSERT_TRUE (f.createDirectory()); }, "" },
        { "nothing", [] (const juce::File&) {}, "" },
    };

    for (const auto& c : cases)
    {
        // deleteRecursively clears a file or folder left by the previous case, and unlink removes
        // the symbolic link left by the link case.
        valueFile().deleteRecursively();
        ::unlink (valueFile().getFullPathName().toRawUTF8());
        c.make (valueFile());

        EXPECT_EQ (FileSettings::get (FileSettings::last_backup_no), c.expected) << c.name;
    }
}
