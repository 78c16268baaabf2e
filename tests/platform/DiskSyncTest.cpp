/*
 * Checks that DiskSync::createFolder makes every missing level of a nested path with the expected
 * mode under various umasks, and leaves the mode of an existing parent alone.
 */
#include "platform/DiskSync.h"
#include "tests/support/FileMode.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace
{
/** Sets the process's umask for one case and puts the old one back. */
struct ScopedUmask
{
    // umask is process-wide, so it is set only around the call and put back when the scope ends.
    explicit ScopedUmask (mode_t mask)
        : old (::umask (mask))
    {
    }

    ~ScopedUmask() { ::umask (old); }

    const mode_t old;
};
} // namespace

TEST (DiskSyncTest, CreatedFoldersGetTheirModeWhateverTheUmask)
{
    struct Case
    {
        mode_t umask;
        std::optional<mode_t> exact;
        // With an exact mode the expected value is that mode; otherwise it is 0755 with the
        // umask's bits cleared, so 027 gives 0750 while 002 still gives 0755.
        int expected;
    };

    // Without an exact mode the umask may take rights away, but group and others never get to write.
    const Case cases[] = {
        { 077, 0755, 0755 }, { 000, 0755, 0755 }, { 022, 0755, 0755 }, { 077, {}, 0700 },
        { 000, {}, 0755 },   { 022, {}, 0755 },   { 002, {}, 0755 },   { 027, std::nullopt, 0750 },
    };

    for (const auto& c : cases)
    {
        TempFolder tmp;
        const auto existing = tmp / "existing";
        ASSERT_TRUE (existing.createDirectory());
        // 0777 on the existing folder shows whether createFolder touched it.
        ASSERT_EQ (::chmod (existing.getFullPathName().toRawUTF8(), 0777), 0);
        const auto deepest = existing.getChildFile ("a/b/c");

        juce::Result made = juce::Result::ok();
        {
            const ScopedUmask mask (c.umask);
            made = DiskSync::createFolder (deepest, c.exact);
        }

        std::ostringstream label;
        // The umask is printed in octal to match the table.
        label << "umask " << std::oct << c.umask << (c.exact ? " exact" : "");
        ASSERT_TRUE (made.wasOk()) << label.str() << ": " << made.getErrorMessage();

        for (const auto& level : { existing.getChildFile ("a"), existing.getChildFile ("a/b"), deepest })
            EXPECT_EQ (fileModeOf (level), c.expected) << label.str() << ": " << level.getFullPathName();

        EXPECT_EQ (fileModeOf (existing), 0777) << label.str() << ": a folder that was there is left as it is";
    }
}
