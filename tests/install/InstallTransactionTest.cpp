/*
 * Checks the install engine against the embedded payload and against payloads built in the test,
 * through the fixture's install helpers, its request, its errorMessage and its recorded progress
 * reports. Installed bytes are compared with what JUCE's own ZIP reader extracts from the same
 * archives. Each test edits the fixture's request and then installs; failures must leave the
 * temporary tree as it was, with no hidden staging items. Two parameterised suites drive tables of
 * folder validation cases and damaged archives, each row holding lambdas that alter the input and
 * derive the expected message.
 */
#include "install/InstallFixture.h"
#include "install/ZipBuilder.h"
#include "install/engine/Receipt.h"
#include "install/engine/StagedItem.h"
#include "install/lifecycle/ReceiptCheck.h"
#include "install/lifecycle/Uninstaller.h"

#include <BinaryData.h>

#if ! JUCE_WINDOWS
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace
{
/** An entry's bytes as JUCE's own ZIP reader sees them, to compare with what was installed. */
juce::MemoryBlock entryBytes (const char* zip, int size, const juce::String& name)
{
    // The stream reads the caller's bytes in place without copying them, so `zip` must stay valid
    // until this function returns.
    juce::MemoryInputStream in (zip, (size_t) size, false);
    juce::ZipFile archive (in);
    // When the name is not in the archive, no stream comes back and the block stays empty, so a
    // missing entry compares as zero bytes.
    std::unique_ptr<juce::InputStream> stream (archive.createStreamForEntry (archive.getIndexOfFileName (name)));
    juce::MemoryBlock block;

    if (stream != nullptr)
        stream->readIntoMemoryBlock (block);

    return block;
}

// Copies the characters without the terminating null, so a file written from the block holds
// exactly strlen (s) bytes.
juce::MemoryBlock text (const char* s) { return juce::MemoryBlock (s, strlen (s)); }

/** A payload whose archives and manual the test supplies. */
struct OwnPayload
{
    // The blocks own the bytes. get() hands out raw pointers into them, so an OwnPayload must
    // outlive every Payload taken from it, which is why tests keep it in a local.
    juce::MemoryBlock device, bundle, manual;

    // An emptied block gives a null or empty pointer with size 0; DeleteMaxCachesOnlyAfterSuccess
    // uses this to make the bundle archive fail.
    Payload get() const
    {
        Payload p;
        p.deviceZip = static_cast<const char*> (device.getData());
        p.deviceZipSize = device.getSize();
        p.bundleZip = static_cast<const char*> (bundle.getData());
        p.bundleZipSize = bundle.getSize();
        p.manual = static_cast<const char*> (manual.getData());
        p.manualSize = manual.getSize();
        return p;
    }
};

// The device archive holds one entry under the device's name. The bundle archive holds a folder
// entry, a plist and an executable with mode 0100755, a regular file with execute bits. The manual
// is plain bytes. WorksWithoutAProgressListener reads these exact texts back.
OwnPayload smallPayload()
{
    return { ZipBuilder().file (ProductLayout::deviceName, "ampf new device").build(),
             ZipBuilder()
                 .folder ("Contents/")
                 .file ("Contents/Info.plist", "<plist/>")
                 .file ("Contents/MacOS/Korvid", "new code", 0100755)
                 .build(),
             text ("%PDF-1.5 new manual") };
}

// Rebuilds the whole message for a rejected plug-in path from that path, so cases compare the full
// text rather than a fragment.
juce::String noVst3Path (const juce::String& path)
{
    return "No valid VST3 plugin path:\n\n" + path
           + "\n\nHosts find plug-ins in VST3 folders: the folder's path must contain \"vst3\".";
}

// The entries the embedded bundle archive is expected to yield. Folders end in "/" and are checked
// only as tree entries; the others are compared byte for byte.
const juce::StringArray bundleTree{ "Contents/", "Contents/Resources/", InstallFixture::shippedDescription,
                                    InstallFixture::shippedBinaryFolder, InstallFixture::shippedBinary };
} // namespace

using InstallTransactionTest = InstallFixture;

TEST_F (InstallTransactionTest, InstallsEveryPieceFromTheEmbeddedPayload)
{
    // Preset so that a successful install can be seen to leave the message alone rather than clear
    // it.
    errorMessage = "kept from before";

    ASSERT_TRUE (install()) << errorMessage;

    EXPECT_EQ (errorMessage, "kept from before");
    EXPECT_FALSE (Installation::isActive) << "the flag belongs to the window, not to the engine";

    auto expected = bundleTree;
    // Sorted case-sensitively, because the bundle's tree is compared as a sorted list.
    expected.sort (false);
    EXPECT_EQ (tree (bundle()), expected);

    for (const auto& item : bundleTree)
    {
        // Folder entries carry no bytes of their own, so only file entries are compared.
        if (! item.endsWith ("/"))
        {
            EXPECT_EQ (contentOf (bundle().getChildFile (item)),
                       entryBytes (BinaryData::pluginBundle_zip, BinaryData::pluginBundle_zipSize, item))
                << item;
        }
    }

#if ! JUCE_WINDOWS
    // Windows has no modes to carry over.
    struct stat info
    {
    };
    // stat reads the raw mode bits that the bundle's executable must have taken from its archive
    // entry.
    ASSERT_EQ (stat (bundle().getChildFile (shippedBinary).getFullPathName().toRawUTF8(), &info), 0);
    // S_IXUSR is the owner's execute bit. Without it the plug-in binary could not be loaded.
    EXPECT_NE (info.st_mode & S_IXUSR, 0u) << "the plug-in's executable must be executable";
    ASSERT_EQ (stat (bundle().getChildFile (shippedDescription).getFullPathName().toRawUTF8(), &info), 0);
    // 0111 covers the execute bits of owner, group and others; the description must carry none of
    // them.
    EXPECT_EQ (info.st_mode & 0111, 0u);
#endif
    // The modification time must come from the archive entry, read as local time, not from the
    // moment of the install.
    EXPECT_EQ (bundle().getChildFile (shippedDescription).getLastModificationTime(),
               juce::Time (2024, 4, 14, 9, 30, 0, 0, true));

    // The device file is extracted from its archive and must match JUCE's own extraction exactly.
    EXPECT_EQ (contentOf (device()),
               entryBytes (BinaryData::device_zip, BinaryData::device_zipSize, ProductLayout::deviceName));
    EXPECT_EQ (device().getSize(), 233854);
    EXPECT_EQ (contentOf (manual()),
               juce::MemoryBlock (BinaryData::userManual_pdf, (size_t) BinaryData::userManual_pdfSize));

    // Hidden items in a target folder would be staging leftovers, and none may outlive a
    // successful install.
    for (const auto& folder : { vst3, max, help() })
        EXPECT_TRUE (hiddenItems (folder).isEmpty()) << folder.getFullPathName();
}

TEST_F (InstallTransactionTest, TheEmbeddedArchivesAreIntactAfterAnInstall)
{
    // The installer hands read pages of its image back to the system; reading them again must give
    // the same bytes.
    const auto before = juce::MemoryBlock (BinaryData::pluginBundle_zip, (size_t) BinaryData::pluginBundle_zipSize);
    ASSERT_TRUE (install()) << errorMessage;
    EXPECT_EQ (juce::MemoryBlock (BinaryData::pluginBundle_zip, (size_t) BinaryData::pluginBundle_zipSize), before);
    // A second install must be able to read the embedded archives again and succeed.
    EXPECT_TRUE (install()) << errorMessage;
}

TEST_F (InstallTransactionTest, ReinstallReplacesTheWholeBundle)
{
    ASSERT_TRUE (install()) << errorMessage;
    // The tree of a clean install, which a reinstall must reproduce exactly.
    const auto first = tree (bundle());
    // A file the archive does not contain; it must vanish, because the bundle is replaced whole
    // rather than merged.
    ASSERT_TRUE (put (bundle().getChildFile ("Contents/Resources/Stale.nib"), "left by an older release"));
    ASSERT_TRUE (put (bundle().getChildFile (shippedBinary), "old"));
    ASSERT_TRUE (put (device(), "old device"));
    ASSERT_TRUE (put (manual(), "old manual"));

    // The second install must overwrite every altered item, not only the missing ones.
    ASSERT_TRUE (install()) << errorMessage;

    EXPECT_EQ (tree (bundle()), first);
    EXPECT_EQ (contentOf (bundle().getChildFile (shippedBinary)),
               entryBytes (BinaryData::pluginBundle_zip, BinaryData::pluginBundle_zipSize, shippedBinary));
    // The device and the manual must be back at their shipped sizes, not left holding the short
    // texts written above.
    EXPECT_EQ (device().getSize(), 233854);
    EXPECT_EQ (manual().getSize(), BinaryData::userManual_pdfSize);
    EXPECT_TRUE (hiddenItems (vst3).isEmpty());
}

TEST_F (InstallTransactionTest, RemovesTheFormerDeviceFileButNotAFolderOfThatName)
{
    // The device file's former name, which an install removes when it is a plain file.
    const auto former = max.getChildFile (ProductLayout::formerDeviceName);
    ASSERT_TRUE (put (former, "former release"));
    ASSERT_TRUE (install()) << errorMessage;
    EXPECT_FALSE (former.exists());

    // A folder under the same name is not the former device and must survive the install.
    ASSERT_TRUE (former.createDirectory());
    ASSERT_TRUE (install()) << errorMessage;
    EXPECT_TRUE (former.isDirectory());
}

TEST_F (InstallTransactionTest, AFolderInPlaceOfAFileIsReported)
{
    // The folder is left alone, and the failure is reported rather than taken for success.
    ASSERT_TRUE (device().createDirectory());
    // The device is blocked by a folder, so the copy fails before the manual is reached and the
    // folder stays.
    ASSERT_FALSE (install (smallPayload().get()));
    // The device's failure names the folder itself as the reason.
    EXPECT_EQ (errorMessage, "Couldn't copy new file:\n" + device().getFullPathName()
                                 + "\n\nReason:\nA folder is in the way: " + device().getFullPathName());
    EXPECT_TRUE (device().isDirectory());
    // The failed staging of the device leaves nothing hidden behind in the Max folder.
    EXPECT_TRUE (hiddenItems (max).isEmpty());

    ASSERT_TRUE (device().deleteRecursively());
    ASSERT_TRUE (manual().createDirectory());
    ASSERT_FALSE (install (smallPayload().get()));
    // The manual blocked by a folder gives a different reason text than the device does, so each
    // case pins its own wording.
    EXPECT_EQ (errorMessage, "Couldn't copy new file:\n" + manual().getFullPathName() + "\n\nReason:\nFailed to open");
    EXPECT_TRUE (manual().isDirectory());
}

TEST_F (InstallTransactionTest, AFolderInsideTheInstalledBundleIsRefusedBeforeAnythingIsWritten)
{
    ASSERT_TRUE (install()) << errorMessage;
    // Snapshot of the whole temporary tree, so any write at all, staging included, would be
    // caught.
    const auto before = tree (tmp.get());

    // The new bundle would go inside the installed one, which leaves its place with this change.
    request.pluginPath = bundle().getChildFile ("Contents/VST3").getFullPathName();

    EXPECT_FALSE (install());
    EXPECT_TRUE (errorMessage.startsWith ("The VST3 folder lies inside " + bundle().getFullPathName())) << errorMessage;
    EXPECT_TRUE (errorMessage.endsWith ("Nothing was written.")) << errorMessage;
    EXPECT_EQ (tree (tmp.get()), before) << "the installed release as it was";
    // The earlier install's receipt must still match the files on disk after the refusal.
    EXPECT_TRUE (ReceiptCheck::verify (*Receipt::read (dataFolder)).isIntact());
}

TEST_F (InstallTransactionTest, WorksWithoutAProgressListener)
{
    // A copy of the request, so the fixture's own request stays unchanged for other helpers.
    auto withPayload = request;
    const auto payload = smallPayload();
    // `payload` is a named local because the Payload points into its blocks.
    withPayload.payload = payload.get();
    InstallTransaction installer (withPayload);
    // The engine is built directly, outside the fixture's helpers, so the test's roots are set on
    // it by hand.
    installer.userRoot = userRoot;
    installer.commonRoot = commonRoot;
    // install() is called with no callback; the outcome alone must carry success and an empty
    // message.
    const auto outcome = installer.install();
    EXPECT_TRUE (outcome.success) << outcome.message;
    EXPECT_TRUE (outcome.message.isEmpty());
    EXPECT_EQ (device().loadFileAsString(), "ampf new device");
    EXPECT_EQ (bundle().getChildFile ("Contents/MacOS/Korvid").loadFileAsString(), "new code");
    EXPECT_EQ (manual().loadFileAsString(), "%PDF-1.5 new manual");
}

TEST_F (InstallTransactionTest, DeletesMaxCachesOnlyAfterSuccess)
{
    // Two roots times two names gives four cache files that a successful install should delete.
    juce::Array<juce::File> caches;

    for (const auto& root : { userRoot, commonRoot })
        for (const auto* name : { "Korvid.vst3info", "Korvid_Fx.vst3info" })
            caches.add (AppPath::getMaxPluginCacheDirectory (root).getChildFile (name));

    // A cache file under another name, which must survive because only the product's own names are
    // removed.
    const auto unrelated = AppPath::getMaxPluginCacheDirectory (userRoot).getChildFile ("Other.vst3info");

    // One of the four is missing: it is skipped without complaint.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (put (caches[i], "cached"));
    // Only indices 0 to 2 are created; index 3, the common root's second name, is missing on
    // purpose.
    ASSERT_TRUE (put (unrelated, "cached"));

    OwnPayload broken = smallPayload();
    // Emptying the bundle archive makes the install fail after the folder checks have passed.
    broken.bundle.reset();
    ASSERT_FALSE (install (broken.get()));
    // A failed install must keep the caches, since the old plug-in is still in place.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (caches[i].existsAsFile()) << "a failed install keeps " << caches[i].getFullPathName();

    // The full embedded payload succeeds, so now all four names are cleared, the missing one
    // without error.
    ASSERT_TRUE (install()) << errorMessage;
    for (const auto& cache : caches)
        EXPECT_FALSE (cache.exists()) << cache.getFullPathName();
    EXPECT_TRUE (unrelated.existsAsFile());
}

#if ! JUCE_WINDOWS
// A dead process's id comes from fork here, and another user's items from chown.
TEST_F (InstallTransactionTest, ItemsLeftByAKilledRunAreRemoved)
{
    // A process id that is certainly gone: a child that has already been reaped.
    const auto child = fork();
    if (child == 0)
        _exit (0);
    waitpid (child, nullptr, 0);
    const auto dead = juce::String ((int) child);

    ASSERT_TRUE (vst3.createDirectory());
    ASSERT_TRUE (help().createDirectory());
    // Staged items follow the form ".<item>.korvid-<pid>-<n>-<two characters>.new" or ".old".
    // These use the dead process's id and span all three target folders, with files nested inside
    // staged folders.
    const juce::File leftovers[] = {
        vst3.getChildFile (".Korvid.vst3.korvid-" + dead + "-1-ab.new/Contents/MacOS/Korvid"),
        vst3.getChildFile (".Korvid.vst3.korvid-" + dead + "-2-cd.old/Contents/Info.plist"),
        max.getChildFile (".=(Korvid)=.amxd.korvid-" + dead + "-3-ef.new"),
        help().getChildFile (".Korvid_User_Manual_en.pdf.korvid-" + dead + "-4-01.new"),
    };
    // Partly written content marks them as what a killed run would have left.
    for (const auto& f : leftovers)
        ASSERT_TRUE (put (f, "partly written"));

    // Items of a run that is still going on, other hidden files, items that merely start like a
    // staged one, and a dead run's items of another user, stay.
    const auto live = vst3.getChildFile (".Korvid.vst3.korvid-1-5-aa.new");
    const auto foreign = vst3.getChildFile (".DS_Store");
    ASSERT_TRUE (live.createDirectory());
    ASSERT_TRUE (put (foreign, "x"));
    // Names expected to remain after the install; the entries below are added to it.
    juce::StringArray staying{ ".DS_Store", ".Korvid.vst3.korvid-1-5-aa.new" };

    // Each name differs from the staged form in one part: a trailing suffix, a missing counter, a
    // three-character field, another ending, or an extra field.
    for (const auto& name :
         { ".Korvid.vst3.korvid-" + dead + "-1-ab.new.keep", ".Korvid.vst3.korvid-" + dead + "-ab.new",
           ".Korvid.vst3.korvid-" + dead + "-1-xyz.new", ".Korvid.vst3.korvid-" + dead + "-1-ab.bak",
           ".Korvid.vst3.korvid-" + dead + "-1-2-ab.new" })
    {
        ASSERT_TRUE (put (vst3.getChildFile (name), "mine"));
        staying.add (name);
    }

    // Only the superuser can hand a file to another user, so this case runs only as root.
    if (geteuid() == 0)
    {
        const auto othersItem = vst3.getChildFile (".Korvid.vst3.korvid-" + dead + "-6-cd.old");
        ASSERT_TRUE (put (othersItem, "nobody's"));
        // Gives the item another user and group, so that removal must skip it even though its
        // process is dead.
        ASSERT_EQ (chown (othersItem.getFullPathName().toRawUTF8(), 65534, 65534), 0);
        staying.add (othersItem.getFileName());
    }

    ASSERT_TRUE (install()) << errorMessage;

    auto left = hiddenItems (vst3);
    // Both lists are sorted, since directory listing order is not fixed.
    left.sort (false);
    staying.sort (false);
    EXPECT_EQ (left, staying);
    // Leftovers in the Max and help folders have no survivors, so both must end up empty.
    EXPECT_TRUE (hiddenItems (max).isEmpty());
    EXPECT_TRUE (hiddenItems (help()).isEmpty());
}
#endif

//==============================================================================
namespace
{
// One row of the folder checks: change edits the fixture's request, and message computes the
// expected error from the changed request.
struct ValidationCase
{
    const char* name;
    std::function<void (InstallFixture&, InstallRequest&)> change;
    // The message lambda runs after change, because most expected texts embed the path that change
    // wrote.
    std::function<juce::String (const InstallRequest&)> message; // empty: the checks pass
};
} // namespace

class InstallValidationTest : public InstallFixture, public ::testing::WithParamInterface<ValidationCase>
{
};

TEST_P (InstallValidationTest, ChecksTheFoldersBeforeWritingAnything)
{
    // Alters the fixture's request before anything is installed.
    GetParam().change (*this, request);
    const auto expected = GetParam().message (request);
    // Snapshot of the whole temporary tree, compared again after a refused install.
    const auto before = tree (tmp.get());
    // Preset so a passing case can show that the message is not touched.
    errorMessage = "earlier";
    const auto payload = smallPayload();

    // The engine leaves the window's flag alone, whatever it held.
    Installation::isActive = true;
    const auto ok = install (payload.get());

    if (expected.isEmpty())
    {
        EXPECT_TRUE (ok) << errorMessage;
        EXPECT_TRUE (Installation::isActive);
        return;
    }

    EXPECT_FALSE (ok);
    EXPECT_EQ (errorMessage, expected);
    EXPECT_TRUE (Installation::isActive);
    // Progress is reported only once writing starts, so a refused request produces no reports.
    EXPECT_TRUE (reports.empty()) << "no progress before the checks pass";
    EXPECT_EQ (tree (tmp.get()), before) << "nothing is written";
}

INSTANTIATE_TEST_SUITE_P (
    Folders, InstallValidationTest,
    ::testing::Values (
        ValidationCase{ "DataFolderInOtherLetterCase",
                        [] (InstallFixture&, InstallRequest& d)
                        { d.dataPath = d.dataPath.replace ("Tollbergworks/Korvid", "TOLLBERGWORKS/korvid"); },
                        [] (const InstallRequest&) { return juce::String(); } },
        ValidationCase{ "DataFolderWithTrailingSlash", [] (InstallFixture&, InstallRequest& d) { d.dataPath += "/"; },
                        [] (const InstallRequest&) { return juce::String(); } },
        ValidationCase{ "DataFolderOneLevelDeeper", [] (InstallFixture&, InstallRequest& d) { d.dataPath += "/extra"; },
                        [] (const InstallRequest& d) { return "No valid data location:\n\n" + d.dataPath; } },
        ValidationCase{ "DataFolderEmpty", [] (InstallFixture&, InstallRequest& d) { d.dataPath = {}; },
                        [] (const InstallRequest&) { return juce::String ("No valid data location:\n\n"); } },
        ValidationCase{ "CommonLocationExpectsTheCommonRoot",
                        [] (InstallFixture&, InstallRequest& d) { d.dataLocation = DataLocation::common; },
                        [] (const InstallRequest& d) { return "No valid data location:\n\n" + d.dataPath; } },
        ValidationCase{ "CommonLocationWithCommonFolder",
                        [] (InstallFixture& f, InstallRequest& d)
                        {
                            // The common location is valid only when the data path sits below the
                            // common root in the fixture's layout.
                            d.dataLocation = DataLocation::common;
                            d.dataPath = f.commonRoot.getChildFile (InstallFixture::dataBelowRoot).getFullPathName();
                        },
                        [] (const InstallRequest&) { return juce::String(); } },
        ValidationCase{ "Vst3InsideALongerFolderName",
                        [] (InstallFixture& f, InstallRequest& d)
                        { d.pluginPath = f.tmp.get().getChildFile ("MyVsT3Plugins").getFullPathName(); },
                        [] (const InstallRequest&) { return juce::String(); } },
        ValidationCase{ "Vst3Missing",
                        [] (InstallFixture& f, InstallRequest& d)
                        { d.pluginPath = f.tmp.get().getChildFile ("Plug-Ins/VST").getFullPathName(); },
                        [] (const InstallRequest& d) { return noVst3Path (d.pluginPath); } },
        ValidationCase{ "MaxFolderMissing",
                        [] (InstallFixture& f, InstallRequest& d)
                        { d.maxPath = f.tmp.get().getChildFile ("nowhere").getFullPathName(); },
                        [] (const InstallRequest& d)
                        { return "No valid Ableton User Library path:\n\n" + d.maxPath; } },
        ValidationCase{ "MaxFolderEmpty", [] (InstallFixture&, InstallRequest& d) { d.maxPath = {}; },
                        [] (const InstallRequest&)
                        { return juce::String ("No valid Ableton User Library path:\n\n"); } },
        ValidationCase{ "OnlyTheFirstFailureCounts",
                        [] (InstallFixture&, InstallRequest& d)
                        {
                            // Data, plug-in and Max paths are all wrong, yet only the data
                            // location's message is expected, so the data check runs first.
                            d.dataPath += "/extra";
                            d.pluginPath = "/plugins";
                            d.maxPath = "/nowhere/at/all";
                        },
                        [] (const InstallRequest& d) { return "No valid data location:\n\n" + d.dataPath; } },
        ValidationCase{ "PluginBeforeMax",
                        [] (InstallFixture&, InstallRequest& d)
                        {
                            // With a valid data path, the plug-in path is judged before the Max
                            // path.
                            d.pluginPath = "/plugins";
                            d.maxPath = "/nowhere/at/all";
                        },
                        [] (const InstallRequest& d) { return noVst3Path (d.pluginPath); } }),
    [] (const ::testing::TestParamInfo<ValidationCase>& info) { return std::string (info.param.name); });

//==============================================================================
namespace
{
// One damaged archive: inBundle picks which of the payload's archives it replaces, archive builds
// the bytes, and reason is the expected text, where "$BUNDLE" stands for the bundle's full path.
struct ArchiveFault
{
    const char* name;
    bool inBundle; // otherwise in the device archive
    std::function<juce::MemoryBlock()> archive;
    const char* reason;
};

// Builds a one-entry archive and flips a single bit in the entry's data after its CRC was
// recorded, so the extracted bytes no longer match the stored checksum.
juce::MemoryBlock crcMismatch()
{
    ZipBuilder builder;
    builder.file ("Contents/Info.plist", "<plist>stored</plist>", 0100644, false);
    auto zip = builder.build();
    // firstDataOffset locates the first entry's data; offset 3 lands inside
    // "<plist>stored</plist>", and 0x20 toggles one bit there.
    static_cast<char*> (zip.getData())[builder.firstDataOffset() + 3] ^= 0x20;
    return zip;
}

juce::MemoryBlock truncated (juce::MemoryBlock zip)
{
    // Halving cuts off the end of the archive, where a ZIP's central directory lies, so the reader
    // finds none.
    zip.setSize (zip.getSize() / 2);
    return zip;
}
} // namespace

class InstallArchiveFaultTest : public InstallFixture, public ::testing::WithParamInterface<ArchiveFault>
{
};

TEST_P (InstallArchiveFaultTest, FailsWithoutLeavingAPartialItem)
{
    const auto& fault = GetParam();
    // Starts from the valid small payload and swaps in one faulty archive, so only that fault can
    // fail the install.
    auto payload = smallPayload();
    (fault.inBundle ? payload.bundle : payload.device) = fault.archive();

    // What a former release installed stays untouched by a failed attempt.
    const auto old = fault.inBundle ? bundle().getChildFile ("Contents/Info.plist") : device();
    ASSERT_TRUE (put (old, "previous release"));

    ASSERT_FALSE (install (payload.get()));

    const auto target = fault.inBundle ? bundle() : device();
    // Expands the placeholder with this run's bundle path, which varies with the temporary folder.
    const auto reason = juce::String (fault.reason).replace ("$BUNDLE", bundle().getFullPathName());
    EXPECT_EQ (errorMessage, "Couldn't copy new file:\n" + target.getFullPathName() + "\n\nReason:\n" + reason);
    // The escaping entries are named "evil"; none of them may appear anywhere under the temporary
    // root.
    EXPECT_FALSE (tree (tmp.get()).joinIntoString ("|").contains ("evil"));
    EXPECT_EQ (old.loadFileAsString(), "previous release");
    // Staging happens beside the target, so its parent folder is the one checked for hidden
    // leftovers.
    EXPECT_TRUE (hiddenItems (target.getParentDirectory()).isEmpty());
    EXPECT_FALSE (progressCompleted()) << "a failed install never reports everything written";

    if (fault.inBundle)
    {
        // The old bundle keeps only what was there before, so a failed bundle never replaces or
        // adds to it.
        EXPECT_EQ (tree (bundle()), juce::StringArray ("Contents/", "Contents/Info.plist"));
    }
}

INSTANTIATE_TEST_SUITE_P (
    Archives, InstallArchiveFaultTest,
    ::testing::Values (
        ArchiveFault{ "DeviceCrcMismatch", false,
                      []
                      {
                          // Builds the device archive with the fourth argument false, then flips
                          // the lowest bit of its first data byte.
                          ZipBuilder b;
                          b.file (ProductLayout::deviceName, "ampf device bytes", 0100644, false);
                          auto zip = b.build();
                          static_cast<char*> (zip.getData())[b.firstDataOffset()] ^= 1;
                          return zip;
                      },
                      "The archive is damaged: =(Korvid)=.amxd fails its CRC-32 check" },
        ArchiveFault{ "DeviceEmpty", false, [] { return juce::MemoryBlock(); }, "The archive is empty or truncated" },
        ArchiveFault{ "DeviceWithoutEntries", false, [] { return ZipBuilder().build(); },
                      "The archive has no entries" },
        ArchiveFault{
            "DeviceTruncated", false,
            [] { return truncated (ZipBuilder().file (ProductLayout::deviceName, "ampf device bytes").build()); },
            "The archive is empty or truncated (no central directory)" },
        ArchiveFault{ "DeviceUnderAnotherName", false, [] { return ZipBuilder().file ("Other.amxd", "ampf").build(); },
                      "The device archive's first entry is Other.amxd, not the device file" },
        ArchiveFault{ "BundleCrcMismatch", true, crcMismatch,
                      "The archive is damaged: Contents/Info.plist fails its CRC-32 check" },
        ArchiveFault{ "BundleWithoutEntries", true, [] { return ZipBuilder().build(); }, "The archive has no entries" },
        ArchiveFault{ "BundleTruncated", true,
                      [] {
                          // Cuts the real embedded bundle in half, not a small built one, so a
                          // truncated large archive is also covered.
                          return truncated (juce::MemoryBlock (BinaryData::pluginBundle_zip,
                                                               (size_t) BinaryData::pluginBundle_zipSize));
                      },
                      "The archive is empty or truncated (no central directory)" },
        ArchiveFault{ "BundleEntryClimbsOut", true,
                      [] { return ZipBuilder().file ("Contents/Info.plist", "ok").file ("../../evil", "x").build(); },
                      "Refused the archive entry ../../evil, which would land outside $BUNDLE" },
        ArchiveFault{ "BundleEntryAbsolute", true, [] { return ZipBuilder().file ("/tmp/evil", "x").build(); },
                      "Refused the archive entry /tmp/evil, which would land outside $BUNDLE" },
        ArchiveFault{ "BundleSymbolicLink", true,
                      [] { return ZipBuilder().file ("Contents/Link", "/etc", 0120777).build(); },
                      "Refused the archive entry Contents/Link, which is a symbolic link" }),
    [] (const ::testing::TestParamInfo<ArchiveFault>& info) { return std::string (info.param.name); });

TEST_F (InstallTransactionTest, ProgressAddsUpAndReachesTheTotalOnlyAtTheEnd)
{
    ASSERT_TRUE (install()) << errorMessage;
    // At least three reports are needed for the checks below to say anything about start, middle
    // and end.
    ASSERT_GE (reports.size(), 3u);

    // The total is every byte that now stands on disk: the device, the bundle's files, the manual.
    uint64_t onDisk = (uint64_t) device().getSize() + (uint64_t) manual().getSize();
    for (const auto& f : bundle().findChildFiles (juce::File::findFiles, true, "*"))
        onDisk += (uint64_t) f.getSize();

    uint64_t previous = 0;
    for (size_t i = 0; i < reports.size(); ++i)
    {
        const auto [written, total] = reports[i];
        // Every report carries the same total, fixed before the first byte is written.
        EXPECT_EQ (total, onDisk) << "report " << i;
        // The written count never goes backwards.
        EXPECT_GE (written, previous) << "report " << i;
        // Only the last report may show written equal to total; an earlier equality would claim
        // the install was done before it was.
        EXPECT_EQ (written == total, i == reports.size() - 1) << "only the last report says done, report " << i;
        previous = written;
    }

    // The first report is sent before any byte is written.
    EXPECT_EQ (reports.front().first, 0u);
}

TEST_F (InstallTransactionTest, NoProgressArrivesAfterTheOutcome)
{
    for (const bool fails : { false, true })
    {
        SCOPED_TRACE (fails ? "failure" : "success");
        auto withPayload = request;
        if (fails)
            withPayload.maxPath = tmp.get().getChildFile ("gone").getFullPathName();

        bool returned = false;
        int late = 0, calls = 0;
        {
            InstallTransaction installer (withPayload);
            configure (installer);
            const auto outcome = installer.install (
                [&] (uint64_t, uint64_t)
                {
                    ++calls;
                    // Counts calls that arrive after install() has returned.
                    late += returned ? 1 : 0;
                });
            // Set as soon as install() returns; any later callback counts as late.
            returned = true;
            EXPECT_EQ (outcome.success, ! fails) << outcome.message;
        }
        EXPECT_EQ (late, 0);
        // A successful install reports progress; a failed check reports none.
        EXPECT_EQ (calls > 0, ! fails);
    }
}

// One item inside another that the install replaces whole would be lost with it: refused before anything is
// written, directly or through a link.
TEST_F (InstallTransactionTest, ItemsInsideEachOtherAreRefusedBeforeAnyWrite)
{
    ASSERT_TRUE (install()) << errorMessage;
    const auto contents = bundle().getChildFile ("Contents");
    // The Max folder is tried inside the bundle and as the bundle itself; both would be replaced
    // along with the bundle.
    juce::Array<juce::File> maxFolders{ contents, bundle() };
#if ! JUCE_WINDOWS
    // Windows' links need rights a plain user lacks, and wine makes none: the link case is this platform's.
    const auto link = tmp / "into-bundle";
    // A link from outside that points at Contents; following it must lead to the same refusal.
    ASSERT_TRUE (contents.createSymbolicLink (link, true));
    maxFolders.add (link);
#endif

    for (const auto& maxFolder : maxFolders)
    {
        // The bundle's fingerprint before each attempt, to prove the refused install wrote nothing
        // into it.
        const auto before = InstallJournal::fingerprint (bundle());
        request.maxPath = maxFolder.getFullPathName();
        EXPECT_FALSE (install()) << maxFolder.getFullPathName();
        EXPECT_TRUE (errorMessage.contains ("lies inside the plug-in bundle")) << errorMessage;
        EXPECT_EQ (InstallJournal::fingerprint (bundle()), before) << "nothing was written";
        // The device must not appear in the refused folder, not even as a link or a dangling item.
        EXPECT_FALSE (StagedItem::itemExists (maxFolder.getChildFile (ProductLayout::deviceName)));
    }

    // Side by side is fine: the device beside the bundle.
    request.maxPath = vst3.getFullPathName();
    EXPECT_TRUE (install()) << errorMessage;
}

// An item the last install put into another folder leaves with this install: one device, one bundle, and the
// receipt names where they are.
// The folders of the last install, spelt otherwise, are the same folders: what was installed there is replaced,
// never taken for an item left in another folder and removed after the new one is in place.
TEST_F (InstallTransactionTest, TheSameFoldersSpeltOtherwiseKeepTheirItems)
{
    ASSERT_TRUE (install()) << errorMessage;
    const auto vst3Text = request.pluginPath;
    const auto maxText = request.maxPath;
    // The platform's own separator, so the spellings below name the same folder on every system.
    const auto separator = juce::String (juce::File::getSeparatorString());

    struct Spelling
    {
        const char* name;
        std::function<juce::String (const juce::String&)> spell;
    };

    // Each spelling names the last install's folders in another form: a trailing separator, a
    // trailing ".", and on Windows capitals or forward slashes.
    const std::vector<Spelling> spellings
    {
        { "with a separator at the end", [&] (const juce::String& p) { return p + separator; } },
            { "with a dot", [&] (const juce::String& p) { return p + separator + "."; } },
#if JUCE_WINDOWS
            // Windows' names do not tell letter case apart.
            { "in capitals", [] (const juce::String& p) { return p.toUpperCase(); } },
            { "with forward slashes", [] (const juce::String& p) { return p.replaceCharacter ('\\', '/'); } },
#endif
    };

    // If a spelling were taken for a different folder, the new items would be written and then the
    // old ones removed as leftovers, deleting what was just installed.
    for (const auto& s : spellings)
    {
        request.pluginPath = s.spell (vst3Text);
        request.maxPath = s.spell (maxText);
        EXPECT_TRUE (install()) << s.name << ": " << errorMessage;
        EXPECT_TRUE (bundle().getChildFile (shippedDescription).existsAsFile()) << s.name;
        EXPECT_TRUE (device().existsAsFile()) << s.name;
        EXPECT_TRUE (hiddenItems (vst3).isEmpty()) << s.name;
        EXPECT_TRUE (hiddenItems (max).isEmpty()) << s.name;
    }
}

TEST_F (InstallTransactionTest, AnItemInAnotherFolderThanLastTimeLeavesWithTheInstall)
{
    ASSERT_TRUE (install()) << errorMessage;
    const auto firstDevice = device();
    const auto firstBundle = bundle();

    // A new Max folder, created below; the new VST3 folder is left for the install to create.
    const auto otherMax = tmp / "other max";
    const auto otherVst3 = tmp / "other vst3";
    ASSERT_TRUE (otherMax.createDirectory());
    request.maxPath = otherMax.getFullPathName();
    request.pluginPath = otherVst3.getFullPathName();
    ASSERT_TRUE (install()) << errorMessage;

    // The previous device and bundle are removed once the new ones are in place, so only one of
    // each remains.
    EXPECT_FALSE (StagedItem::itemExists (firstDevice));
    EXPECT_FALSE (StagedItem::itemExists (firstBundle));
    EXPECT_TRUE (otherMax.getChildFile (ProductLayout::deviceName).existsAsFile());
    EXPECT_TRUE (otherVst3.getChildFile (ProductLayout::bundleName).isDirectory());

    for (const auto& folder : { max, vst3, otherMax, otherVst3 })
        EXPECT_TRUE (hiddenItems (folder).isEmpty()) << folder.getFullPathName();

    // The receipt must now point at the new folders, since that is where the items are.
    const auto receipt = Receipt::read (dataFolder);
    ASSERT_TRUE (receipt.has_value());
    EXPECT_EQ (receipt->maxFolder, otherMax);
    EXPECT_EQ (receipt->vst3Folder, otherVst3);
}

TEST_F (InstallTransactionTest, TheDeviceIsAChoice)
{
    // Without Ableton Live there is no Max folder: the plug-in and the manual go in all the same.
    struct Case
    {
        const char* name;
        bool earlierDevice;
    };

    // Two cases: a fresh install with no Max folder, and an install after an earlier one that had
    // the device.
    for (const auto& c : { Case{ "fresh, no Max folder", false }, Case{ "the device switched off", true } })
    {
        SCOPED_TRACE (c.name);
        // Each pass starts with no data, no VST3 and no Max folder.
        ASSERT_TRUE (dataFolder.deleteRecursively());
        ASSERT_TRUE (vst3.deleteRecursively());
        ASSERT_TRUE (max.deleteRecursively());

        if (c.earlierDevice)
        {
            // The earlier install puts the device in place for the second case.
            ASSERT_TRUE (max.createDirectory());
            request.withMaxDevice = true;
            request.maxPath = max.getFullPathName();
            ASSERT_TRUE (install()) << errorMessage;
            ASSERT_TRUE (device().existsAsFile());
        }

        request.withMaxDevice = false;
        // With the device off, an empty Max path must still pass the checks.
        request.maxPath = {};
        InstallTransaction installer (request);
        configure (installer);
        const auto outcome = installer.install();
        ASSERT_TRUE (outcome.success) << outcome.message;

        EXPECT_TRUE (bundle().isDirectory());
        EXPECT_TRUE (manual().existsAsFile());
        EXPECT_FALSE (StagedItem::itemExists (device()));
        // removedDevice names the earlier device file when one was removed, and is an empty File
        // otherwise.
        EXPECT_EQ (outcome.removedDevice, c.earlierDevice ? device() : juce::File());
        EXPECT_TRUE (hiddenItems (max).isEmpty());

        const auto receipt = Receipt::read (dataFolder);
        ASSERT_TRUE (receipt.has_value());
        EXPECT_FALSE (receipt->hasItem (ProductItem::device));
        // The components list only the plug-in and the manual.
        EXPECT_EQ (receipt->components(), juce::StringArray ({ "vst3", "manual" }));
        EXPECT_EQ (receipt->maxFolder, juce::File());
        // The receipt's folders carry no Max entry at all, not an empty one.
        EXPECT_TRUE (receipt->toVar()["folders"]["max"].isVoid()) << "no folder for a device left out";
        EXPECT_TRUE (ReceiptCheck::verify (*receipt).isIntact());

        // The uninstaller uses the same roots, then must remove everything the receipt names and
        // the receipt too.
        Uninstaller uninstaller;
        uninstaller.userRoot = userRoot;
        uninstaller.commonRoot = commonRoot;
        const auto removed = uninstaller.uninstall (*receipt, dataFolder);
        ASSERT_TRUE (removed.success) << removed.message;
        EXPECT_FALSE (StagedItem::itemExists (bundle()));
        EXPECT_FALSE (manual().exists());
        EXPECT_FALSE (Receipt::read (dataFolder).has_value());
    }
}

TEST_F (InstallTransactionTest, WithoutTheDeviceTheMaxFolderIsNotJudged)
{
    // A Max folder inside the bundle, or none at all, would stop an install with the device; without it, it is not
    // looked at.
    request.withMaxDevice = false;

    // An empty path, a path inside the bundle and a missing folder each fail the checks when the
    // device is chosen.
    for (const auto& path : { juce::String(), vst3.getChildFile ("Korvid.vst3/Contents").getFullPathName(),
                              (tmp / "missing").getFullPathName() })
    {
        request.maxPath = path;
        // With the device off, the install succeeds for each of the three.
        EXPECT_TRUE (install()) << path << ": " << errorMessage;
    }
}
