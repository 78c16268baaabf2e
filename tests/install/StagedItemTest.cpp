/*
 * Exercises StagedItem, which gives a new item a path of its own beside a target, places it at the
 * target while setting whatever stood there aside under a dot name, and then either restores the
 * earlier state or commits. The parameterised test runs once for each kind of earlier item
 * (nothing, a file, a folder and, off Windows, a dangling link). Within one StagedItem's lifetime
 * it runs place then restore, and in a second it runs place then commit. Dot-named leftovers in
 * the folder show what is still set aside. A last test shows place refusing to put a file over a
 * folder.
 */
#include "install/engine/StagedItem.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
struct TargetCase
{
    const char* name;
    std::function<void (const juce::File&)> makeOld; // the item at the target before; none when empty
};

// Names of the dot-prefixed items directly in folder, without recursing; their count is the number
// of set-aside items still present.
juce::StringArray hidden (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, ".*"))
        names.add (f.getFileName());
    return names;
}

/** What stands at path: "link", "file:<text>", "folder:<text of its file x>" or "none". */
juce::String standing (const juce::File& path)
{
    // The link check goes first because the other two checks follow the link, so a dangling link
    // would otherwise read as none.
    if (path.isSymbolicLink())
        return "link";
    if (path.isDirectory())
        return "folder:" + path.getChildFile ("x").loadFileAsString();
    if (path.existsAsFile())
        return "file:" + path.loadFileAsString();
    return "none";
}
} // namespace

class StagedItemTest : public ::testing::TestWithParam<TargetCase>
{
};

TEST_P (StagedItemTest, PlaceRestoreAndCommit)
{
    TempFolder tmp;
    const auto target = tmp / "Korvid.vst3";

    // The Nothing case has an empty function, so nothing is created.
    if (GetParam().makeOld)
        GetParam().makeOld (target);

    // Kept to compare with what restore brings back.
    const auto before = standing (target);

    {
        StagedItem staged (target);
        ASSERT_TRUE (staged.getPath().createDirectory());
        ASSERT_TRUE (staged.getPath().getChildFile ("x").replaceWithText ("new"));
        // The new item here is a folder and place gets true; the last test places a file and
        // passes false.
        const auto placed = staged.place (true);
        ASSERT_TRUE (placed.wasOk()) << placed.getErrorMessage();
        EXPECT_EQ (standing (target), "folder:new");
        // One dot-named item is expected when something stood at the target, and none when it was
        // empty.
        EXPECT_EQ (hidden (tmp.get()).size(), before == "none" ? 0 : 1) << "the old item waits, hidden";

        const auto restored = staged.restore();
        ASSERT_TRUE (restored.wasOk()) << restored.getErrorMessage();
        EXPECT_EQ (standing (target), before);
    }
    // Checked after the scope ends, so this covers what StagedItem's destructor leaves behind
    // after a restore.
    EXPECT_TRUE (hidden (tmp.get()).isEmpty()) << "the restored new item goes with its owner";

    {
        StagedItem staged (target);
        ASSERT_TRUE (staged.getPath().createDirectory());
        ASSERT_TRUE (staged.getPath().getChildFile ("x").replaceWithText ("newer"));
        const auto placed = staged.place (true);
        ASSERT_TRUE (placed.wasOk()) << placed.getErrorMessage();
        staged.commit();
    }
    EXPECT_EQ (standing (target), "folder:newer");
    // Checked after destruction: after a commit the set-aside old item no longer exists, and the
    // new folder stays.
    EXPECT_TRUE (hidden (tmp.get()).isEmpty()) << "the old item is gone after the commit";
}

// Wine makes no links (CreateSymbolicLinkW reports success and makes nothing): the Windows build leaves the dangling
// link out rather than let wine's answer stand for Windows'.
#if JUCE_WINDOWS
#define KORVID_DANGLING_LINK_CASE
#else
// The leading comma lets the macro append one more case to the Values list; the case makes a link
// at the target pointing to a sibling named gone that is never created.
#define KORVID_DANGLING_LINK_CASE                                                                                      \
    , TargetCase                                                                                                       \
    {                                                                                                                  \
        "DanglingLink", [] (const juce::File& t)                                                                       \
        { ASSERT_TRUE (t.getSiblingFile ("gone").createSymbolicLink (t, true)); }                                      \
    }
#endif

// The case name becomes the suffix of each test's name.
INSTANTIATE_TEST_SUITE_P (
    Targets, StagedItemTest,
    ::testing::Values (TargetCase{ "Nothing", {} },
                       TargetCase{ "File", [] (const juce::File& t) { ASSERT_TRUE (t.replaceWithText ("old file")); } },
                       TargetCase{ "Folder",
                                   [] (const juce::File& t)
                                   {
                                       ASSERT_TRUE (t.createDirectory());
                                       ASSERT_TRUE (t.getChildFile ("x").replaceWithText ("old folder"));
                                   } } KORVID_DANGLING_LINK_CASE),
    [] (const ::testing::TestParamInfo<TargetCase>& info) { return std::string (info.param.name); });

TEST (StagedItem, AFolderInTheWayOfAFileIsLeftAlone)
{
    TempFolder tmp;
    const auto target = tmp / "manual.pdf";
    ASSERT_TRUE (target.createDirectory());
    StagedItem staged (target);
    // The new item is a plain file while a folder stands at the target; place (false) must fail
    // with a message naming the target and leave the folder as it was.
    ASSERT_TRUE (staged.getPath().replaceWithText ("new"));
    const auto placed = staged.place (false);
    EXPECT_TRUE (placed.failed());
    EXPECT_EQ (placed.getErrorMessage(), "A folder is in the way: " + target.getFullPathName());
    EXPECT_TRUE (target.isDirectory());
}
