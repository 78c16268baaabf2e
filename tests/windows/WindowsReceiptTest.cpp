/*
 * Checks the receipt an install leaves on Windows: what its JSON records, how ReceiptCheck::verify
 * reports changed files, and which folder texts make a written receipt unreadable. receiptOfBundle
 * writes two real files and records each one's size and SHA-256 digest, so every test starts from
 * a receipt that matches the disk. Tests that edit the written JSON swap the folder's JSON-encoded
 * text, quotes included, and then read the receipt back.
 */
#include "install/engine/Receipt.h"
#include "install/lifecycle/ReceiptCheck.h"
#include "support/TempFolder.h"

#include <functional>
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace
{
/** A receipt of one bundle with two files, as an install leaves it. */
Receipt receiptOfBundle (const TempFolder& tmp)
{
    // Calling this again rewrites the same two files with the same contents; the verify test
    // relies on that to reset the disk.
    Receipt receipt;
    receipt.version = "1.3.29";
    receipt.vst3Folder = tmp / "VST3";
    receipt.dataRoot = tmp / "data";
    receipt.dataRoot.createDirectory();
    receipt.time = juce::Time::getCurrentTime();

    for (const auto& [path, text] : { std::pair{ "Contents/x86_64-win/Korvid.vst3", "plug-in" },
                                      std::pair{ "Contents/Resources/moduleinfo.json", "{}" } })
    {
        Receipt::File file;
        file.item = ProductItem::bundle;
        file.path = path;
        // Each file is placed where the receipt itself says the bundle lies, so verify finds it at
        // the recorded path.
        const auto onDisk = receipt.itemFile (ProductItem::bundle).getChildFile (path);
        onDisk.getParentDirectory().createDirectory();
        onDisk.replaceWithText (text);
        // Size and digest are taken from the written file, so the receipt matches the disk byte
        // for byte.
        file.size = onDisk.getSize();
        file.sha256 = ReceiptCheck::sha256Of (onDisk);
        receipt.files.push_back (file);
    }

    return receipt;
}
} // namespace

TEST (WindowsReceipt, RecordsSizeAndDigestWithoutModes)
{
    TempFolder tmp;
    const auto receipt = receiptOfBundle (tmp);
    ASSERT_TRUE (receipt.write (tmp / "data").wasOk());

    const auto text = Receipt::fileIn (tmp / "data").loadFileAsString();
    // No mode field is written on Windows. The plug-in's text is 7 bytes long, which gives the
    // recorded size of 7.
    EXPECT_FALSE (text.contains ("\"mode\"")) << text;
    EXPECT_TRUE (text.contains ("\"size\": 7")) << text;
    EXPECT_TRUE (text.contains (receipt.files[0].sha256)) << text;

    const auto read = Receipt::read (tmp / "data");
    ASSERT_TRUE (read.has_value());
    // Reading back must give the same install and the folder that was written, and the files must
    // still verify.
    EXPECT_TRUE (read->sameInstallAs (receipt));
    EXPECT_EQ (read->vst3Folder, tmp / "VST3");
    EXPECT_TRUE (ReceiptCheck::verify (*read).isIntact());
}

// Each case makes one change and expects it to appear in exactly one of the three lists: missing,
// changed or unexpected.
TEST (WindowsReceipt, VerifyFindsWhatChanged)
{
    TempFolder tmp;
    const auto receipt = receiptOfBundle (tmp);
    const auto plugIn = receipt.itemFile (ProductItem::bundle).getChildFile ("Contents/x86_64-win/Korvid.vst3");
    const auto info = receipt.itemFile (ProductItem::bundle).getChildFile ("Contents/Resources/moduleinfo.json");

    struct Case
    {
        const char* what;
        std::function<void()> change;
        juce::StringArray missing, changed, unexpected;
    };

    // The first case keeps the size at 7 bytes and alters one letter, so only the digest can catch
    // it. The second case grows the text from 2 bytes to 3.
    const Case cases[] = {
        { "a byte", [&] { plugIn.replaceWithText ("plug-In"); }, {}, { plugIn.getFullPathName() }, {} },
        { "the size", [&] { info.replaceWithText ("{ }"); }, {}, { info.getFullPathName() }, {} },
        { "a file gone", [&] { plugIn.deleteFile(); }, { plugIn.getFullPathName() }, {}, {} },
        { "a file added",
          [&] { info.getSiblingFile ("extra.dll").replaceWithText ("x"); },
          {},
          {},
          { info.getSiblingFile ("extra.dll").getFullPathName() } },
    };

    for (const auto& c : cases)
    {
        // Rewrites both files and removes the extra one, undoing the previous case. The returned
        // receipt is not needed, because the contents, and so the digests, are unchanged.
        receiptOfBundle (tmp);
        info.getSiblingFile ("extra.dll").deleteFile();
        ASSERT_TRUE (ReceiptCheck::verify (receipt).isIntact()) << c.what;

        c.change();
        const auto found = ReceiptCheck::verify (receipt);
        EXPECT_EQ (found.missing, c.missing) << c.what;
        EXPECT_EQ (found.changed, c.changed) << c.what;
        EXPECT_EQ (found.unexpected, c.unexpected) << c.what;
    }
}

// Only an absolute Windows folder keeps the receipt readable; a POSIX path, a bare name and a
// drive-relative name all fail.
TEST (WindowsReceipt, ForeignAndRelativeFoldersMakeItUnreadable)
{
    TempFolder tmp;
    auto receipt = receiptOfBundle (tmp);
    ASSERT_TRUE (receipt.write (tmp / "data").wasOk());
    const auto written = Receipt::fileIn (tmp / "data").loadFileAsString();
    // JSON-encoded so the search matches the stored text, with its quotes and escaped backslashes
    // included.
    const auto folder = juce::JSON::toString ((tmp / "VST3").getFullPathName());

    struct Case
    {
        const char* what;
        juce::String folder;
        bool readable;
    };

    for (const auto& c : std::initializer_list<Case>{ { "as written", folder, true },
                                                      { "a Linux path", "\"/usr/local/lib/vst3\"", false },
                                                      { "relative", "\"VST3\"", false },
                                                      { "drive-relative", "\"C:VST3\"", false } })
    {
        ASSERT_TRUE (Receipt::fileIn (tmp / "data").replaceWithText (written.replace (folder, c.folder)));
        std::optional<Receipt> read;
        // Readable means both an ok result and a receipt; if either is missing, the receipt counts
        // as unreadable.
        EXPECT_EQ (Receipt::read (tmp / "data", read).wasOk() && read.has_value(), c.readable) << c.what;
    }
}

TEST (WindowsReceipt, AFolderWindowsWouldNotTakeAsNamedMakesItUnusable)
{
    TempFolder tmp;
    auto receipt = receiptOfBundle (tmp);
    ASSERT_TRUE (receipt.write (tmp / "data").wasOk());
    const auto written = Receipt::fileIn (tmp / "data").loadFileAsString();
    const auto folder = (tmp / "VST3").getFullPathName();

    // Each one an install into a folder of that name would have left (a folder given as VST3. or CON).
    for (const auto& [suffix, part] :
         std::initializer_list<std::pair<const char*, const char*>>{ { ".", "\"VST3.\"" },
                                                                     { " ", "\"VST3 \"" },
                                                                     { "\\CON", "\"CON\"" },
                                                                     { "\\nul.txt", "\"nul.txt\"" },
                                                                     { ":stream", "\"VST3:stream\"" } })
    {
        // Appending each suffix turns the last folder into a name Windows would refuse or change,
        // such as one with a trailing dot or a device name. The error must say it is the vst3
        // folder and quote the offending part.
        ASSERT_TRUE (Receipt::fileIn (tmp / "data")
                         .replaceWithText (
                             written.replace (juce::JSON::toString (folder), juce::JSON::toString (folder + suffix))));
        std::optional<Receipt> read;
        const auto result = Receipt::read (tmp / "data", read);
        EXPECT_FALSE (result.wasOk()) << suffix;
        EXPECT_FALSE (read.has_value()) << suffix;
        EXPECT_TRUE (result.getErrorMessage().contains ("vst3 folder")) << result.getErrorMessage();
        EXPECT_TRUE (result.getErrorMessage().contains (part)) << result.getErrorMessage();
    }
}
