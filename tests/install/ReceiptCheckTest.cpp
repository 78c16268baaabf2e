/*
 * Damages an installed release in one way per parameter and checks that ReceiptCheck::verify
 * reports exactly the expected missing, changed and unexpected paths. Each test installs afresh
 * and reads the receipt, then runs the case's apply step, and only then builds the expected lists
 * from the same fixture. Both sides therefore name files through the fixture's bundle, device and
 * manual accessors. A second instantiation, built only off Windows, covers permission changes and
 * symbolic links. A last test pins sha256Of to known digests and to an empty result for a missing
 * path or a folder.
 */
#include "install/lifecycle/ReceiptCheck.h"
#include "install/InstallFixture.h"

#if ! JUCE_WINDOWS
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{
// The cases fill these lists by position, so a path's place inside the braces (first, second or
// third) decides whether it is expected as missing, changed or unexpected.
struct Differences
{
    juce::StringArray missing, changed, unexpected;
};

struct Damage
{
    // Also becomes the test's name through the name generator, so it may hold only letters, digits
    // and underscores, as gtest requires.
    const char* name;
    /** Changes the installed release. */
    std::function<void (InstallFixture&)> apply;
    /** What verify must report: missing, changed, unexpected, as full paths. */
    std::function<Differences (const InstallFixture&)> expected;
};

// Turns files into full path names, in the given order, to match the form in which verify reports
// them.
juce::StringArray paths (std::initializer_list<juce::File> files)
{
    juce::StringArray list;

    for (const auto& f : files)
        list.add (f.getFullPathName());

    return list;
}

// Toggles the lowest bit of the byte at offset at, so the size stays the same and only the
// content, and so the hash, differs. at must lie inside the file.
void flipByte (const juce::File& file, juce::int64 at)
{
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    static_cast<char*> (bytes.getData())[at] ^= 0x01;
    // Written in place, so the file keeps its mode.
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    // JUCE opens an existing file for writing at its end, so the position is moved back to 0 to
    // overwrite it; the length is unchanged, so no old bytes are left past the written ones.
    ASSERT_TRUE (out.setPosition (0));
    ASSERT_TRUE (out.write (bytes.getData(), bytes.getSize()));
}

#if ! JUCE_WINDOWS
/** Puts a link to a copy with the same bytes, outside every destination, where file was. */
void replaceWithLink (const InstallFixture& f, const juce::File& file)
{
    // The moved file keeps its bytes under a prefixed name in the fixture's tmp folder, and
    // symlink puts the link at the file's old path, pointing to that copy.
    const auto copy = f.tmp / ("copy-" + file.getFileName());
    ASSERT_TRUE (file.moveFileTo (copy));
    ASSERT_EQ (::symlink (copy.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()), 0);
}
#endif

// Resolves a bundle-relative path such as shippedBinary inside the installed bundle.
juce::File inBundle (const InstallFixture& f, const char* path) { return f.bundle().getChildFile (path); }

// The bundle's files in the order verify must list them as missing once the whole bundle is gone;
// folders are not expected there.
const juce::StringArray everyBundleFile{ InstallFixture::shippedDescription, InstallFixture::shippedBinary };
} // namespace

class ReceiptCheckTest : public InstallFixture, public ::testing::WithParamInterface<Damage>
{
};

TEST_P (ReceiptCheckTest, ReportsExactlyWhatDiffers)
{
    // The receipt is read while the install is intact, so verify compares the damaged tree with a
    // record of the undamaged one.
    ASSERT_TRUE (install()) << errorMessage;
    const auto receipt = Receipt::read (dataFolder);
    ASSERT_TRUE (receipt.has_value());

    GetParam().apply (*this);
    const auto result = ReceiptCheck::verify (*receipt);
    const auto expected = GetParam().expected (*this);

    EXPECT_EQ (result.missing, expected.missing);
    EXPECT_EQ (result.changed, expected.changed);
    EXPECT_EQ (result.unexpected, expected.unexpected);
    // isIntact must be true exactly when all three lists are empty, as in the Intact case.
    EXPECT_EQ (result.isIntact(),
               expected.missing.isEmpty() && expected.changed.isEmpty() && expected.unexpected.isEmpty());
}

INSTANTIATE_TEST_SUITE_P (
    Damages, ReceiptCheckTest,
    ::testing::Values (
        Damage{ "Intact", [] (InstallFixture&) {}, [] (const InstallFixture&) { return Differences{}; } },
        Damage{ "AByteOfThePlugIn",
                [] (InstallFixture& f)
                {
                    const auto code = inBundle (f, InstallFixture::shippedBinary);
                    // Changes a byte in the middle, e.g. byte 500 of a 1000-byte binary; the size
                    // stays the same, so the file must be reported as changed only through its
                    // content.
                    flipByte (code, code.getSize() / 2);
                },
                [] (const InstallFixture& f) {
                    return Differences{ {}, paths ({ inBundle (f, InstallFixture::shippedBinary) }), {} };
                } },
        Damage{ "TheLastByteOfTheDevice", [] (InstallFixture& f) { flipByte (f.device(), 233853); },
                [] (const InstallFixture& f) {
                    return Differences{ {}, paths ({ f.device() }), {} };
                } },
        Damage{ "DeletedManual", [] (InstallFixture& f) { ASSERT_TRUE (f.manual().deleteFile()); },
                [] (const InstallFixture& f) {
                    return Differences{ paths ({ f.manual() }), {}, {} };
                } },
        Damage{ "ExtraFileInTheBundle",
                [] (InstallFixture& f)
                { ASSERT_TRUE (InstallFixture::put (inBundle (f, "Contents/Resources/extra.nib"), "x")); },
                [] (const InstallFixture& f) {
                    return Differences{ {}, {}, paths ({ inBundle (f, "Contents/Resources/extra.nib") }) };
                } },
        Damage{ "ExtraFolderInTheBundle",
                [] (InstallFixture& f)
                { ASSERT_TRUE (InstallFixture::put (inBundle (f, "Contents/Plugins/Evil.bundle/x"), "x")); },
                [] (const InstallFixture& f) {
                    return Differences{ {}, {}, paths ({ inBundle (f, "Contents/Plugins") }) };
                } },
        Damage{ "NoBundle", [] (InstallFixture& f) { ASSERT_TRUE (f.bundle().deleteRecursively()); },
                [] (const InstallFixture& f)
                {
                    juce::StringArray missing;

                    for (const auto& path : everyBundleFile)
                        missing.add (f.bundle().getChildFile (path).getFullPathName());

                    return Differences{ missing, {}, {} };
                } }),
    [] (const ::testing::TestParamInfo<Damage>& info) { return std::string (info.param.name); });

#if ! JUCE_WINDOWS
// Modes and links: Windows keeps no modes in the receipt, and wine makes no links.
INSTANTIATE_TEST_SUITE_P (
    ModesAndLinks, ReceiptCheckTest,
    ::testing::Values (
        Damage{ "ExecutableModeLost",
                [] (InstallFixture& f) {
                    // 0644 drops the execute bits recorded for the binary, so it counts as changed
                    // even though its bytes are intact.
                    ASSERT_EQ (
                        ::chmod (inBundle (f, InstallFixture::shippedBinary).getFullPathName().toRawUTF8(), 0644), 0);
                },
                [] (const InstallFixture& f) {
                    return Differences{ {}, paths ({ inBundle (f, InstallFixture::shippedBinary) }), {} };
                } },
        Damage{ "ManualMadeWritableForAll",
                [] (InstallFixture& f) { ASSERT_EQ (::chmod (f.manual().getFullPathName().toRawUTF8(), 0666), 0); },
                [] (const InstallFixture& f) {
                    return Differences{ {}, paths ({ f.manual() }), {} };
                } },
        Damage{ "LinkToTheSameBytes",
                [] (InstallFixture& f) { replaceWithLink (f, inBundle (f, InstallFixture::shippedDescription)); },
                [] (const InstallFixture& f) {
                    return Differences{ {}, paths ({ inBundle (f, InstallFixture::shippedDescription) }), {} };
                } },
        Damage{ "DeviceALink", [] (InstallFixture& f) { replaceWithLink (f, f.device()); },
                [] (const InstallFixture& f) {
                    return Differences{ {}, paths ({ f.device() }), {} };
                } },
        Damage{ "FolderReachedThroughALink",
                [] (InstallFixture& f)
                {
                    // Moves the whole Resources folder out of the bundle and links to it, so the
                    // description can be reached only through a linked folder.
                    const auto folder = inBundle (f, "Contents/Resources");
                    const auto elsewhere = f.tmp / "Resources";
                    ASSERT_TRUE (folder.moveFileTo (elsewhere));
                    ASSERT_EQ (
                        ::symlink (elsewhere.getFullPathName().toRawUTF8(), folder.getFullPathName().toRawUTF8()), 0);
                },
                [] (const InstallFixture& f)
                {
                    // The file behind the link is not the bundle's; the link itself is not listed.
                    return Differences{ {},
                                        paths ({ inBundle (f, InstallFixture::shippedDescription) }),
                                        paths ({ inBundle (f, "Contents/Resources") }) };
                } }),
    [] (const ::testing::TestParamInfo<Damage>& info) { return std::string (info.param.name); });
#endif

TEST (ReceiptCheck, HashesLikeSha256sum)
{
    TempFolder tmp;
    const auto empty = tmp / "empty";
    const auto abc = tmp / "abc";
    // create() makes an empty file, whose digest is the well-known SHA-256 of empty input; "abc"
    // is the standard test vector, both in the lower-case hex that sha256sum prints.
    ASSERT_TRUE (empty.create().wasOk());
    ASSERT_TRUE (abc.replaceWithText ("abc"));

    EXPECT_EQ (ReceiptCheck::sha256Of (empty), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ (ReceiptCheck::sha256Of (abc), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // A missing path and a folder both give an empty string instead of failing, so a caller must
    // treat an empty digest as having no hash at all.
    EXPECT_EQ (ReceiptCheck::sha256Of (tmp / "none"), "");
    EXPECT_EQ (ReceiptCheck::sha256Of (tmp.get()), "") << "a folder is no file";
}
