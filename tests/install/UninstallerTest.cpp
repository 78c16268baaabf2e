/*
 * Checks Uninstaller against a release that InstallFixture installs into a temporary tree. The
 * fixture's uninstall helper reads the receipt from the data folder and passes it, with the
 * fixture's user and common roots, to Uninstaller. The tests cover several cases: only the
 * release's items and its plug-in cache entries are removed while user data and other products'
 * files stay; file events arrive in order with the receipt last; items already gone are tolerated;
 * foreign files inside the bundle block everything; and any item that cannot be set aside leaves
 * the whole tree unchanged. The inotify, foreign-file and fault tests use POSIX calls and are
 * built only off Windows.
 */
#include "install/lifecycle/Uninstaller.h"
#include "install/InstallFixture.h"
#include "install/lifecycle/ReceiptCheck.h"

#include <map>

#if ! JUCE_WINDOWS
#include "support/ChildProcess.h"

#include <grp.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace
{
#if ! JUCE_WINDOWS
// User and group id that the unprivileged fault case switches to and hands the tree to.
constexpr uid_t nobody = 65534;

/** Every item below root with what it holds: the same text means the same tree. */
juce::String snapshotOf (const juce::File& root)
{
    juce::StringArray lines;

    // Recursive, so a difference anywhere below root changes the text; folders end in a slash and
    // files carry their SHA-256.
    for (const auto& f : root.findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
        lines.add (f.getRelativePathFrom (root)
                   + (f.isDirectory() ? juce::String ("/") : " " + ReceiptCheck::sha256Of (f)));

    // Sorted case-sensitively so that the text does not depend on the order the listing returns.
    lines.sort (false);
    return lines.joinIntoString ("\n");
}

/** The text body returned in a forked child (see inChild), or why the child did not end normally. */
juce::String childText (const std::function<juce::String()>& body)
{
    // Any end other than a normal exit with status 0 becomes the fixed text, which no expected
    // report matches.
    const auto outcome = inChild (body);
    return WIFEXITED (outcome.status) && WEXITSTATUS (outcome.status) == 0 ? outcome.report
                                                                           : juce::String ("child died");
}
#endif

/** The user's data and other products' files around an installed release, and what Max caches. */
struct Surroundings
{
    // Items in kept must still hold their own text after the uninstall; items in removed must be
    // gone.
    juce::Array<juce::File> kept, removed;

    explicit Surroundings (const InstallFixture& f)
    {
        const auto data = f.dataFolder.getChildFile ("data");
        // The user's database, backups, backup counter and log, a note in the help folder, and
        // another product's device, bundle and plug-in cache entry.
        kept = { data.getChildFile ("korvid.db"),
                 data.getChildFile ("backup/Korvid_1.bak"),
                 data.getChildFile ("backup/Korvid_2.bak"),
                 data.getChildFile ("last_backup_no.val"),
                 f.dataFolder.getChildFile ("log/korvid.log"),
                 f.help().getChildFile ("notes.txt"),
                 f.max.getChildFile ("Other.amxd"),
                 f.vst3.getChildFile ("Other.vst3/Contents/Info.plist"),
                 AppPath::getMaxPluginCacheDirectory (f.userRoot).getChildFile ("Other.vst3info") };
        // The device under its former name and the release's two cache entries under both roots
        // are expected to go.
        removed = { f.max.getChildFile (ProductLayout::formerDeviceName) };

        for (const auto& root : { f.userRoot, f.commonRoot })
            for (const auto* name : { "Korvid.vst3info", "Korvid_Fx.vst3info" })
                removed.add (AppPath::getMaxPluginCacheDirectory (root).getChildFile (name));
    }

    void put() const
    {
        // Every file gets text naming itself, so a kept file whose content changed is caught.
        for (const auto& list : { kept, removed })
            for (const auto& f : list)
                ASSERT_TRUE (InstallFixture::put (f, "their own " + f.getFileName()));
    }
};
} // namespace

class UninstallerTest : public InstallFixture
{
public:
    InstallOutcome uninstall()
    {
        // EXPECT rather than ASSERT because this helper returns a value; a missing receipt yields
        // a default-constructed outcome.
        const auto receipt = Receipt::read (dataFolder);
        EXPECT_TRUE (receipt.has_value());

        if (! receipt)
            return {};

        Uninstaller uninstaller;
        // The fixture's roots, so the cache entries the uninstaller handles are the ones under the
        // temporary tree.
        uninstaller.userRoot = userRoot;
        uninstaller.commonRoot = commonRoot;
        return uninstaller.uninstall (*receipt, dataFolder);
    }
};

TEST_F (UninstallerTest, RemovesExactlyTheReleaseAndKeepsTheUsersData)
{
    ASSERT_TRUE (install()) << errorMessage;
    // Added after the install, so these files sit around the installed release.
    const Surroundings around (*this);
    around.put();

    const auto outcome = uninstall();
    ASSERT_TRUE (outcome.success) << outcome.message;
    // The message must say the user's data was kept and must name the data folder.
    EXPECT_TRUE (outcome.message.contains ("were kept")) << outcome.message;
    EXPECT_TRUE (outcome.message.contains (dataFolder.getFullPathName())) << outcome.message;

    for (const auto& item : { bundle(), device(), manual(), Receipt::fileIn (dataFolder) })
        EXPECT_FALSE (StagedItem::itemExists (item)) << item.getFullPathName();

    for (const auto& f : around.removed)
        EXPECT_FALSE (f.exists()) << f.getFullPathName();

    for (const auto& f : around.kept)
        EXPECT_EQ (f.loadFileAsString(), "their own " + f.getFileName()) << f.getFullPathName();

    // The help folder itself remains, holding the note checked above.
    EXPECT_TRUE (help().isDirectory()) << "the data folder stays whole";

    // No dot-named set-aside copy may be left in any of the four folders.
    for (const auto& folder : { vst3, max, help(), dataFolder })
        EXPECT_TRUE (hiddenItems (folder).isEmpty()) << folder.getFullPathName();

    EXPECT_FALSE (Receipt::read (dataFolder).has_value()) << "nothing is installed any more";
}

#if ! JUCE_WINDOWS
// The order of events comes from inotify.
TEST_F (UninstallerTest, TheReceiptGoesAfterEveryItem)
{
    ASSERT_TRUE (install()) << errorMessage;

    // One inotify queue keeps the order of events across all its watches.
    const auto fd = inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
    // IN_NONBLOCK makes the read loop below end once the queue is empty instead of waiting.
    ASSERT_GE (fd, 0);
    // Maps each watch descriptor to its folder's name, for labelling events.
    std::map<int, juce::String> folders;

    // Only deletions and moves away are watched, so creating and writing files adds no events.
    for (const auto& folder : { vst3, max, help(), dataFolder })
        folders[inotify_add_watch (fd, folder.getFullPathName().toRawUTF8(), IN_DELETE | IN_MOVED_FROM)] =
            folder.getFileName();

    ASSERT_TRUE (uninstall().success);

    juce::StringArray events;
    // Aligned for inotify_event so that records can be read in place.
    alignas (inotify_event) char buffer[65536];

    // read returns -1 once the non-blocking queue is empty, which ends the loop.
    for (ssize_t n; (n = read (fd, buffer, sizeof (buffer))) > 0;)
        for (auto* p = buffer; p < buffer + n;)
        {
            const auto* event = reinterpret_cast<const inotify_event*> (p);
            // A zero len means the event carries no name.
            const auto name = juce::String::fromUTF8 (event->len > 0 ? event->name : "");

            // The receipt's temporary file and flushes make no such events; only what goes counts.
            events.add (folders[event->wd] + "/" + (name.startsWith (".") ? juce::String ("hidden") : name) + " "
                        + ((event->mask & IN_MOVED_FROM) != 0 ? "aside" : "removed"));
            // Each record is the fixed header followed by len bytes of name and padding.
            p += sizeof (inotify_event) + event->len;
        }

    // The expected list also shows every item moved aside before any set-aside copy is deleted,
    // and the receipt deleted only after all of them.
    close (fd);
    // The record of the uninstall is in place (its temporary file renamed) before the first item moves, and
    // retired after the receipt.
    EXPECT_EQ (events.joinIntoString ("\n"),
               juce::StringArray ({ "Korvid/hidden aside", "Max MIDI Effect/=(Korvid)=.amxd aside",
                                    "VST3/Korvid.vst3 aside", "help/Korvid_User_Manual_en.pdf aside",
                                    "Max MIDI Effect/hidden removed", "VST3/hidden removed", "help/hidden removed",
                                    "Korvid/receipt.json removed", "Korvid/install-pending.json removed" })
                   .joinIntoString ("\n"));
}
#endif

TEST_F (UninstallerTest, ItemsAlreadyMissingAreFine)
{
    ASSERT_TRUE (install()) << errorMessage;
    // The manual and the bundle are removed by hand before the uninstall; the device is left.
    ASSERT_TRUE (manual().deleteFile());
    ASSERT_TRUE (bundle().deleteRecursively());

    const auto outcome = uninstall();
    // The uninstall succeeds even though two items were already missing, and the rest still goes.
    ASSERT_TRUE (outcome.success) << outcome.message;
    EXPECT_FALSE (device().exists()) << outcome.message;
    EXPECT_FALSE (Receipt::fileIn (dataFolder).exists());
}

#if ! JUCE_WINDOWS
// Links, rights and mount points: the cases of the platforms that have them (wine makes no links and ignores
// rights).
TEST_F (UninstallerTest, KeepsEverythingWhenTheBundleHoldsFilesItDidNotInstall)
{
    // A file or a link someone put into the bundle is theirs: nothing goes, and the message names it.
    ASSERT_TRUE (install()) << errorMessage;
    // A file inside the bundle that the release did not install.
    const auto added = bundle().getChildFile ("Contents/Resources/user added.txt");
    ASSERT_TRUE (put (added, "x"));
    const auto outside = tmp / "outside.txt";
    ASSERT_TRUE (put (outside, "keep"));
    const auto link = bundle().getChildFile ("Contents/link");
    // A symbolic link inside the bundle pointing outside it; outside.txt must keep its text, so
    // the link must not be followed.
    ASSERT_EQ (::symlink (outside.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

    const auto outcome = uninstall();
    // The uninstall fails as a whole: the message names both foreign entries, and every item and
    // the receipt stay.
    EXPECT_FALSE (outcome.success);
    EXPECT_TRUE (outcome.message.contains ("holds files that KORVID did not install")) << outcome.message;
    EXPECT_TRUE (outcome.message.contains (added.getFullPathName())) << outcome.message;
    EXPECT_TRUE (outcome.message.contains (link.getFullPathName())) << outcome.message;
    EXPECT_EQ (added.loadFileAsString(), "x");
    EXPECT_EQ (outside.loadFileAsString(), "keep");
    EXPECT_TRUE (device().existsAsFile()) << "nothing was removed";
    EXPECT_TRUE (manual().existsAsFile());
    EXPECT_TRUE (Receipt::fileIn (dataFolder).existsAsFile());

    // Once they are moved out, the uninstall goes through.
    ASSERT_TRUE (added.deleteFile());
    ASSERT_TRUE (link.deleteFile());
    // With both removed, the same receipt now lets the uninstall succeed and the bundle go.
    EXPECT_TRUE (uninstall().success);
    EXPECT_FALSE (bundle().exists());
}

//==============================================================================
namespace
{
// One fault case: stuck picks the installed item that must fail to move, and the flag chooses how
// it is made to fail.
struct StuckCase
{
    const char* name;
    std::function<juce::File (const InstallFixture&)> stuck;
    /** As nobody, with the item's folder read-only; otherwise as root, with the item a mount point. */
    bool unprivileged;
};
} // namespace

class UninstallFaultTest : public UninstallerTest, public ::testing::WithParamInterface<StuckCase>
{
};

TEST_P (UninstallFaultTest, NothingIsRemovedWhenOneItemCannotBeSetAside)
{
    // Both setups need root: the bind mount directly, and the read-only case to hand the tree to
    // nobody.
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting and changing users need root";

    const auto& c = GetParam();
    ASSERT_TRUE (install()) << errorMessage;
    const Surroundings around (*this);
    around.put();
    const auto stuck = c.stuck (*this);

    if (c.unprivileged)
    {
        // Root ignores modes: the uninstall runs as nobody, who owns everything but the stuck item's folder.
        for (const auto& f : tmp.get().findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
            ASSERT_EQ (::lchown (f.getFullPathName().toRawUTF8(), nobody, nobody), 0);
        // findChildFiles does not include the root folder itself, so the root is changed
        // separately.
        ASSERT_EQ (::chown (tmp.get().getFullPathName().toRawUTF8(), nobody, nobody), 0);
        // Without write permission on its folder, the item cannot be renamed away; 0555 keeps the
        // folder readable and searchable.
        ASSERT_EQ (::chmod (stuck.getParentDirectory().getFullPathName().toRawUTF8(), 0555), 0);
    }

    // Taken after the setup, so it holds the state that the uninstall must leave untouched.
    const auto before = snapshotOf (tmp.get());
    // The body runs in a forked child, so dropping to nobody or entering a new mount namespace
    // never reaches the test process, which stays root to put the mode back.
    const auto report = childText (
        [this, &c, stuck]
        {
            if (c.unprivileged)
            {
                // Groups and gid are dropped before uid, since after setresuid the process could
                // no longer change them.
                if (setgroups (0, nullptr) != 0 || setresgid (nobody, nobody, nobody) != 0
                    || setresuid (nobody, nobody, nobody) != 0)
                    return juce::String ("could not become nobody");
            }
            else
            {
                // The mount namespace is unshared and made recursively private so nothing
                // propagates back, and the item is bind-mounted onto itself; the mount ends with
                // the child's namespace.
                const auto path = stuck.getFullPathName().toRawUTF8();

                // A mount point cannot be renamed (EBUSY).
                if (unshare (CLONE_NEWNS) != 0 || mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                    || mount (path, path, nullptr, MS_BIND, nullptr) != 0)
                    return "could not mount: " + juce::String (strerror (errno));
            }

            const auto outcome = uninstall();
            // The first line says ok or failed, and the rest is the outcome's message.
            return juce::String (outcome.success ? "ok" : "failed") + "\n" + outcome.message;
        });

    if (c.unprivileged)
    {
        // Restored after the child has ended; the snapshot ignores modes, so this does not affect
        // the comparison below.
        ASSERT_EQ (::chmod (stuck.getParentDirectory().getFullPathName().toRawUTF8(), 0755), 0);
    }

    // The strerror texts for EACCES and EBUSY, the errors each setup is built to cause.
    const auto reason = c.unprivileged ? "Permission denied" : "Device or resource busy";
    EXPECT_EQ (report, "failed\nCouldn't delete existing file:\n" + stuck.getFullPathName() + "\n\nReason:\n" + reason);
    // The whole tree must be unchanged, with the receipt still readable.
    EXPECT_EQ (snapshotOf (tmp.get()), before) << "every item, cache and the receipt as they were";
    EXPECT_TRUE (Receipt::read (dataFolder).has_value());
}

// Three mounted cases, one for each item, and the read-only case for the manual.
INSTANTIATE_TEST_SUITE_P (
    Items, UninstallFaultTest,
    ::testing::Values (StuckCase{ "DeviceMounted", [] (const InstallFixture& f) { return f.device(); }, false },
                       StuckCase{ "BundleMounted", [] (const InstallFixture& f) { return f.bundle(); }, false },
                       StuckCase{ "ManualMounted", [] (const InstallFixture& f) { return f.manual(); }, false },
                       StuckCase{ "ManualsFolderReadOnly", [] (const InstallFixture& f) { return f.manual(); }, true }),
    [] (const ::testing::TestParamInfo<StuckCase>& info) { return std::string (info.param.name); });
#endif
