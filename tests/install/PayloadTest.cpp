/*
 * Checks the payload the installer embeds: the plug-in bundle archive, the device archive, the
 * manual and the licence text. The two archive tests open Payload::embedded() with the installer's
 * own ZipArchive, compare its entry list in order against fixed expectations, and pull single
 * entries out through extract, which gathers the streamed chunks into one block. A second test
 * reads the same archives with JUCE's ZipFile, so another reader must agree on their entry counts.
 * The manual and licence are checked straight from their BinaryData bytes, and the licence is also
 * read the way the agreement page reads it.
 */
#include "install/engine/Payload.h"
#include "core/AppVar.h"
#include "install/engine/ZipArchive.h"

#include <BinaryData.h>
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace
{
// One row of the expected bundle listing, compared field by field with the archive entry at the
// same index; size is checked only for folders, where it must be zero.
struct ExpectedEntry
{
    const char* name;
    bool isFolder;
    uint32_t size;
    // In st_mode form: the higher octal digits give the type (040000 folder, 0100000 regular file)
    // and the last three the permissions, so 0100755 is an executable file.
    uint32_t mode;
};

// The bundle of the build's own platform, in its VST3 layout; the binary's size is the compiler's business.
#if JUCE_WINDOWS
constexpr const char* binaryFolder = "Contents/x86_64-win/";
constexpr const char* binaryPath = "Contents/x86_64-win/Korvid.vst3";
#else
constexpr const char* binaryFolder = "Contents/x86_64-linux/";
constexpr const char* binaryPath = "Contents/x86_64-linux/Korvid.so";
#endif

// The test reads entries[2] as the JSON description and entries[4] as the binary, and the loop
// first proves that the archive lists the entries in this order, so reordering these rows changes
// which entries are parsed below.
const ExpectedEntry bundleEntries[] = {
    { "Contents/", true, 0, 040755 },
    { "Contents/Resources/", true, 0, 040755 },
    { "Contents/Resources/moduleinfo.json", false, 0, 0100644 },
    { binaryFolder, true, 0, 040755 },
    { binaryPath, false, 0, 0100755 },
};

// Appends each chunk the archive hands to the callback and returns ok for it. A failed extraction
// is only a non-fatal expectation, so the caller still gets the bytes written up to the failure,
// which then fail its own checks.
juce::MemoryBlock extract (const ZipArchive& archive, const ZipArchive::Entry& entry)
{
    juce::MemoryOutputStream out;
    const auto result = archive.extract (entry,
                                         [&out] (const uint8_t* bytes, size_t count)
                                         {
                                             out.write (bytes, count);
                                             return juce::Result::ok();
                                         });
    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    return out.getMemoryBlock();
}
} // namespace

TEST (PayloadTest, BundleArchiveHoldsTheBundleInOrder)
{
    const auto payload = Payload::embedded();
    ZipArchive archive (payload.bundleZip, payload.bundleZipSize, payload);
    ASSERT_TRUE (archive.open().wasOk());
    const auto& entries = archive.getEntries();
    // An assertion and not an expectation, because the loop indexes bundleEntries with the
    // archive's indices and would read past the table if the counts differed.
    ASSERT_EQ (entries.size(), std::size (bundleEntries));

    for (size_t i = 0; i < entries.size(); ++i)
    {
        SCOPED_TRACE (bundleEntries[i].name);
        EXPECT_EQ (entries[i].name, bundleEntries[i].name);
        EXPECT_EQ (entries[i].isFolder, bundleEntries[i].isFolder);
        EXPECT_EQ (entries[i].mode, bundleEntries[i].mode);
        // In ZIP numbering, folders must be stored (method 0) and files deflated (method 8).
        EXPECT_EQ (entries[i].method, bundleEntries[i].isFolder ? 0 : 8);

        // Only folders have a fixed size here; the binary's size is checked against its extracted
        // bytes further down.
        if (bundleEntries[i].isFolder)
        {
            EXPECT_EQ (entries[i].size, 0u);
        }
    }

    // The description a host and the installer read: the installer's own name, maker and release, and the two
    // classes JUCE's wrapper registers.
    const auto description = extract (archive, entries[2]);
    const auto text =
        juce::String::fromUTF8 (static_cast<const char*> (description.getData()), (int) description.getSize());
    const auto info = juce::JSON::parse (text);
    EXPECT_EQ (info["Name"].toString(), "Korvid");
    EXPECT_EQ (info["Version"].toString(), juce::String (AppVar::installerVersion))
        << "the embedded bundle is the installer's own release";
    EXPECT_EQ (info["Factory Info"]["Vendor"].toString(), "Tollbergworks");
    ASSERT_TRUE (info["Classes"].isArray());
    juce::StringArray classes;

    // Each class must also carry the installer's version and vendor; the category and CID are
    // joined into one string so that a single comparison checks the set of classes and their
    // order.
    for (const auto& entry : *info["Classes"].getArray())
    {
        classes.add (entry["Category"].toString() + " " + entry["CID"].toString());
        EXPECT_EQ (entry["Version"].toString(), juce::String (AppVar::installerVersion));
        EXPECT_EQ (entry["Vendor"].toString(), "Tollbergworks");
    }

    EXPECT_EQ (classes, juce::StringArray ("Audio Module Class ABCDEF019182FAEB546C62674B6F7276",
                                           "Component Controller Class ABCDEF011234ABCD546C62674B6F7276"));

    // The plug-in itself, for the platform's x86-64 processors.
    const auto code = extract (archive, entries[4]);
    // The extracted length must equal the size the entry records, so a stream that stops early
    // fails here.
    EXPECT_EQ (code.getSize(), (size_t) entries[4].size);
    const auto* head = static_cast<const uint8_t*> (code.getData());
    // Every read below at a fixed offset lies within the first 64 bytes, so this assertion keeps
    // those reads inside the block and stops the test before any out-of-range read.
    ASSERT_GT (code.getSize(), 512u);
#if JUCE_WINDOWS
    // A DLL (PE image with the DLL flag) for AMD64.
    ASSERT_EQ (juce::ByteOrder::littleEndianShort (head), 0x5A4D);
    // By the PE format, the word at 0x3C holds the offset of the PE header; the next assertion
    // keeps the reads up to pe + 22 inside the image, e.g. pe = 0x80 needs more than 0x98 bytes.
    const auto pe = juce::ByteOrder::littleEndianInt (head + 0x3C);
    ASSERT_LT (pe + 24u, code.getSize());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (head + pe), 0x00004550u);
    EXPECT_EQ (juce::ByteOrder::littleEndianShort (head + pe + 4), 0x8664);
    EXPECT_NE (juce::ByteOrder::littleEndianShort (head + pe + 22) & 0x2000, 0);
#else
    // A 64-bit ELF shared object for x86-64.
    EXPECT_EQ (juce::ByteOrder::bigEndianInt (head), 0x7F454C46u);
    EXPECT_EQ (head[4], 2);
    EXPECT_EQ (juce::ByteOrder::littleEndianShort (head + 16), 3);
    EXPECT_EQ (juce::ByteOrder::littleEndianShort (head + 18), 62);
#endif
}

TEST (PayloadTest, FrameworkZipReaderAcceptsBothArchives)
{
    // Each tuple holds an archive and its expected entry count: five for the bundle, matching
    // bundleEntries, and one for the device. The BinaryData resources are read directly here, not
    // through Payload.
    for (auto [bytes, size, count] : { std::tuple (BinaryData::pluginBundle_zip, BinaryData::pluginBundle_zipSize, 5),
                                       std::tuple (BinaryData::device_zip, BinaryData::device_zipSize, 1) })
    {
        // false makes the stream read the static resource in place instead of copying it.
        juce::MemoryInputStream in (bytes, (size_t) size, false);
        juce::ZipFile zip (in);
        EXPECT_EQ (zip.getNumEntries(), count);
    }
}

TEST (PayloadTest, DeviceArchiveHoldsOnlyTheDevice)
{
    const auto payload = Payload::embedded();
    ZipArchive archive (payload.deviceZip, payload.deviceZipSize, payload);
    ASSERT_TRUE (archive.open().wasOk());
    ASSERT_EQ (archive.getEntries().size(), 1u);
    const auto& entry = archive.getEntries().front();
    EXPECT_EQ (entry.name, "=(Korvid)=.amxd");
    EXPECT_EQ (entry.method, 8);
    // With 233854 bytes, the last byte sits at offset 233853, the offset ReceiptCheckTest flips.
    EXPECT_EQ (entry.size, 233854u);
    EXPECT_TRUE (extract (archive, entry).toString().startsWith ("ampf"));
}

TEST (PayloadTest, ManualIsAPdf15Document)
{
    // Exactly the first eight bytes and the last six are compared, so a trailing CRLF, a missing
    // final newline or a different PDF version all fail.
    const juce::String head (BinaryData::userManual_pdf, 8);
    EXPECT_EQ (head, "%PDF-1.5");
    const juce::String tail (BinaryData::userManual_pdf + BinaryData::userManual_pdfSize - 6, 6);
    EXPECT_EQ (tail, "%%EOF\n");
}

TEST (PayloadTest, LicenceIsPlainUtf8TextWithACapitalHeading)
{
    const auto* text = BinaryData::licenseAgreement_txt;
    const auto size = (size_t) BinaryData::licenseAgreement_txtSize;

    // No NUL byte may sit inside the text and no CR may appear, so the lines end in LF only.
    EXPECT_EQ (std::memchr (text, 0, size), nullptr);
    EXPECT_EQ (std::memchr (text, '\r', size), nullptr);
    EXPECT_EQ (text[size], 0) << "the resource is followed by a terminating zero";
    ASSERT_TRUE (juce::CharPointer_UTF8::isValidString (text, (int) size));

    // Read as the agreement page reads it: through a stream of the resource's size.
    juce::MemoryInputStream in (text, size, false);
    // Reading the resource through a stream of its size must give the same string as reading it up
    // to the terminating zero, and the string's UTF-8 length must equal the resource's size, so
    // neither route loses or adds a byte.
    const auto agreement = in.readEntireStreamAsString();
    EXPECT_EQ (agreement, juce::String::fromUTF8 (text));
    EXPECT_EQ ((size_t) agreement.getNumBytesAsUTF8(), size);

    // The heading is the text before the first LF; it must be non-empty and unchanged by
    // upper-casing, so it has no lower-case letters.
    const auto heading = agreement.upToFirstOccurrenceOf ("\n", false, false);
    EXPECT_FALSE (heading.isEmpty());
    EXPECT_EQ (heading, heading.toUpperCase());
    EXPECT_TRUE (agreement.contains ("Tollbergworks"));
}
