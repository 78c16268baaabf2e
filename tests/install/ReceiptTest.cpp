/*
 * Tests the install receipt. An install must write a receipt that lists every file it put down
 * with its size, mode and SHA-256, and a receipt must equal another only for the same install.
 * Installed modes must not depend on the umask, and write followed by read must give back the same
 * receipt. A failed install must leave the previous receipt byte for byte, a payload without a
 * manifest must remove it, and anything at the receipt's place that is not a readable receipt must
 * be rejected with a reason. Where it can, the test checks against a second opinion: sha256sum for
 * hashes and a folder scan for the bundle's files.
 */
#include "install/engine/Receipt.h"
#include "install/InstallFixture.h"
#include "tests/support/FileMode.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** The SHA-256 of a file by coreutils' sha256sum: an opinion independent of the installer's own. */
juce::String sha256sum (const juce::File& file)
{
    juce::ChildProcess process;

    // "--" ends option parsing, so a path starting with "-" is still taken as a file. If the
    // process cannot start, the empty string matches no recorded hash, so the comparison fails.
    if (! process.start (juce::StringArray ("sha256sum", "--", file.getFullPathName())))
        return {};

    // sha256sum prints the digest, then a space and the path, so the text before the first space
    // is the digest.
    return process.readAllProcessOutput().upToFirstOccurrenceOf (" ", false, false);
}

/** Every file below folder, as relative paths. */
juce::StringArray filesBelow (const juce::File& folder)
{
    juce::StringArray files;

    // Lists files only, recursively, because the receipt records files and not folders; sorting
    // case-sensitively puts them in the same order as the sorted receipt list they are compared
    // with.
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, true, "*"))
        files.add (f.getRelativePathFrom (folder));

    files.sort (false);
    return files;
}
} // namespace

using ReceiptTest = InstallFixture;

TEST_F (ReceiptTest, AnInstallLeavesAReceiptOfEveryFileItPutDown)
{
    // One second earlier, compared in whole seconds below, so a receipt time kept only to the
    // second still passes: at 10.7 s, before is 9.7 s, so a receipt time of 10.0 s gives 10 >= 9.
    const auto before = juce::Time::getCurrentTime() - juce::RelativeTime::seconds (1);
    ASSERT_TRUE (install()) << errorMessage;

    const auto receipt = Receipt::read (dataFolder);
    ASSERT_TRUE (receipt.has_value());
    EXPECT_EQ (receipt->version, AppVar::installerVersion);
    EXPECT_EQ (receipt->vst3Folder, vst3);
    EXPECT_EQ (receipt->maxFolder, max);
    EXPECT_EQ (receipt->dataRoot, dataFolder);
    EXPECT_GE (receipt->time.toMilliseconds() / 1000, before.toMilliseconds() / 1000);
    EXPECT_LE (receipt->time, juce::Time::getCurrentTime());

    juce::StringArray listedBundle;
    int devices = 0, manuals = 0;

    for (const auto& file : receipt->files)
    {
        const auto path = receipt->fileOf (file);
        SCOPED_TRACE (path.getFullPathName().toStdString());
        ASSERT_TRUE (path.existsAsFile());
        EXPECT_EQ (file.size, path.getSize());
        EXPECT_EQ (file.mode, fileModeOf (path));
        EXPECT_EQ (file.sha256, sha256sum (path));

        if (file.item == ProductItem::bundle)
            listedBundle.add (file.path);

        // Counts only the device and manual entries that sit at the fixture's own places; a
        // duplicate or misplaced entry makes a count differ from 1.
        devices += file.item == ProductItem::device && path == device() ? 1 : 0;
        manuals += file.item == ProductItem::manual && path == manual() ? 1 : 0;
    }

    listedBundle.sort (false);
    EXPECT_EQ (listedBundle, filesBelow (bundle())) << "every file of the bundle, and nothing else";
    EXPECT_EQ (devices, 1);
    EXPECT_EQ (manuals, 1);
    EXPECT_EQ (fileModeOf (bundle().getChildFile (shippedBinary)), 0755);
    EXPECT_TRUE (hiddenItems (dataFolder).isEmpty()) << "no temporary receipt is left";
}

TEST_F (ReceiptTest, TheSameRequestGivesTheSameInstallAnotherFolderDoesNot)
{
    ASSERT_TRUE (install()) << errorMessage;
    const auto receipt = Receipt::read (dataFolder);
    ASSERT_TRUE (receipt.has_value());

    // A receipt built from the same request and payload must count as the same install, while a
    // different plug-in folder or a single changed hash must not.
    EXPECT_TRUE (receipt->sameInstallAs (Receipt::forInstall (request, Payload::embedded())));

    auto elsewhere = request;
    elsewhere.pluginPath = (tmp / "other/VST3").getFullPathName();
    EXPECT_FALSE (receipt->sameInstallAs (Receipt::forInstall (elsewhere, Payload::embedded())));

    auto changed = *receipt;
    // Sixty-four zeros keep the hash well formed, so only its value differs.
    changed.files.back().sha256 = juce::String::repeatedString ("0", 64);
    EXPECT_FALSE (receipt->sameInstallAs (changed));
}

TEST_F (ReceiptTest, TheInstalledModesDoNotDependOnTheUmask)
{
    // umask 077 would clear the group and other bits of files created with default modes. The old
    // mask is restored before the assertion, because a failing ASSERT returns at once and would
    // otherwise leave 077 for the tests that follow.
    const auto old = ::umask (077);
    const auto ok = install();
    ::umask (old);
    ASSERT_TRUE (ok) << errorMessage;

    EXPECT_EQ (fileModeOf (bundle().getChildFile (shippedBinary)), 0755);
    EXPECT_EQ (fileModeOf (bundle().getChildFile (shippedDescription)), 0644);
    EXPECT_EQ (fileModeOf (device()), 0644);
    EXPECT_EQ (fileModeOf (manual()), 0644);
}

TEST_F (ReceiptTest, WriteAndReadGiveTheSameReceipt)
{
    ASSERT_TRUE (dataFolder.createDirectory());
    // A path with non-ASCII characters, to check that UTF-8 names survive write and read.
    const auto unicode = juce::String (juce::CharPointer_UTF8 ("Contents/Ünïcode ☃.txt"));
    Receipt written;
    written.version = "1.2.3";
    written.vst3Folder = vst3;
    written.maxFolder = max;
    written.dataRoot = dataFolder;
    // A UTC time with zero milliseconds, so the exact comparison below holds even if the receipt
    // keeps only whole seconds.
    written.time = juce::Time (2026, 0, 2, 3, 4, 5, 0, false);
    written.files = { { ProductItem::bundle, unicode, 12, 0644, juce::String::repeatedString ("ab", 32) },
                      { ProductItem::device, "", 0, 0600, juce::String::repeatedString ("0f", 32) },
                      { ProductItem::manual, "", 1LL << 33, 0755, juce::String::repeatedString ("9e", 32) } };

    ASSERT_TRUE (written.write (dataFolder).wasOk());
    const auto read = Receipt::read (dataFolder);
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (read->version, written.version);
    EXPECT_EQ (read->vst3Folder, written.vst3Folder);
    EXPECT_EQ (read->maxFolder, written.maxFolder);
    EXPECT_EQ (read->dataRoot, written.dataRoot);
    EXPECT_EQ (read->time, written.time);
    EXPECT_TRUE (read->files == written.files);
    EXPECT_EQ (read->fileOf (read->files[0]), bundle().getChildFile (unicode));
    EXPECT_EQ (read->fileOf (read->files[1]), device());
    EXPECT_EQ (read->fileOf (read->files[2]), manual());
}

//==============================================================================
namespace
{
struct FailedInstallCase
{
    const char* name;
    std::function<void (InstallFixture&, Payload&)> breakIt;
};
} // namespace

class FailedInstallReceiptTest : public InstallFixture, public ::testing::WithParamInterface<FailedInstallCase>
{
};

TEST_P (FailedInstallReceiptTest, KeepsThePreviousReceipt)
{
    ASSERT_TRUE (install()) << errorMessage;
    // The previous receipt's exact bytes, with a size above zero so that the comparison after the
    // failed install means something.
    const auto before = contentOf (Receipt::fileIn (dataFolder));
    ASSERT_GT (before.getSize(), 0u);

    // A copy of the embedded payload that the case may break; the fixture's folders may be broken
    // instead.
    auto payload = Payload::embedded();
    GetParam().breakIt (*this, payload);
    // The install must fail, and then both the receipt and the absence of hidden temporary items
    // are checked.
    ASSERT_FALSE (install (payload));

    EXPECT_EQ (contentOf (Receipt::fileIn (dataFolder)), before);
    EXPECT_TRUE (hiddenItems (dataFolder).isEmpty());
}

INSTANTIATE_TEST_SUITE_P (Failures, FailedInstallReceiptTest,
                          ::testing::Values (FailedInstallCase{ "NoMaxFolder", [] (InstallFixture& f, Payload&)
                                                                { ASSERT_TRUE (f.max.deleteRecursively()); } },
                                             FailedInstallCase{ "BrokenBundleArchive", [] (InstallFixture&, Payload& p)
                                                                { p.bundleZipSize /= 2; } },
                                             FailedInstallCase{ "FolderInPlaceOfTheManual",
                                                                [] (InstallFixture& f, Payload&)
                                                                {
                                                                    ASSERT_TRUE (f.manual().deleteFile());
                                                                    ASSERT_TRUE (f.manual().createDirectory());
                                                                } }),
                          [] (const ::testing::TestParamInfo<FailedInstallCase>& info)
                          { return std::string (info.param.name); });

TEST_F (ReceiptTest, APayloadWithoutAManifestLeavesNoStaleReceipt)
{
    ASSERT_TRUE (install()) << errorMessage;
    ASSERT_TRUE (Receipt::fileIn (dataFolder).existsAsFile());

    auto payload = Payload::embedded();
    // Without a manifest the install still succeeds, but the earlier receipt must be removed
    // rather than kept for the new install.
    payload.manifest = nullptr;
    payload.manifestSize = 0;
    ASSERT_TRUE (install (payload)) << errorMessage;
    EXPECT_FALSE (Receipt::fileIn (dataFolder).exists());
}

//==============================================================================
namespace
{
struct UnreadableCase
{
    // Compared by value in the test: only the case named "Missing" is expected to read without an
    // error.
    const char* name;
    /** Puts something at the receipt's place, given a valid receipt's text. */
    std::function<void (const juce::File& receiptFile, const juce::String& valid)> plant;
};

void writeBytes (const juce::File& f, const juce::MemoryBlock& bytes)
{
    ASSERT_TRUE (f.replaceWithData (bytes.getData(), bytes.getSize()));
}

// Exactly the text's UTF-8 bytes, with no terminating zero, so the file's length equals the
// text's.
juce::MemoryBlock bytesOf (const juce::String& text) { return { text.toRawUTF8(), text.getNumBytesAsUTF8() }; }

/** text's bytes with the first occurrence of from replaced by raw bytes, which need not be UTF-8. */
juce::MemoryBlock withBytes (const juce::String& text, const std::string& from, const std::string& to)
{
    auto bytes = text.toStdString();
    // Only the first occurrence is replaced. If from is absent, the failed expectation is recorded
    // and the unchanged text is returned, so the case tests nothing new.
    const auto at = bytes.find (from);
    EXPECT_NE (at, std::string::npos);

    if (at != std::string::npos)
        bytes.replace (at, from.size(), to);

    return { bytes.data(), bytes.size() };
}
} // namespace

class UnreadableReceiptTest : public InstallFixture, public ::testing::WithParamInterface<UnreadableCase>
{
};

TEST_P (UnreadableReceiptTest, IsNoReceiptAndSaysWhy)
{
    ASSERT_TRUE (install()) << errorMessage;
    const auto file = Receipt::fileIn (dataFolder);
    const auto valid = file.loadFileAsString();
    // The valid receipt must read before it is deleted, so any failure below comes from what the
    // case plants.
    ASSERT_TRUE (Receipt::read (dataFolder).has_value());
    ASSERT_TRUE (file.deleteFile());

    GetParam().plant (file, valid);
    std::optional<Receipt> receipt;
    // This form reports why reading failed in its Result and leaves receipt empty on any failure.
    const auto read = Receipt::read (dataFolder, receipt);
    EXPECT_FALSE (receipt.has_value());

    // Only a receipt that is not there at all is "no receipt"; anything else there is one that cannot be read.
    if (juce::String (GetParam().name) == "Missing")
        EXPECT_TRUE (read.wasOk()) << read.getErrorMessage();
    else
        EXPECT_TRUE (read.failed() && read.getErrorMessage().isNotEmpty());
}

INSTANTIATE_TEST_SUITE_P (Receipts, UnreadableReceiptTest,
                          ::testing::
                              Values (UnreadableCase{ "Missing", [] (const juce::File&, const juce::String&) {} },
                                      UnreadableCase{ "LinkToAValidReceipt",
                                                      [] (const juce::File& f, const juce::String& valid)
                                                      {
                                                          // The link's target holds the valid text, so only
                                                          // the fact that the receipt is a link makes it
                                                          // unreadable.
                                                          const auto elsewhere = f.getSiblingFile ("elsewhere.json");
                                                          ASSERT_TRUE (elsewhere.replaceWithText (valid));
                                                          ASSERT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(),
                                                                                f.getFullPathName().toRawUTF8()),
                                                                     0);
                                                      } },
                                      UnreadableCase{ "Oversize",
                                                      [] (const juce::File& f, const juce::String& valid)
                                                      {
                                                          // Still valid JSON: only its size is wrong.
                                                          const auto padded = valid
                                                                              + juce::String::repeatedString (
                                                                                  " ", (int) Receipt::maxSize);
                                                          // For a valid text of n bytes, the padded one has n
                                                          // + maxSize bytes, above maxSize for any n greater
                                                          // than 0, and n is greater than 0 because that text
                                                          // was read above.
                                                          writeBytes (f, bytesOf (padded));
                                                      } },
                                      UnreadableCase{ "InvalidUtf8",
                                                      [] (const juce::File& f, const juce::String& valid) {
                                                          // Inserts 0xFF 0xFE, bytes that never occur in
                                                          // UTF-8, inside the first string that begins with
                                                          // "1.".
                                                          writeBytes (f, withBytes (valid, "\"1.",
                                                                                    std::string ("\"\xff\xfe") + "1."));
                                                      } },
                                      UnreadableCase{
                                          "OverlongUtf8", [] (const juce::File& f, const juce::String& valid)
                                          { writeBytes (f, withBytes (valid, "Contents/", "Contents\xc0\xaf")); } },
                                      UnreadableCase{ "MalformedJson",
                                                      [] (const juce::File& f, const juce::String& valid) {
                                                          // Drops the second half of the text, so the JSON is
                                                          // left unterminated.
                                                          ASSERT_TRUE (f.replaceWithText (
                                                              valid.dropLastCharacters (valid.length() / 2)));
                                                      } },
                                      UnreadableCase{ "NotAnObject", [] (const juce::File& f, const juce::String&)
                                                      { ASSERT_TRUE (f.replaceWithText ("[1, 2]")); } },
                                      UnreadableCase{ "PathClimbsOutOfTheBundle",
                                                      [] (const juce::File& f, const juce::String& valid) {
                                                          // A listed bundle path that climbs out of the bundle
                                                          // with ".."; replace changes every occurrence.
                                                          ASSERT_TRUE (f.replaceWithText (valid.replace (
                                                              InstallFixture::shippedDescription, "../../etc/passwd")));
                                                      } },
                                      UnreadableCase{ "RelativeFolder",
                                                      [] (const juce::File& f, const juce::String& valid)
                                                      {
                                                          // The folder is read from the valid JSON itself, so
                                                          // the quoted replacement matches the recorded value
                                                          // exactly.
                                                          const auto vst3 =
                                                              juce::JSON::parse (valid)["folders"]["vst3"].toString();
                                                          ASSERT_TRUE (f.replaceWithText (
                                                              valid.replace (vst3.quoted(), "\"relative/VST3\"")));
                                                      } },
                                      UnreadableCase{ "ShortHash",
                                                      [] (const juce::File& f, const juce::String& valid) {
                                                          // Adds a 0 in front of every hash, making each 65
                                                          // characters instead of 64.
                                                          ASSERT_TRUE (f.replaceWithText (
                                                              valid.replace ("\"sha256\": \"", "\"sha256\": \"0")));
                                                      } },
                                      UnreadableCase{ "AFolder", [] (const juce::File& f, const juce::String&)
                                                      { ASSERT_TRUE (f.createDirectory()); } },
                                      UnreadableCase{
                                          "AFifo", [] (const juce::File& f, const juce::String&)
                                          { ASSERT_EQ (::mkfifo (f.getFullPathName().toRawUTF8(), 0644), 0); } },
                                      UnreadableCase{ "WrongTypes",
                                                      [] (const juce::File& f, const juce::String& valid) {
                                                          // files becomes the number 7 and the list moves
                                                          // under an unknown key, so the JSON parses but has
                                                          // the wrong types.
                                                          ASSERT_TRUE (f.replaceWithText (valid.replace (
                                                              "\"files\": [", "\"files\": 7, \"x\": [")));
                                                      } },
                                      UnreadableCase{ "LoneSurrogateInAFolder",
                                                      [] (const juce::File& f, const juce::String& valid)
                                                      {
                                                          const auto vst3 =
                                                              juce::JSON::parse (valid)["folders"]["vst3"].toString();
                                                          ASSERT_TRUE (f.replaceWithText (valid.replace (
                                                              vst3.quoted(), (vst3 + "\\udc80").quoted())));
                                                      } }),
                          [] (const ::testing::TestParamInfo<UnreadableCase>& info)
                          { return std::string (info.param.name); });
