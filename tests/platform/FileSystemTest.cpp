/*
 * Exercises the platform layer's file and process calls against real items in fresh temporary
 * folders. make() builds a file, a folder or a link at a name, each marked by a content string,
 * and describe() reads it back as its kind plus that mark, so comparing descriptions before and
 * after a call shows which item ended up at which name. The tests cover renameNoReplace against
 * each kind of target, swap between two names, lookAt versus lookThrough with descriptor-relative
 * opening and listing, and Process::isGone around a child's exit and reaping.
 */
#include "platform/FileSystem.h"
#include "platform/FileDescriptor.h"
#include "platform/Process.h"
#include "tests/support/TempFolder.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
/** What stands at a name before a rename, and what must stand at both names after it. */
enum class Item
{
    none,
    file,
    folder,
    link
};

// ASSERT_TRUE here returns only from make, so the calling test goes on, and a failed build shows
// up as a wrong description later.
void make (const juce::File& at, Item item, const juce::String& content)
{
    switch (item)
    {
        case Item::none:
            break;
        case Item::file:
            ASSERT_TRUE (at.replaceWithText (content));
            break;
        case Item::folder:
            ASSERT_TRUE (at.getChildFile ("inside").createDirectory().wasOk());
            ASSERT_TRUE (at.getChildFile ("inside/" + content).create().wasOk());
            break;
        case Item::link:
            // The link points at a sibling named elsewhere-<content> that is never made, so it
            // dangles; describe tells it apart by the target it records.
            ASSERT_TRUE (at.getSiblingFile ("elsewhere-" + content).createSymbolicLink (at, false));
            break;
    }
}

/** The item at a name, told apart by the content make() gave it. */
juce::String describe (const juce::File& at)
{
    FileInfo info;

    if (! FileSystem::lookAt (at, info))
        return "none";

    if (info.isLink())
        return "link " + juce::String (FileSystem::readLink (at).value_or ("?"));

    if (info.isFolder())
        return "folder " + at.getChildFile ("inside").findChildFiles (juce::File::findFiles, false)[0].getFileName();

    return "file " + at.loadFileAsString();
}
} // namespace

TEST (FileSystemTest, RenameWithoutReplacingNeverTouchesWhatStandsAtTheTarget)
{
    struct Case
    {
        Item from, to;
        bool moves;
    };

    // The last case puts a dangling link at the target: it still stands at that name, so the
    // rename must refuse with EEXIST.
    const Case cases[] = {
        { Item::file, Item::none, true },      { Item::folder, Item::none, true },  { Item::link, Item::none, true },
        { Item::file, Item::file, false },     { Item::file, Item::folder, false }, { Item::folder, Item::file, false },
        { Item::folder, Item::folder, false }, { Item::file, Item::link, false },
    };

    for (const auto& c : cases)
    {
        // A fresh folder per case, so nothing left by one case stands at from or to in the next.
        TempFolder tmp;
        const auto from = tmp / "from", to = tmp / "to";
        make (from, c.from, "old");
        make (to, c.to, "there");
        const auto wasFrom = describe (from), wasTo = describe (to);
        const auto label = wasFrom + " -> " + wasTo;

        const auto moved = FileSystem::renameNoReplace (from, to);
        // errno is read at once, because the describe() calls that follow may change it.
        const auto error = errno;

        // ASSERT ends the whole test at the first case whose outcome is wrong, before the checks
        // below that depend on it.
        ASSERT_EQ (moved, c.moves) << label;

        if (c.moves)
        {
            EXPECT_EQ (describe (to), wasFrom) << label;
            EXPECT_EQ (describe (from), "none") << label;
        }
        else
        {
            EXPECT_EQ (error, EEXIST) << label;
            EXPECT_EQ (describe (to), wasTo) << label;
            EXPECT_EQ (describe (from), wasFrom) << label;
        }
    }
}

TEST (FileSystemTest, SwapTradesTheNamesOfAnyTwoItems)
{
    const std::pair<Item, Item> cases[] = { { Item::file, Item::file },
                                            { Item::file, Item::folder },
                                            { Item::folder, Item::folder },
                                            { Item::link, Item::file } };

    for (const auto& [first, second] : cases)
    {
        TempFolder tmp;
        const auto a = tmp / "a", b = tmp / "b";
        make (a, first, "one");
        make (b, second, "two");
        const auto wasA = describe (a), wasB = describe (b);

        ASSERT_TRUE (FileSystem::swap (a, b)) << wasA << " <-> " << wasB << ": " << std::strerror (errno);
        EXPECT_EQ (describe (a), wasB);
        EXPECT_EQ (describe (b), wasA);
    }

    TempFolder tmp;
    make (tmp / "a", Item::file, "one");
    // Swapping with a name where nothing stands must fail with ENOENT and leave the existing item
    // as it was.
    EXPECT_FALSE (FileSystem::swap (tmp / "a", tmp / "missing"));
    EXPECT_EQ (errno, ENOENT);
    EXPECT_EQ (describe (tmp / "a"), "file one");
}

TEST (FileSystemTest, LinksAreDescribedNotFollowedUnlessAsked)
{
    TempFolder tmp;
    make (tmp / "folder", Item::folder, "x");
    ASSERT_TRUE ((tmp / "folder").createSymbolicLink (tmp / "link", false));
    // Five bytes, so the size read through the descriptor below is 5.
    ASSERT_TRUE ((tmp / "folder/inside/x").replaceWithText ("12345"));

    FileInfo info;
    ASSERT_TRUE (FileSystem::lookAt (tmp / "link", info));
    EXPECT_TRUE (info.isLink());
    ASSERT_TRUE (FileSystem::lookThrough (tmp / "link", info));
    EXPECT_TRUE (info.isFolder());

    // Opening without following refuses the link; the folder itself opens, and its entries are seen as they are.
    EXPECT_LT (FileDescriptor::open (tmp / "link", FileDescriptor::folderOnly | FileDescriptor::noFollow), 0);
    const auto fd = FileDescriptor::open (tmp / "folder", FileDescriptor::folderOnly | FileDescriptor::noFollow);
    ASSERT_GE (fd, 0);

    std::vector<std::string> names;
    ASSERT_TRUE (FileDescriptor::listFolder (fd, names));
    // Only inside is listed, so the listing leaves out the . and .. entries.
    EXPECT_EQ (names, std::vector<std::string> ({ "inside" }));

    // The listing leaves the descriptor open and usable.
    ASSERT_TRUE (FileDescriptor::infoAt (fd, "inside", info));
    EXPECT_TRUE (info.isFolder());
    const auto inside = FileDescriptor::openAt (fd, "inside", FileDescriptor::folderOnly | FileDescriptor::noFollow);
    ASSERT_GE (inside, 0);
    ASSERT_TRUE (FileDescriptor::infoAt (inside, "x", info));
    EXPECT_TRUE (info.isFile());
    EXPECT_EQ (info.size, 5);
    EXPECT_EQ (FileDescriptor::close (inside), 0);
    EXPECT_EQ (FileDescriptor::close (fd), 0);
}

TEST (FileSystemTest, AProcessIsGoneOnlyOnceReaped)
{
    EXPECT_FALSE (Process::isGone (Process::id()));
    // Another user's process (init's) exists, even where it may not be signalled.
    EXPECT_FALSE (Process::isGone (1));

    const auto child = ::fork();
    ASSERT_GE (child, 0);

    // _exit, not exit, so the child runs none of the atexit handlers or stream flushes it
    // inherited from the test process.
    if (child == 0)
        ::_exit (0);

    // A zombie is still there until its parent reaps it.
    juce::Thread::sleep (50);
    EXPECT_FALSE (Process::isGone (child));
    int status = 0;
    ASSERT_EQ (::waitpid (child, &status, 0), child);
    EXPECT_TRUE (Process::isGone (child));
}
