#include "install/engine/Payload.h"
#include "core/AppVar.h"
#include "install/engine/ZipArchive.h"

#include <BinaryData.h>
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace
{
struct ExpectedEntry
{
    const char* name;
    bool isFolder;
    uint32_t size;
    uint32_t mode;
};

const ExpectedEntry bundleEntries[] = {
    { "Contents/", true, 0, 040755 },
    { "Contents/CodeResources", false, 1674, 0100644 },
    { "Contents/_CodeSignature/", true, 0, 040755 },
    { "Contents/_CodeSignature/CodeResources", false, 2548, 0100644 },
    { "Contents/MacOS/", true, 0, 040755 },
    { "Contents/MacOS/Korvid", false, 16305680, 0100755 },
    { "Contents/Resources/", true, 0, 040755 },
    { "Contents/Resources/RecentFilesMenuTemplate.nib", false, 2842, 0100644 },
    { "Contents/Info.plist", false, 1399, 0100644 },
    { "Contents/PkgInfo", false, 8, 0100644 },
};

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
    ASSERT_EQ (entries.size(), std::size (bundleEntries));

    for (size_t i = 0; i < entries.size(); ++i)
    {
        SCOPED_TRACE (bundleEntries[i].name);
        EXPECT_EQ (entries[i].name, bundleEntries[i].name);
        EXPECT_EQ (entries[i].isFolder, bundleEntries[i].isFolder);
        EXPECT_EQ (entries[i].size, bundleEntries[i].size);
        EXPECT_EQ (entries[i].mode, bundleEntries[i].mode);
        EXPECT_EQ (entries[i].method, bundleEntries[i].isFolder ? 0 : 8);
    }

    const auto plist = extract (archive, entries[8]).toString();
    EXPECT_TRUE (plist.contains ("<key>CFBundlePackageType</key>\n\t<string>BNDL</string>"));
    EXPECT_TRUE (plist.contains ("<key>CFBundleExecutable</key>\n\t<string>Korvid</string>"));
    EXPECT_TRUE (plist.contains ("<string>" + juce::String (AppVar::installerVersion) + "</string>"))
        << "the embedded bundle is the installer's own release";
    EXPECT_EQ (extract (archive, entries[9]).toString(), "BNDL????");

    // A universal image for two architectures: x86_64 and arm64.
    const auto code = extract (archive, entries[5]);
    const auto* head = static_cast<const uint8_t*> (code.getData());
    EXPECT_EQ (juce::ByteOrder::bigEndianInt (head), 0xCAFEBABEu);
    EXPECT_EQ (juce::ByteOrder::bigEndianInt (head + 4), 2u);
    EXPECT_EQ (juce::ByteOrder::bigEndianInt (head + 8), 0x01000007u);
    EXPECT_EQ (juce::ByteOrder::bigEndianInt (head + 28), 0x0100000Cu);
}

TEST (PayloadTest, FrameworkZipReaderAcceptsBothArchives)
{
    for (auto [bytes, size, count] : { std::tuple (BinaryData::pluginBundle_zip, BinaryData::pluginBundle_zipSize, 10),
                                       std::tuple (BinaryData::device_zip, BinaryData::device_zipSize, 1) })
    {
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
    EXPECT_EQ (entry.size, 233854u);
    EXPECT_TRUE (extract (archive, entry).toString().startsWith ("ampf"));
}

TEST (PayloadTest, ManualIsAPdf15Document)
{
    const juce::String head (BinaryData::userManual_pdf, 8);
    EXPECT_EQ (head, "%PDF-1.5");
    const juce::String tail (BinaryData::userManual_pdf + BinaryData::userManual_pdfSize - 6, 6);
    EXPECT_EQ (tail, "%%EOF\n");
}

TEST (PayloadTest, LicenceIsPlainUtf8TextWithACapitalHeading)
{
    const auto* text = BinaryData::licenseAgreement_txt;
    const auto size = (size_t) BinaryData::licenseAgreement_txtSize;

    EXPECT_EQ (std::memchr (text, 0, size), nullptr);
    EXPECT_EQ (std::memchr (text, '\r', size), nullptr);
    EXPECT_EQ (text[size], 0) << "the resource is followed by a terminating zero";
    ASSERT_TRUE (juce::CharPointer_UTF8::isValidString (text, (int) size));

    // Read as the agreement page reads it: through a stream of the resource's size.
    juce::MemoryInputStream in (text, size, false);
    const auto agreement = in.readEntireStreamAsString();
    EXPECT_EQ (agreement, juce::String::fromUTF8 (text));
    EXPECT_EQ ((size_t) agreement.getNumBytesAsUTF8(), size);

    const auto heading = agreement.upToFirstOccurrenceOf ("\n", false, false);
    EXPECT_FALSE (heading.isEmpty());
    EXPECT_EQ (heading, heading.toUpperCase());
    EXPECT_TRUE (agreement.contains ("Tollbergworks"));
}
