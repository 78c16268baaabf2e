/*
 * Checks that BundleVersion::read finds a VST3 bundle's version in its description file, and that
 * damaged, odd or absent descriptions give no version rather than a wrong one. The two
 * descriptions tested are Info.plist under Contents and moduleinfo.json under Contents/Resources.
 * Each parameterised case uses its make function to write one description file inside a fresh
 * TempFolder. The test then reads the bundle and checks toStringEx() and a comparison with 1.3.29
 * against the row. Separate tests cover folders with no bundle, the shipped zip bundle checked
 * against Data's newVersion, and fromPropertyList on byte strings that are not valid UTF-8.
 */
#include "install/lifecycle/BundleVersion.h"
#include "ui/Data.h"

#include "core/ProductLayout.h"
#include "support/TempFolder.h"
#include <BinaryData.h>

#include <gtest/gtest.h>
#if ! JUCE_WINDOWS
#include <sys/stat.h>
#endif

namespace
{
// Wraps a dict body in a complete XML property list with a package type entry, so each case
// supplies only the keys under test; an empty body still gives a well-formed list, just one with
// no version keys.
juce::String plist (const juce::String& dictBody)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n\t<key>CFBundlePackageType</key>\n\t<string>BNDL</string>\n"
           + dictBody + "</dict>\n</plist>\n";
}

// An empty argument leaves its key out entirely, so versions ("", "1.3.31") holds only
// CFBundleVersion; this lets the table test how the reader chooses between the two keys.
juce::String versions (const juce::String& shortVersion, const juce::String& bundleVersion)
{
    juce::String body;
    if (shortVersion.isNotEmpty())
        body << "\t<key>CFBundleShortVersionString</key>\n\t<string>" << shortVersion << "</string>\n";
    if (bundleVersion.isNotEmpty())
        body << "\t<key>CFBundleVersion</key>\n\t<string>" << bundleVersion << "</string>\n";
    return plist (body);
}

// One table row, used by the property list and the moduleinfo suites alike; name becomes the gtest
// test name, so it must be unique within an instantiation and made of letters, digits and
// underscores only.
struct PlistCase
{
    const char* name;
    /** Makes Contents/Info.plist (or what stands in its place) at the given path. */
    std::function<void (const juce::File&)> make;
    const char* version; // toStringEx() of what is read; empty: no version
    int againstNew;      // the comparison with 1.3.29: 1 newer, 0 equal, -1 older or none
};

// ASSERT_TRUE returns only from this helper, so a failed write is recorded as a failure while the
// calling lambda, and then the read, carry on.
void text (const juce::File& f, const juce::String& content) { ASSERT_TRUE (f.replaceWithText (content)); }
} // namespace

// Empty fixture; it only fixes the parameter type so the suites below can be instantiated with
// PlistCase rows.
class BundleVersionTest : public ::testing::TestWithParam<PlistCase>
{
};

TEST_P (BundleVersionTest, ReadsTheBundleDescription)
{
    const auto& c = GetParam();
    TempFolder tmp;
    const auto vst3 = tmp / "VST3";
    // read() is given the VST3 folder, the bundle's parent, not the bundle itself; Contents is
    // made before make runs, so cases like Missing can leave Info.plist absent while the bundle
    // folder exists.
    const auto contents = vst3.getChildFile (ProductLayout::bundleName).getChildFile ("Contents");
    ASSERT_TRUE (contents.createDirectory());
    c.make (contents.getChildFile ("Info.plist"));

    // The macOS description, read on every platform.
    const auto version = BundleVersion::read (vst3, BundleLayout::Description::propertyList);
    // Comparing strings lets an empty expectation stand for an unset version, because an unset
    // version prints as an empty string here.
    EXPECT_EQ (version.toStringEx(), juce::String (c.version));
    // Every row with an empty version also expects -1, so an unset version orders below 1.3.29;
    // Beta shows a suffix counts as newer: 1.3.30b reads as 1.3.30 (Beta), which compares as 1.
    EXPECT_EQ (version.compare (Version ("1.3.29")), c.againstNew);
}

// The first rows fix how the keys are chosen. The short version wins when usable: Newer reads
// 1.4.0, not 1.4.0.17. CFBundleVersion is used when the short key is absent, or when it holds a
// two-part value such as 1.3, which gives 1.3.28. The remaining rows all expect no version:
// missing keys, a non-string value, a binary list, broken or huge text, deep nesting, bad
// encoding, and a folder or pipe in the file's place.
INSTANTIATE_TEST_SUITE_P (
    Table, BundleVersionTest,
    ::testing::Values (
        PlistCase{ "Newer", [] (const juce::File& f) { text (f, versions ("1.4.0", "1.4.0.17")); }, "1.4.0", 1 },
        PlistCase{ "Equal", [] (const juce::File& f) { text (f, versions ("1.3.29", "")); }, "1.3.29", 0 },
        PlistCase{ "Older", [] (const juce::File& f) { text (f, versions ("1.2.9", "")); }, "1.2.9", -1 },
        PlistCase{ "FourParts", [] (const juce::File& f) { text (f, versions ("1.3.29.4", "")); }, "1.3.29.4", 1 },
        PlistCase{ "Beta", [] (const juce::File& f) { text (f, versions ("1.3.30b", "")); }, "1.3.30 (Beta)", 1 },
        PlistCase{ "OnlyTheBundleVersion", [] (const juce::File& f) { text (f, versions ("", "1.3.31")); }, "1.3.31",
                   1 },
        PlistCase{ "ShortVersionUnreadable", [] (const juce::File& f) { text (f, versions ("1.3", "1.3.28")); },
                   "1.3.28", -1 },
        PlistCase{ "MissingKeys", [] (const juce::File& f) { text (f, plist ("")); }, "", -1 },
        PlistCase{ "KeyWithoutString",
                   [] (const juce::File& f)
                   { text (f, plist ("<key>CFBundleShortVersionString</key>\n<integer>2</integer>\n")); },
                   "", -1 },
        PlistCase{ "Binary",
                   [] (const juce::File& f)
                   {
                       // A binary property list given as raw bytes; the expected empty version
                       // shows that only the XML form is read, whatever the binary form contains.
                       const char bytes[] = "bplist00\xd1\x01\x02_\x10\x1a"
                                            "CFBundleShortVersionStringU9.9.9\x08\x0b\x28\x00\x00\x00";
                       // sizeof minus one drops only the literal's terminating zero; the length is
                       // passed explicitly, so the zero bytes inside the table are written too.
                       ASSERT_TRUE (f.replaceWithData (bytes, sizeof (bytes) - 1));
                   },
                   "", -1 },
        PlistCase{ "Garbage", [] (const juce::File& f) { text (f, "<<<plist>>> & 9.9.9 </dict"); }, "", -1 },
        PlistCase{ "Malformed",
                   [] (const juce::File& f)
                   { text (f, versions ("9.9.9", "").upToLastOccurrenceOf ("</dict>", false, false)); },
                   "", -1 },
        PlistCase{ "DeeplyNested",
                   [] (const juce::File& f)
                   { text (f, "<plist>" + juce::String::repeatedString ("<dict>", 100000) + "</plist>"); },
                   "", -1 },
        PlistCase{ "AnExponentTooLongForTheReader",
                   [] (const juce::File& f)
                   {
                       // The fuzzer's next find: JUCE's number reader overflows an int on the digits of this exponent.
                       text (f, "{\"Version\": \"9.9.9\", \"x\": 1e9123456789}");
                   },
                   "", -1 },
        PlistCase{ "Huge",
                   [] (const juce::File& f)
                   {
                       // A valid description padded far past any real one.
                       auto padded = versions ("9.9.9", "");
                       // 8 << 20 is 8,388,608 characters inside an XML comment, so the document
                       // stays well-formed and still carries 9.9.9, yet no version is expected:
                       // size alone must make the reader give up.
                       padded = padded.replace ("<dict>",
                                                "<dict>\n<!--" + juce::String::repeatedString ("x", 8 << 20) + "-->");
                       text (f, padded);
                   },
                   "", -1 },
        PlistCase{ "NotUtf8",
                   [] (const juce::File& f)
                   {
                       const auto valid = versions ("9.9.9", "");
                       // Copying the UTF-8 bytes into a MemoryBlock and writing raw data keeps the
                       // appended 0xff exactly as is; 0xff never occurs in valid UTF-8, so the
                       // otherwise valid list must be refused.
                       juce::MemoryBlock bytes (valid.toRawUTF8(), valid.getNumBytesAsUTF8());
                       bytes.append ("\xff", 1);
                       ASSERT_TRUE (f.replaceWithData (bytes.getData(), bytes.getSize()));
                   },
                   "", -1 },
        PlistCase{ "ProcessingInstructionBeforeText",
                   [] (const juce::File& f)
                   {
                       // A fuzzer's find: JUCE's XML reader never returns from this.
                       text (f, versions ("9.9.9", "").replace ("<dict>", "<dict><?x?>text"));
                   },
                   "", -1 },
        PlistCase{ "CharacterReferenceCutShortAtTheEnd",
                   [] (const juce::File& f)
                   {
                       // A fuzzer's find: JUCE's XML reader steps past the end of its text on this.
                       text (f, versions ("9.9.9", "") + "<plist><dict>&#x");
                   },
                   "", -1 },
        PlistCase{ "WellFormedEntities",
                   [] (const juce::File& f)
                   { text (f, versions ("1.4.0", "").replace ("<dict>", "<dict><!-- &amp;&lt;&#65;&#x41; -->")); },
                   "1.4.0", 1 },
        PlistCase{ "Missing", [] (const juce::File&) {}, "", -1 },
        PlistCase{ "FolderInItsPlace", [] (const juce::File& f) { ASSERT_TRUE (f.createDirectory()); }, "", -1 }),
    [] (const ::testing::TestParamInfo<PlistCase>& info) { return std::string (info.param.name); });

#if ! JUCE_WINDOWS
// Windows has no named pipes in the file system.
INSTANTIATE_TEST_SUITE_P (
    Pipes, BundleVersionTest,
    ::testing::Values (PlistCase{
        "PipeInItsPlace", [] (const juce::File& f) { ASSERT_EQ (mkfifo (f.getFullPathName().toRawUTF8(), 0644), 0); },
        "", -1 }),
    [] (const ::testing::TestParamInfo<PlistCase>& info) { return std::string (info.param.name); });
#endif

namespace
{
/** A moduleinfo.json as a VST3 bundle on Linux or Windows carries it; an empty version leaves its key out. */
juce::String moduleInfo (const juce::String& moduleVersion, const juce::String& classVersion)
{
    // Gives the key followed by ", ", or nothing at all, so the surrounding object stays valid
    // JSON whether or not a version is present.
    const auto versionKey = [] (const juce::String& v)
    { return v.isEmpty() ? juce::String() : "\"Version\": \"" + v + "\", "; };

    // The module-level Version is the first key, and the class version goes into the Audio Module
    // Class entry; the controller class always carries 0.0.1. NoVersionAnywhere expects no
    // version, which shows the controller's 0.0.1 is never taken.
    return "{\"Name\": \"Korvid\", " + versionKey (moduleVersion)
           + "\"Factory Info\": {\"Vendor\": \"Tollbergworks\", \"URL\": \"\", \"E-Mail\": \"\"},\n"
             "\"Compatibility\": [],\n\"Classes\": [\n"
             " {\"CID\": \"ABCDEF011234ABCD546C62674B6F7276\", \"Category\": \"Component Controller Class\", "
             "\"Name\": \"Korvid\", \"Version\": \"0.0.1\"},\n"
             " {\"CID\": \"ABCDEF019182FAEB546C62674B6F7276\", \"Category\": \"Audio Module Class\", \"Name\": "
             "\"Korvid\", "
           + versionKey (classVersion) + "\"Sub Categories\": [\"Fx\"], \"Snapshots\": []}\n]}\n";
}
} // namespace

class ModuleInfoVersionTest : public ::testing::TestWithParam<PlistCase>
{
};

TEST_P (ModuleInfoVersionTest, ReadsTheBundleDescription)
{
    const auto& c = GetParam();
    TempFolder tmp;
    const auto vst3 = tmp / "VST3";
    // Same bundle layout as the property list test, one level deeper: the description lives in
    // Contents/Resources, and that folder is made before make runs.
    const auto resources =
        vst3.getChildFile (ProductLayout::bundleName).getChildFile ("Contents").getChildFile ("Resources");
    ASSERT_TRUE (resources.createDirectory());
    c.make (resources.getChildFile ("moduleinfo.json"));

    // The Linux and Windows description, read on every platform.
    const auto version = BundleVersion::read (vst3, BundleLayout::Description::moduleInfo);
    EXPECT_EQ (version.toStringEx(), juce::String (c.version));
    EXPECT_EQ (version.compare (Version ("1.3.29")), c.againstNew);
}

// Version choice for moduleinfo: the module's Version wins over the class's (1.3.30 over 1.0.0).
// The audio module class's version is used when the module key is absent, and also when that key
// holds a two-part 1.3, which gives 1.3.28. The later rows expect no version from wrong types,
// broken or huge text, deep nesting, over-long numbers and bad encoding.
INSTANTIATE_TEST_SUITE_P (
    Table, ModuleInfoVersionTest,
    ::testing::Values (
        PlistCase{ "Newer", [] (const juce::File& f) { text (f, moduleInfo ("1.4.0", "1.4.0")); }, "1.4.0", 1 },
        PlistCase{ "Equal", [] (const juce::File& f) { text (f, moduleInfo ("1.3.29", "1.3.29")); }, "1.3.29", 0 },
        PlistCase{ "Older", [] (const juce::File& f) { text (f, moduleInfo ("1.2.9", "1.2.9")); }, "1.2.9", -1 },
        PlistCase{ "TheModuleNamesTheRelease", [] (const juce::File& f) { text (f, moduleInfo ("1.3.30", "1.0.0")); },
                   "1.3.30", 1 },
        PlistCase{ "OnlyTheEffectClassNamesIt", [] (const juce::File& f) { text (f, moduleInfo ("", "1.3.31")); },
                   "1.3.31", 1 },
        PlistCase{ "ModuleVersionUnreadable", [] (const juce::File& f) { text (f, moduleInfo ("1.3", "1.3.28")); },
                   "1.3.28", -1 },
        PlistCase{ "NoVersionAnywhere", [] (const juce::File& f) { text (f, moduleInfo ("", "")); }, "", -1 },
        PlistCase{ "VersionNotAString", [] (const juce::File& f) { text (f, "{\"Version\": 1.4}"); }, "", -1 },
        PlistCase{ "NotAnObject", [] (const juce::File& f) { text (f, "[\"Version\", \"9.9.9\"]"); }, "", -1 },
        PlistCase{ "Malformed",
                   [] (const juce::File& f) { text (f, moduleInfo ("9.9.9", "9.9.9").dropLastCharacters (4)); }, "",
                   -1 },
        PlistCase{ "Garbage", [] (const juce::File& f) { text (f, "Version: 9.9.9 }{"); }, "", -1 },
        PlistCase{ "DeeplyNested",
                   [] (const juce::File& f)
                   {
                       // 100,000 nested arrays follow a well-formed Version key; no version is
                       // expected, so hitting the depth limit rejects the whole file rather than
                       // returning what was read before it.
                       text (f, "{\"Version\": \"9.9.9\", \"x\": " + juce::String::repeatedString ("[", 100000)
                                    + juce::String::repeatedString ("]", 100000) + "}");
                   },
                   "", -1 },
        PlistCase{ "BracketsInsideTextDoNotNest",
                   [] (const juce::File& f)
                   {
                       // Each of the 200 repeats adds [{\" to the URL string; the backslash keeps
                       // the quote inside the string, so the brackets are text, not nesting, and
                       // 1.4.0 must still be read.
                       text (f, moduleInfo ("1.4.0", "1.4.0")
                                    .replace ("\"URL\": \"\"",
                                              "\"URL\": \"" + juce::String::repeatedString ("[{\\\"", 200) + "\""));
                   },
                   "1.4.0", 1 },
        PlistCase{ "NumbersOfEighteenDigits",
                   [] (const juce::File& f)
                   {
                       // Numbers near the edges that must be accepted: an 18-digit integer, a
                       // large negative mantissa with an exponent, nine-digit exponents and
                       // 2147483647. The 23-digit integer in the next row, by contrast, rejects
                       // the file.
                       text (f, "{\"Version\": \"1.4.0\", \"x\": [123456789012345678, -999999999999999999.5e3, "
                                "1e-123456789, 2E+999999999, 2147483647]}");
                   },
                   "1.4.0", 1 },
        PlistCase{ "ANumberTooLongForTheReader",
                   [] (const juce::File& f)
                   {
                       // A fuzzer's find: JUCE's JSON reader overflows a 64-bit integer on the digits of this.
                       text (f, "{\"Version\": \"9.9.9\", \"Classes\": [12345678901234567890123]}");
                   },
                   "", -1 },
        PlistCase{ "Huge",
                   [] (const juce::File& f)
                   {
                       // An 8,388,608-character URL value in an otherwise valid file; no version
                       // is expected, as with the property list Huge row.
                       text (f, moduleInfo ("9.9.9", "9.9.9")
                                    .replace ("\"URL\": \"\"",
                                              "\"URL\": \"" + juce::String::repeatedString ("x", 8 << 20) + "\""));
                   },
                   "", -1 },
        PlistCase{ "NotUtf8",
                   [] (const juce::File& f)
                   {
                       const auto valid = moduleInfo ("9.9.9", "9.9.9");
                       juce::MemoryBlock bytes (valid.toRawUTF8(), valid.getNumBytesAsUTF8());
                       // 0xc3 is a UTF-8 lead byte that needs one continuation byte; placed last,
                       // it leaves a sequence cut short at the end of the file.
                       bytes.append ("\xc3", 1);
                       ASSERT_TRUE (f.replaceWithData (bytes.getData(), bytes.getSize()));
                   },
                   "", -1 },
        PlistCase{ "Missing", [] (const juce::File&) {}, "", -1 },
        PlistCase{ "FolderInItsPlace", [] (const juce::File& f) { ASSERT_TRUE (f.createDirectory()); }, "", -1 }),
    [] (const ::testing::TestParamInfo<PlistCase>& info) { return std::string (info.param.name); });

#if ! JUCE_WINDOWS
// Windows has no named pipes in the file system, and wine makes no links.
INSTANTIATE_TEST_SUITE_P (
    Special, ModuleInfoVersionTest,
    ::testing::Values (PlistCase{ "PipeInItsPlace",
                                  [] (const juce::File& f)
                                  { ASSERT_EQ (mkfifo (f.getFullPathName().toRawUTF8(), 0644), 0); },
                                  "", -1 },
                       PlistCase{ "LinkInItsPlace",
                                  [] (const juce::File& f)
                                  {
                                      // A link to a good description elsewhere: a bundle's description is its own file.
                                      const auto elsewhere =
                                          f.getParentDirectory().getParentDirectory().getSiblingFile ("elsewhere.json");
                                      // The real description sits beside Contents, inside the
                                      // bundle folder, and the moduleinfo.json name becomes a link
                                      // to it; no version is expected, so the link is not
                                      // followed.
                                      text (elsewhere, moduleInfo ("9.9.9", "9.9.9"));
                                      ASSERT_TRUE (elsewhere.createSymbolicLink (f, true));
                                  },
                                  "", -1 },
                       PlistCase{ "LinkToADeviceInItsPlace",
                                  [] (const juce::File& f)
                                  {
                                      // A character device that never ends: /dev/zero, reached through a link at the name.
                                      ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (f, true));
                                  },
                                  "", -1 }),
    [] (const ::testing::TestParamInfo<PlistCase>& info) { return std::string (info.param.name); });
#endif

// Neither a VST3 folder that does not exist nor an existing folder with no bundle in it gives a
// set version.
TEST (BundleVersion, NoBundleMeansNoVersion)
{
    TempFolder tmp;
    EXPECT_FALSE (BundleVersion::read (tmp / "VST3").isSet());
    EXPECT_FALSE (BundleVersion::read (tmp.get()).isSet());
}

// Unpacks the installer's embedded bundle zip into a bundle folder and checks that reading it back
// gives the same version as Data::newVersion.
TEST (BundleVersion, TheShippedBundleDescribesTheNewRelease)
{
    TempFolder tmp;
    Data data;
    data.dataLocation = DataLocation::user;
    // Reading back what an install put there gives the installer's own version.
    const auto vst3 = tmp / "VST3";
    const auto bundle = vst3.getChildFile (ProductLayout::bundleName);
    ASSERT_TRUE (bundle.getChildFile ("Contents").createDirectory());
    // The false argument makes the stream read the embedded bytes in place instead of copying
    // them.
    juce::MemoryInputStream zipStream (BinaryData::pluginBundle_zip, (size_t) BinaryData::pluginBundle_zipSize, false);
    juce::ZipFile zip (zipStream);
    // uncompressTo returns a juce::Result; wasOk() fails the test on any entry that could not be
    // written.
    ASSERT_TRUE (zip.uncompressTo (bundle).wasOk());
    EXPECT_EQ (BundleVersion::read (vst3), data.newVersion);
}

TEST (BundleVersion, BytesThatAreNotUtf8AreNoDescription)
{
    // A fuzzer's find: lone 0xff bytes in a property list led JUCE's XML reader past the end of its buffer
    // (heap-buffer-overflow in XmlDocument::readChildElements under AddressSanitizer).
    const char found[] = "<plist><dict><key>CFBundleVersion</key><string>1.3.31</string>\xff</dict>\xff<\xff";
    // A well-formed CFBundleVersion comes before the stray bytes, yet no version is expected:
    // invalid bytes anywhere reject the whole list, not just the part after them.
    EXPECT_FALSE (BundleVersion::fromPropertyList (found, sizeof (found) - 1).isSet());

    struct Case
    {
        const char* name;
        std::string bytes;
        const char* version;
    };

    // Builds a minimal list whose only version is CFBundleVersion holding inner, so each row
    // varies just the bytes around or inside that value.
    const auto body = [] (const std::string& inner)
    { return "<plist><dict><key>CFBundleVersion</key><string>" + inner + "</string></dict></plist>"; };

    // The first two rows show that correct input, including well-formed multi-byte UTF-8 in a
    // comment, still reads 1.3.31. The zero-byte row is built with std::string (1, '\0') because a
    // literal would end at the zero. The size passed below then includes that zero.
    const Case cases[] = {
        { "valid", body ("1.3.31"), "1.3.31" },
        { "valid non-ASCII text around it", "<!-- Gr\xc3\xbc\xc3\x9f\x65 -->" + body ("1.3.31"), "1.3.31" },
        { "lone 0xff in the value", body ("1.3.31\xff"), "" },
        { "lone 0xff at the very end", body ("1.3.31") + "\xff", "" },
        { "sequence cut at the end", body ("1.3.31") + "\xe2\x82", "" },
        // A fuzzer's second find: JUCE copies an overlong form past the end of a string sized for its shorter
        // re-encoding.
        { "overlong form", "<?xml \xc1\x84?>" + body ("1.3.31"), "" },
        { "zero byte inside", body ("1.3.31") + std::string (1, '\0') + "\xff", "" },
        { "binary property list", "bplist00" + body ("1.3.31"), "" },
    };

    // Passes data() with an explicit size so zero bytes count; streaming c.name into the failure
    // message labels which row failed.
    for (const auto& c : cases)
        EXPECT_EQ (BundleVersion::fromPropertyList (c.bytes.data(), c.bytes.size()).toStringEx(),
                   juce::String (c.version))
            << c.name;
}
