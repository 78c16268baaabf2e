/*
 * Runs installs in child processes under forced faults, then checks the exact failure message and
 * that nothing on disk changed. The faults are read-only folders, a file-size limit, items
 * bind-mounted onto themselves so they cannot be renamed, small tmpfs disks, read-only bind
 * mounts, a blocked scratch path for the receipt, and stop signals. For the read-only folders, a
 * root run drops to nobody so that file modes count. Each child returns a text report for the
 * parent to compare, and snapshotOf taken before and after proves the tree byte-identical. The
 * mount cases need root and a private mount namespace, so their mounts end with the child.
 */
#include "install/InstallFixture.h"
#include "install/engine/Receipt.h"
#include "platform/StopSignal.h"
#include "support/ChildProcess.h"

#include <csignal>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

namespace
{
// The user and group id a root run drops to; giveToNobody hands the temporary tree to the same id
// so the child can still write where the modes allow.
constexpr uid_t nobody = 65534;

/** Root ignores file modes: the child becomes nobody, for whom they count. */
bool becomeUnprivileged()
{
    // A non-root run is already subject to file modes.
    if (geteuid() != 0)
        return true;

    // The groups go before the user id, because once the process is nobody it may no longer change
    // its groups; any failing step makes the whole call false.
    return setgroups (0, nullptr) == 0 && setresgid (nobody, nobody, nobody) == 0
           && setresuid (nobody, nobody, nobody) == 0;
}

void giveToNobody (const juce::File& folder)
{
    // Without root no owner can be changed, and none needs to be.
    if (geteuid() != 0)
        return;

    ASSERT_EQ (chown (folder.getFullPathName().toRawUTF8(), nobody, nobody), 0);

    // lchown changes a link itself rather than what it points to.
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
        ASSERT_EQ (lchown (f.getFullPathName().toRawUTF8(), nobody, nobody), 0);
}

// An ASSERT here ends only this helper; the calling test goes on.
void setMode (const juce::File& f, mode_t mode) { ASSERT_EQ (chmod (f.getFullPathName().toRawUTF8(), mode), 0); }

/** The child's report of an installation: "ok" or "failed", then the error message. */
juce::String reportOf (bool ok, const InstallFixture& f)
{
    // A successful install must leave errorMessage empty, since the tests then expect exactly "ok"
    // and a newline.
    return juce::String (ok ? "ok" : "failed") + "\n" + f.errorMessage;
}

// prepare runs before ownership goes to nobody; readOnly picks the folder or file to lock; message
// is the expected error, empty for success; after checks what is left.
struct ReadOnlyCase
{
    const char* name;
    std::function<void (InstallFixture&)> prepare;
    std::function<juce::File (const InstallFixture&)> readOnly;
    std::function<juce::String (const InstallFixture&)> message;
    std::function<void (const InstallFixture&)> after;
};

// Both texts must match the transaction's messages exactly, line breaks included.
juce::String copyFailure (const juce::File& item, const juce::String& reason)
{
    return "Couldn't copy new file:\n" + item.getFullPathName() + "\n\nReason:\n" + reason;
}

juce::String deleteFailure (const juce::File& item)
{
    return "Couldn't delete existing file:\n" + item.getFullPathName();
}
} // namespace

class ReadOnlyFolderTest : public InstallFixture, public ::testing::WithParamInterface<ReadOnlyCase>
{
};

TEST_P (ReadOnlyFolderTest, ReportsTheFolderThatCannotBeWritten)
{
    const auto& c = GetParam();
    // Prepared items are made before giveToNobody, so they belong to nobody too.
    c.prepare (*this);
    giveToNobody (tmp.get());
    const auto folder = c.readOnly (*this);
    // A folder loses its write permission; a locked file loses it too, though its folder stays
    // writable.
    setMode (folder, folder.isDirectory() ? 0555 : 0444);

    // The change of identity happens only in the child, so the parent keeps the rights it needs to
    // restore modes and clean up.
    const auto outcome = inChild (
        [this]
        {
            // If the child cannot become nobody it reports that instead, which matches no expected
            // text.
            if (! becomeUnprivileged())
                return juce::String ("could not become nobody");

            const auto ok = install();
            return reportOf (ok, *this);
        });

    // Modes are restored before any ASSERT can end the test, so the temporary folder can still be
    // removed.
    setMode (folder, folder.isDirectory() ? 0755 : 0644);
    ASSERT_TRUE (WIFEXITED (outcome.status));
    const auto message = c.message (*this);
    // An empty expected message means the install should succeed.
    EXPECT_EQ (outcome.report, (message.isEmpty() ? "ok\n" : "failed\n") + message);
    c.after (*this);

    // No destination that exists may keep a hidden leftover of the attempt.
    for (const auto& f : { max, vst3, help() })
    {
        if (f.isDirectory())
        {
            EXPECT_TRUE (hiddenItems (f).isEmpty()) << f.getFullPathName();
        }
    }
}

INSTANTIATE_TEST_SUITE_P (
    Faults, ReadOnlyFolderTest,
    ::testing::Values (
        ReadOnlyCase{ "MaxFolder", [] (InstallFixture&) {}, [] (const InstallFixture& f) { return f.max; },
                      [] (const InstallFixture& f) { return copyFailure (f.device(), "Access denied."); },
                      [] (const InstallFixture& f)
                      {
                          EXPECT_FALSE (f.dataFolder.exists()) << "nothing is written before every check passed";
                          EXPECT_FALSE (f.device().exists());
                      } },
        ReadOnlyCase{ "MaxFolderWithOldDevice",
                      [] (InstallFixture& f) { ASSERT_TRUE (InstallFixture::put (f.device(), "old")); },
                      [] (const InstallFixture& f) { return f.max; },
                      [] (const InstallFixture& f) { return deleteFailure (f.device()); },
                      [] (const InstallFixture& f) { EXPECT_EQ (f.device().loadFileAsString(), "old"); } },
        ReadOnlyCase{ "Vst3Folder", [] (InstallFixture& f) { ASSERT_TRUE (f.vst3.createDirectory()); },
                      [] (const InstallFixture& f) { return f.vst3; },
                      [] (const InstallFixture& f) { return copyFailure (f.bundle(), "Access denied."); },
                      [] (const InstallFixture& f)
                      {
                          EXPECT_FALSE (f.device().exists()) << "no device without the bundle";
                          EXPECT_FALSE (f.bundle().exists());
                      } },
        ReadOnlyCase{ "Vst3FolderWithOldBundle",
                      [] (InstallFixture& f)
                      { ASSERT_TRUE (InstallFixture::put (f.bundle().getChildFile ("Contents/Info.plist"), "old")); },
                      [] (const InstallFixture& f) { return f.vst3; },
                      [] (const InstallFixture& f) { return deleteFailure (f.bundle()); },
                      [] (const InstallFixture& f) {
                          // The old bundle's tree is left exactly as planted.
                          EXPECT_EQ (InstallFixture::tree (f.bundle()),
                                     juce::StringArray ("Contents/", "Contents/Info.plist"));
                      } },
        // Read-only old files in writable folders are replaced: only the folders count.
        ReadOnlyCase{ "OldFilesOnly",
                      [] (InstallFixture& f)
                      {
                          // A read-only manual in a writable help folder, while readOnly locks the
                          // old device file itself.
                          ASSERT_TRUE (InstallFixture::put (f.device(), "old"));
                          ASSERT_TRUE (InstallFixture::put (f.manual(), "old"));
                          setMode (f.manual(), 0444);
                      },
                      [] (const InstallFixture& f) { return f.device(); },
                      [] (const InstallFixture&) { return juce::String(); },
                      [] (const InstallFixture& f)
                      {
                          // Both files now hold the new release's contents instead of the short
                          // old text.
                          EXPECT_EQ (f.device().getSize(), 233854);
                          EXPECT_EQ (f.manual().getSize(), 475816);
                      } },
        ReadOnlyCase{ "HelpFolder", [] (InstallFixture& f) { ASSERT_TRUE (f.help().createDirectory()); },
                      [] (const InstallFixture& f) { return f.help(); },
                      [] (const InstallFixture& f) { return copyFailure (f.manual(), "No write-access"); },
                      [] (const InstallFixture& f)
                      {
                          // The manual is checked before the bundle and the device go in, so none
                          // of the three appears.
                          EXPECT_FALSE (f.bundle().exists()) << "no bundle without the manual";
                          EXPECT_FALSE (f.device().exists());
                          EXPECT_FALSE (f.manual().exists());
                      } },
        ReadOnlyCase{ "ManualThatCannotBeDeleted",
                      [] (InstallFixture& f) { ASSERT_TRUE (InstallFixture::put (f.manual(), "old")); },
                      [] (const InstallFixture& f) { return f.help(); },
                      [] (const InstallFixture& f) { return deleteFailure (f.manual()); },
                      [] (const InstallFixture& f) { EXPECT_EQ (f.manual().loadFileAsString(), "old"); } },
        ReadOnlyCase{ "DataFolder", [] (InstallFixture& f) { ASSERT_TRUE (f.dataFolder.createDirectory()); },
                      [] (const InstallFixture& f) { return f.dataFolder; },
                      [] (const InstallFixture& f) {
                          // The help folder lies below the data folder, so a locked data folder
                          // shows up as the help path failing.
                          return "Couldn't create help-path:\n" + f.help().getFullPathName()
                                 + "\n\nReason:\nPermission denied";
                      },
                      [] (const InstallFixture& f) { EXPECT_FALSE (f.help().exists()); } },
        ReadOnlyCase{ "ParentOfDataFolder",
                      [] (InstallFixture& f)
                      { ASSERT_TRUE (f.userRoot.getChildFile ("Application Support").createDirectory()); },
                      [] (const InstallFixture& f) { return f.userRoot.getChildFile ("Application Support"); },
                      [] (const InstallFixture& f) {
                          // The data folder lies below userRoot/Application Support, so locking
                          // that parent stops the data folder itself from being made.
                          return "Couldn't create data-path:\n" + f.dataFolder.getFullPathName()
                                 + "\n\nReason:\nPermission denied";
                      },
                      [] (const InstallFixture& f) { EXPECT_FALSE (f.device().exists()); } }),
    [] (const ::testing::TestParamInfo<ReadOnlyCase>& info) { return std::string (info.param.name); });

//==============================================================================
using DiskFaultTest = InstallFixture;

TEST_F (DiskFaultTest, FileSizeLimitLeavesNoPartialBundle)
{
    // An old bundle whose tree must survive the failed copy.
    ASSERT_TRUE (put (bundle().getChildFile ("Contents/Info.plist"), "old"));
    // Half the plug-in's binary, the largest file: every smaller one fits.
    const auto half = (rlim_t) shippedBinarySize() / 2;
    // With, say, a 10 MB binary the limit is 5 MB, so every other file, the manual included, is
    // written whole and only the binary's write fails.
    ASSERT_GT (half, (rlim_t) BinaryData::userManual_pdfSize);

    const auto outcome = inChild (
        [this, half]
        {
            // Writes past the limit fail with EFBIG instead of killing the process.
            signal (SIGXFSZ, SIG_IGN);
            // Soft and hard limits alike, so the child cannot raise them again.
            const rlimit limit{ half, half };
            setrlimit (RLIMIT_FSIZE, &limit);
            const auto ok = install();
            return reportOf (ok, *this);
        });

    ASSERT_TRUE (WIFEXITED (outcome.status));
    const auto korvid = bundle().getChildFile (shippedBinary);
    // The failure names the bundle as the item, and its reason names the binary inside it.
    EXPECT_EQ (outcome.report, "failed\n"
                                   + copyFailure (bundle(), "Failed to write to target file: "
                                                                + korvid.getFullPathName() + " (File too large)"));
    // The bundle is still the one planted: the new copy never replaced it.
    EXPECT_EQ (tree (bundle()), juce::StringArray ("Contents/", "Contents/Info.plist"));
    EXPECT_TRUE (hiddenItems (vst3).isEmpty());
    EXPECT_TRUE (hiddenItems (max).isEmpty());
    EXPECT_FALSE (device().exists()) << "the device waits for the bundle";
}

TEST_F (DiskFaultTest, KilledRunKeepsTheOldBundleAndTheNextRunCleansUp)
{
    ASSERT_TRUE (install()) << errorMessage;
    // A file the new release does not ship, so its presence shows which bundle is in place.
    const auto marker = bundle().getChildFile ("Contents/Resources/FromOlderRelease.nib");
    ASSERT_TRUE (put (marker, "older"));
    const auto before = tree (bundle());

    // Past the file-size limit the default action of SIGXFSZ kills the child in the middle of
    // writing the plug-in's executable.
    const auto half = (rlim_t) shippedBinarySize() / 2;
    // The limit must lie above the manual's size so that the kill comes during the binary and not
    // earlier.
    ASSERT_GT (half, (rlim_t) BinaryData::userManual_pdfSize);
    const auto outcome = inChild (
        [this, half]
        {
            // No core file is written when the signal ends the child.
            const rlimit noCore{ 0, 0 };
            setrlimit (RLIMIT_CORE, &noCore);
            const rlimit limit{ half, half };
            setrlimit (RLIMIT_FSIZE, &limit);
            install();
            // Reached only if the limit did not kill the child; this report then shows in the
            // failing assertion below.
            return juce::String ("not killed");
        });

    ASSERT_TRUE (WIFSIGNALED (outcome.status)) << outcome.report;
    EXPECT_EQ (WTERMSIG (outcome.status), SIGXFSZ);
    EXPECT_EQ (tree (bundle()), before) << "the old bundle stays whole";
    EXPECT_EQ (bundle().getChildFile (shippedBinary).getSize(), shippedBinarySize());
    // Exactly one hidden item remains beside the old bundle.
    EXPECT_EQ (hiddenItems (vst3).size(), 1) << "the killed run's unfinished copy";

    // The next install clears that leftover and replaces the bundle whole, which removes the
    // marker.
    ASSERT_TRUE (install()) << errorMessage;
    EXPECT_TRUE (hiddenItems (vst3).isEmpty());
    EXPECT_FALSE (marker.exists());
}

//==============================================================================
namespace
{
/** A file's size and CRC-32, or its whole text when it is small. */
juce::String fingerprint (const juce::File& f)
{
    juce::MemoryBlock bytes;
    f.loadFileAsData (bytes);

    // Files under 256 bytes, such as the planted old items, are compared by their text.
    if (bytes.getSize() < 256)
        return bytes.toString().quoted();

    // Larger ones are compared by size and by zlib's CRC-32, started from 0 and printed in hex.
    return juce::String ((juce::int64) bytes.getSize()) + " bytes, CRC "
           + juce::String::toHexString (
               (int) crc32 (0, static_cast<const Bytef*> (bytes.getData()), (uInt) bytes.getSize()));
}

/** Every item below root, hidden ones too, with each file's fingerprint: equal snapshots mean a
    byte-identical tree. */
juce::String snapshotOf (const juce::File& root)
{
    juce::StringArray lines;

    // Recursive, directories included: each line is the path relative to root, with a trailing
    // slash for a directory and a fingerprint for a file.
    for (const auto& f : root.findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
        lines.add (f.getRelativePathFrom (root) + (f.isDirectory() ? juce::String ("/") : " " + fingerprint (f)));

    // Sorting makes the snapshot independent of the order in which the folder listing comes back.
    lines.sort (false);
    return lines.joinIntoString ("\n");
}

/** What a former release left: an old device, bundle and manual, the former device file, Max's
    cached plug-in descriptions and a file of someone else's. */
void putFormerRelease (InstallFixture& f, bool device, bool bundle)
{
    // The VST3 folder always exists, even without an old bundle.
    ASSERT_TRUE (f.vst3.createDirectory());
    if (device)
    {
        ASSERT_TRUE (InstallFixture::put (f.device(), "old device"));
    }
    if (bundle)
    {
        ASSERT_TRUE (InstallFixture::put (f.bundle().getChildFile ("Contents/Info.plist"), "old plist"));
        ASSERT_TRUE (InstallFixture::put (f.bundle().getChildFile ("Contents/MacOS/Korvid"), "old code"));
        ASSERT_TRUE (InstallFixture::put (f.bundle().getChildFile ("Contents/Resources/Old.nib"), "old nib"));
    }
    ASSERT_TRUE (InstallFixture::put (f.manual(), "old manual"));
    // The former device file must vanish after a successful install and stay after a failed one.
    ASSERT_TRUE (InstallFixture::put (f.max.getChildFile (ProductLayout::formerDeviceName), "former device"));
    // A file that is not the product's, which every snapshot comparison requires to stay
    // untouched.
    ASSERT_TRUE (InstallFixture::put (f.max.getChildFile ("Other.amxd"), "someone else's"));

    // Two cached descriptions in each root's Max plug-in cache, the user's and the common one.
    for (const auto& root : { f.userRoot, f.commonRoot })
        for (const auto* name : { "Korvid.vst3info", "Korvid_Fx.vst3info" })
            ASSERT_TRUE (
                InstallFixture::put (AppPath::getMaxPluginCacheDirectory (root).getChildFile (name), "cached"));
}

/** A private mount namespace for the calling child, so that its mounts end with it. */
juce::String privateMounts()
{
    // A new mount namespace alone may still share mounts with the parent's; marking / private,
    // recursively, keeps the child's mounts from reaching it.
    if (unshare (CLONE_NEWNS) != 0 || mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return "could not unshare: " + juce::String (strerror (errno));

    // Empty text means success; any other text becomes the child's report.
    return {};
}

struct PlacementCase
{
    const char* name;
    bool oldDevice, oldBundle;
    // The item that is bind-mounted onto itself to block its placement.
    std::function<juce::File (const InstallFixture&)> stuck;
};
} // namespace

class PlacementFaultTest : public InstallFixture, public ::testing::WithParamInterface<PlacementCase>
{
};

TEST_P (PlacementFaultTest, EveryDestinationIsAsBefore)
{
    // Bind mounts and new mount namespaces need root; other runs skip the test.
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting needs root";

    const auto& c = GetParam();
    putFormerRelease (*this, c.oldDevice, c.oldBundle);
    // Taken in the parent before the child mounts anything.
    const auto before = snapshotOf (tmp.get());
    const auto stuck = c.stuck (*this);

    // An item that is a mount point cannot be renamed (EBUSY): its placement fails after all three
    // new items were staged and the items before it were placed.
    const auto outcome = inChild (
        [this, stuck]
        {
            if (const auto error = privateMounts(); error.isNotEmpty())
                return error;

            const auto path = stuck.getFullPathName().toRawUTF8();
            // Mounting the item over itself makes it a mount point, which rename refuses.
            if (mount (path, path, nullptr, MS_BIND, nullptr) != 0)
                return "could not mount: " + juce::String (strerror (errno));

            const auto ok = install();
            // Every byte was staged, yet the install failed: its progress must not have said done.
            return reportOf (ok, *this) + (progressCompleted() ? "\n--\nprogress completed" : "");
        });

    ASSERT_TRUE (WIFEXITED (outcome.status));
    // The blocked item is the one the transaction could not remove to make way for the new one.
    EXPECT_EQ (outcome.report, "failed\n" + deleteFailure (stuck));
    // Items placed before the blocked one were put back, so the tree matches byte for byte.
    EXPECT_EQ (snapshotOf (tmp.get()), before) << "old items, former device file and Max caches as they were";

    // With the fault gone the same install goes through.
    ASSERT_TRUE (install()) << errorMessage;
    EXPECT_EQ (device().getSize(), 233854);
    // Success also removes the former device file and the old bundle's stray nib.
    EXPECT_FALSE (max.getChildFile (ProductLayout::formerDeviceName).exists());
    EXPECT_FALSE (bundle().getChildFile ("Contents/Resources/Old.nib").exists());
}

INSTANTIATE_TEST_SUITE_P (
    Placements, PlacementFaultTest,
    ::testing::Values (PlacementCase{ "AtTheDevice", true, true, [] (const InstallFixture& f) { return f.device(); } },
                       PlacementCase{ "AtTheBundle", true, true, [] (const InstallFixture& f) { return f.bundle(); } },
                       PlacementCase{ "AtTheBundleWithoutAnOldDevice", false, true,
                                      [] (const InstallFixture& f) { return f.bundle(); } },
                       PlacementCase{ "AtTheManual", true, true, [] (const InstallFixture& f) { return f.manual(); } },
                       PlacementCase{ "AtTheManualWithoutOldDeviceOrBundle", false, false,
                                      [] (const InstallFixture& f) { return f.manual(); } }),
    [] (const ::testing::TestParamInfo<PlacementCase>& info) { return std::string (info.param.name); });

//==============================================================================
namespace
{
struct PreflightCase
{
    const char* name;
    std::function<juce::File (const InstallFixture&)> folder;
    const char* tmpfsSize; // nullptr: a read-only bind mount instead
    std::function<juce::String (const InstallFixture&)> expected;
};

/** The two numbers of a "... X MB needed, Y MB free" reason. */
bool readSpace (const juce::String& message, double& needed, double& available)
{
    // From "... Not enough disk space: 5.2 MB needed, 3.9 MB free" the reason is "5.2 MB needed,
    // 3.9 MB free", which gives needed 5.2 and available 3.9.
    const auto reason = message.fromLastOccurrenceOf ("Not enough disk space: ", false, false);
    needed = reason.upToFirstOccurrenceOf (" MB needed, ", false, false).getDoubleValue();
    available = reason.fromFirstOccurrenceOf (" MB needed, ", false, false).getDoubleValue();
    // True only when both figures carry one decimal in exactly that form; the outputs are set
    // either way.
    return reason.matchesWildcard ("*.? MB needed, *.? MB free", false);
}
} // namespace

class PreflightTest : public InstallFixture, public ::testing::WithParamInterface<PreflightCase>
{
};

TEST_P (PreflightTest, ChangesNothingOnDisk)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting needs root";

    const auto& c = GetParam();
    // Lays out the old items on the real folders before the child mounts over one of them.
    putFormerRelease (*this, true, true);
    const auto folder = c.folder (*this);

    const auto outcome = inChild (
        [this, &c, folder]
        {
            if (const auto error = privateMounts(); error.isNotEmpty())
                return error;

            const auto path = folder.getFullPathName().toRawUTF8();

            // Either a small tmpfs over the folder, which hides what it held, or the folder bound
            // onto itself and remounted read-only, since a bind mount takes the read-only flag
            // only through a second, remounting call.
            if (c.tmpfsSize != nullptr)
            {
                if (mount ("none", path, "tmpfs", 0, (juce::String ("size=") + c.tmpfsSize).toRawUTF8()) != 0)
                    return "could not mount: " + juce::String (strerror (errno));

                // The small disk holds the old items in its turn.
                putFormerRelease (*this, true, true);
            }
            else if (mount (path, path, nullptr, MS_BIND, nullptr) != 0
                     || mount (nullptr, path, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            {
                return "could not mount: " + juce::String (strerror (errno));
            }

            // Taken inside the child after mounting, so it shows what the install itself sees.
            const auto before = snapshotOf (tmp.get());
            const auto ok = install();
            // The changed-or-unchanged trailer follows a "--" line and is cut off again in the
            // parent.
            return reportOf (ok, *this) + "\n--\n" + (snapshotOf (tmp.get()) == before ? "unchanged" : "changed");
        });

    ASSERT_TRUE (WIFEXITED (outcome.status));
    const auto expected = c.expected (*this);
    const auto report = outcome.report.upToLastOccurrenceOf ("\n--\n", false, false);
    EXPECT_TRUE (outcome.report.endsWith ("\n--\nunchanged")) << outcome.report;

    // Disk-space reasons carry figures the case does not fix, so only the prefix is compared, and
    // needed must exceed free.
    if (c.tmpfsSize != nullptr)
    {
        double needed = 0, available = 0;
        EXPECT_TRUE (report.startsWith ("failed\n" + expected)) << report;
        EXPECT_TRUE (readSpace (report, needed, available)) << report;
        EXPECT_GT (needed, available);
    }
    else
    {
        // A read-only folder fails on removing the old item, with an exact message.
        EXPECT_EQ (report, "failed\n" + expected);
    }
}

INSTANTIATE_TEST_SUITE_P (
    Folders, PreflightTest,
    ::testing::Values (
        PreflightCase{ "SmallDiskUnderTheVst3Folder", [] (const InstallFixture& f) { return f.vst3; }, "4m",
                       [] (const InstallFixture& f) { return copyFailure (f.bundle(), "Not enough disk space: "); } },
        PreflightCase{ "SmallDiskUnderTheDataFolder", [] (const InstallFixture& f) { return f.dataFolder; }, "384k",
                       [] (const InstallFixture& f) { return copyFailure (f.manual(), "Not enough disk space: "); } },
        PreflightCase{ "SmallDiskUnderTheMaxFolder", [] (const InstallFixture& f) { return f.max; }, "192k",
                       [] (const InstallFixture& f) { return copyFailure (f.device(), "Not enough disk space: "); } },
        PreflightCase{ "ReadOnlyVst3Folder", [] (const InstallFixture& f) { return f.vst3; }, nullptr,
                       [] (const InstallFixture& f) { return deleteFailure (f.bundle()); } },
        PreflightCase{ "ReadOnlyHelpFolder", [] (const InstallFixture& f) { return f.help(); }, nullptr,
                       [] (const InstallFixture& f) { return deleteFailure (f.manual()); } },
        PreflightCase{ "ReadOnlyMaxFolder", [] (const InstallFixture& f) { return f.max; }, nullptr,
                       [] (const InstallFixture& f) { return deleteFailure (f.device()); } }),
    [] (const ::testing::TestParamInfo<PreflightCase>& info) { return std::string (info.param.name); });

TEST_F (DiskFaultTest, AReceiptThatCannotBeWrittenPutsTheEarlierInstallBack)
{
    ASSERT_TRUE (install()) << errorMessage;
    const auto before = snapshotOf (tmp.get());
    // The receipt's path in the data folder.
    const auto receipt = Receipt::fileIn (dataFolder);

    // The receipt's scratch copy cannot be made (a folder holds its name), so its write fails once every item has
    // taken its place.
    const auto outcome = inChild (
        [this, receipt]
        {
            // The scratch name comes from the child's own process id: for a receipt named r and
            // pid 4242 it is ".r-4242" beside the receipt, and a folder there makes the scratch
            // write fail.
            const auto scratch = receipt.getSiblingFile ("." + receipt.getFileName() + "-" + juce::String (getpid()));

            if (! scratch.createDirectory())
                return juce::String ("could not plant the folder");

            const auto ok = install();
            // Removed in the child, so the parent's snapshot sees only what the install left.
            scratch.deleteRecursively();
            return reportOf (ok, *this);
        });

    ASSERT_TRUE (WIFEXITED (outcome.status));
    EXPECT_TRUE (outcome.report.startsWith ("failed\nCouldn't write the receipt of the installation:\n"
                                            + receipt.getFullPathName()))
        << outcome.report;
    // The message must also report the rollback.
    EXPECT_TRUE (outcome.report.contains ("The earlier installation was put back as it was.")) << outcome.report;
    EXPECT_EQ (snapshotOf (tmp.get()), before) << "the items, the receipt and nothing else as they were";
    // The journal is gone once the earlier install is back.
    EXPECT_FALSE (InstallJournal::fileIn (dataFolder).exists());
}

namespace
{
/** When a stop request comes: before the install begins, or while it stages its items. */
struct StopCase
{
    const char* name;
    int signal;
    bool whileStaging;
};
} // namespace

class StopRequestTest : public InstallFixture, public ::testing::WithParamInterface<StopCase>
{
};

TEST_P (StopRequestTest, UndoesTheStagingAndChangesNothing)
{
    const auto& c = GetParam();
    putFormerRelease (*this, true, true);
    const auto before = snapshotOf (tmp.get());

    const auto outcome = inChild (
        [this, &c]
        {
            // While this scope lives, a stop signal is to be noted instead of ending the child,
            // which the parent checks through a normal exit.
            const StopSignal::Scope watching;

            // In this case the signal arrives before install is called.
            if (! c.whileStaging)
                std::raise (c.signal);

            auto withPayload = request;
            InstallTransaction installer (withPayload);
            configure (installer);
            bool raised = false;
            // The progress callback raises the signal once, at the first report with bytes
            // written.
            const auto result = installer.install (
                [&] (uint64_t written, uint64_t)
                {
                    if (c.whileStaging && written > 0 && ! raised)
                        raised = std::raise (c.signal) == 0;
                });

            // stoppedBy is printed as the signal's number, which the parent compares with the
            // case's.
            return juce::String (result.success ? "ok" : "failed") + "\n" + juce::String (result.stoppedBy) + "\n"
                   + result.message;
        });

    ASSERT_TRUE (WIFEXITED (outcome.status)) << "the signal did not end the process";
    EXPECT_EQ (outcome.report, "failed\n" + juce::String (c.signal) + "\nThe installation was stopped by "
                                   + StopSignal::nameOf (c.signal)
                                   + " before anything took its place. Nothing was changed.");
    EXPECT_EQ (snapshotOf (tmp.get()), before) << "no staged copy, no record, every old item in place";
}

// SIGINT is tried both before the start and while staging; SIGTERM and SIGHUP are tried only while
// staging.
INSTANTIATE_TEST_SUITE_P (Signals, StopRequestTest,
                          ::testing::Values (StopCase{ "InterruptBeforeTheStart", SIGINT, false },
                                             StopCase{ "InterruptWhileStaging", SIGINT, true },
                                             StopCase{ "TerminateWhileStaging", SIGTERM, true },
                                             StopCase{ "HangUpWhileStaging", SIGHUP, true }),
                          [] (const ::testing::TestParamInfo<StopCase>& info)
                          { return std::string (info.param.name); });
