/*
 * Tests the archive unpacker and the zip reader on archives built in memory, plus the installer's
 * embedded bundle. Unpacking must create the missing folders and give exact modes whatever the
 * umask. It must refuse to write through symbolic links and refuse names that leave the target
 * folder. The fingerprint it builds while writing must equal InstallJournal's reading of the disk,
 * or be empty when something else touched the folder. The zip reader must accept a trailing
 * comment and reject entries whose data disagrees with the central directory. unpackAll opens the
 * archive and unpacks its entries in order, returning the first failure.
 */
#include "install/engine/ArchiveUnpacker.h"
#include "install/ZipBuilder.h"
#include "install/engine/InstallJournal.h"
#include "install/engine/Payload.h"
#include "install/engine/ZipArchive.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace
{
juce::Result unpackAll (const juce::MemoryBlock& zip, const juce::File& folder)
{
    Payload owner;
    ZipArchive archive (zip.getData(), zip.getSize(), owner);

    // A failed open is returned as is, so callers see the archive's own error text.
    if (auto r = archive.open(); r.failed())
        return r;

    ArchiveUnpacker unpacker (folder, folder);

    // Stops at the first entry that fails; later entries are not attempted.
    for (const auto& entry : archive.getEntries())
        if (auto r = unpacker.unpack (archive, entry); r.failed())
            return r;

    return juce::Result::ok();
}
} // namespace

TEST (ArchiveUnpackerTest, CreatesMissingFoldersAndKeepsExecutableBits)
{
    TempFolder tmp;
    const auto zip = ZipBuilder()
                         .file ("a/b/c.txt", "deep", 0100644, false)
                         .file ("a/tool", "#!/bin/sh\n", 0100755)
                         .folder ("empty/")
                         .build();

    const auto result = unpackAll (zip, tmp.get());
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ ((tmp / "a/b/c.txt").loadFileAsString(), "deep");
    EXPECT_TRUE ((tmp / "empty").isDirectory());

    struct stat info
    {
    };
    ASSERT_EQ (stat ((tmp / "a/tool").getFullPathName().toRawUTF8(), &info), 0);
    // umask(umask(0)) reads the current mask and puts it back; under the usual 022 this expects
    // 0755 & ~022 = 0755.
    EXPECT_EQ (info.st_mode & 0777, 0755u & ~(mode_t) umask (umask (0)));
}

TEST (ArchiveUnpackerTest, ModesAreExactWhateverTheUmask)
{
    // The bundle lands in a folder every user's host reads: too tight and no host loads it, too loose and any
    // user can replace what every host, root's included, loads.
    for (const mode_t mask : { 077, 000, 022 })
    {
        TempFolder tmp;
        const auto zip = ZipBuilder()
                             .file ("a/b/c.txt", "deep", 0100644, false)
                             .file ("a/tool", "#!/bin/sh\n", 0100755)
                             .folder ("empty/")
                             .build();

        // The mask applies only around the unpack and is restored before any assertion can return
        // early. Under 077, modes that followed the umask would come out 0700 and 0600.
        const auto old = ::umask (mask);
        const auto result = unpackAll (zip, tmp.get());
        ::umask (old);
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

        const std::pair<const char*, mode_t> expected[] = {
            { "a", 0755 }, { "a/b", 0755 }, { "empty", 0755 }, { "a/tool", 0755 }, { "a/b/c.txt", 0644 },
        };

        for (const auto& [name, mode] : expected)
        {
            struct stat info
            {
            };
            // lstat inspects the entry itself rather than anything a link points to.
            ASSERT_EQ (::lstat ((tmp / name).getFullPathName().toRawUTF8(), &info), 0) << name;
            // Masking with 07777 also compares the setuid, setgid and sticky bits, so none of them
            // may appear.
            EXPECT_EQ (info.st_mode & 07777, mode) << name << " under umask " << std::oct << mask;
        }
    }
}

TEST (ArchiveUnpackerTest, NeverWritesThroughASymbolicLink)
{
    TempFolder tmp;
    const auto outside = tmp / "outside";
    const auto target = tmp / "target";
    ASSERT_TRUE (outside.createDirectory());
    ASSERT_TRUE (target.createDirectory());
    // JUCE creates the link at the argument: target/Contents becomes a link to outside.
    ASSERT_TRUE (outside.createSymbolicLink (target.getChildFile ("Contents"), true));
    ASSERT_TRUE (outside.getChildFile ("file").replaceWithText ("untouched"));
    // target/leaf becomes a link to outside/file.
    ASSERT_TRUE (outside.getChildFile ("file").createSymbolicLink (target.getChildFile ("leaf"), true));

    const auto viaFolder = unpackAll (ZipBuilder().file ("Contents/x", "evil").build(), target);
    // Contents/x would land in outside through the link, so the unpacker must stop with this exact
    // message naming the link.
    EXPECT_EQ (viaFolder.getErrorMessage(), "Refused to write through "
                                                + target.getChildFile ("Contents").getFullPathName()
                                                + ", which is not a folder");

    const auto viaFile = unpackAll (ZipBuilder().file ("leaf", "evil").build(), target);
    EXPECT_TRUE (viaFile.failed());

    // Neither entry reached the outside folder, and the linked file kept its text.
    EXPECT_FALSE (outside.getChildFile ("x").exists());
    EXPECT_EQ (outside.getChildFile ("file").loadFileAsString(), "untouched");
}

TEST (ArchiveUnpackerTest, RefusesNamesThatLeaveTheFolder)
{
    // Covers parent steps, an absolute path, an empty segment, a dot segment and backslash
    // separators.
    for (const auto* name : { "../up", "a/../../up", "/abs", "a//b", "./a", "a\\..\\up" })
    {
        TempFolder tmp;
        const auto target = tmp / "target";
        ASSERT_TRUE (target.createDirectory());
        const auto result = unpackAll (ZipBuilder().file (name, "x").build(), target);
        EXPECT_TRUE (result.getErrorMessage().startsWith ("Refused the archive entry ")) << name;
        // The recursive listing of tmp finds only target itself, so a refused entry left no file
        // or folder behind.
        EXPECT_EQ (tmp.get().findChildFiles (juce::File::findFilesAndDirectories, true).size(), 1) << name;
    }
}

TEST (ArchiveUnpackerTest, AColonIsPartOfAName)
{
    // Only Windows reads a colon as a drive or a stream (tests/windows/engine/WindowsNamesTest.cpp).
    TempFolder tmp;
    // The whole name, colon included, must be written as one file name here.
    ASSERT_TRUE (unpackAll (ZipBuilder().file ("Contents/a:b", "x").build(), tmp.get()).wasOk());
    EXPECT_EQ ((tmp / "Contents/a:b").loadFileAsString(), "x");
}

namespace
{
/** Unpacks the archive into folder and flushes it; gives the fingerprint the unpacker made of what it wrote, after
    meddle (another hand in the folder between the writing and the flushing) had its turn. */
juce::String fingerprintWhileUnpacking (const void* zip, size_t size, const juce::File& folder,
                                        const std::function<void()>& meddle = {})
{
    Payload owner;
    ZipArchive archive (zip, size, owner);
    EXPECT_TRUE (archive.open().wasOk());
    ArchiveUnpacker unpacker (folder, folder);

    for (const auto& entry : archive.getEntries())
        EXPECT_TRUE (unpacker.unpack (archive, entry).wasOk()) << entry.name;

    // Runs after every entry is written and before syncFolders, which is where the unpacker
    // settles its fingerprint.
    if (meddle)
        meddle();

    EXPECT_TRUE (unpacker.syncFolders().wasOk());
    return unpacker.fingerprint();
}
} // namespace

TEST (ArchiveUnpackerTest, TheFingerprintOfWhatItWroteIsTheOneReadBackFromTheDisk)
{
    // The record of an install takes it instead of reading every staged file back; a recovery compares it with what
    // it reads from the disk, so the two must be equal to the byte.
    const auto zip = ZipBuilder()
                         .folder ("Contents/")
                         .file ("Contents/b.txt", "second", 0100644)
                         .file ("Contents/A.txt", "first", 0100755, false)
                         .file ("Contents/deep/er/file", juce::String::repeatedString ("bytes ", 100000))
                         .folder ("Contents/empty/")
                         .file ("top", "")
                         .file ("Contents/b.txt", "written again")
                         .build();
    TempFolder tmp;
    const auto fingerprint = fingerprintWhileUnpacking (zip.getData(), zip.getSize(), tmp.get());
    EXPECT_FALSE (fingerprint.isEmpty());
    // InstallJournal reads the tree back from the disk and must give the same text byte for byte.
    EXPECT_EQ (fingerprint, InstallJournal::fingerprint (tmp.get()));

    // And for the bundle this installer carries.
    const auto payload = Payload::embedded();
    TempFolder bundle;
    // The embedded bundle is unpacked the same way, so the real payload is covered too.
    const auto shipped = fingerprintWhileUnpacking (payload.bundleZip, payload.bundleZipSize, bundle.get());
    EXPECT_FALSE (shipped.isEmpty());
    EXPECT_EQ (shipped, InstallJournal::fingerprint (bundle.get()));
}

TEST (ArchiveUnpackerTest, WhatItDidNotWriteLeavesTheFingerprintToReadingBack)
{
    const auto zip = ZipBuilder().file ("Contents/a.txt", "one").file ("Contents/b/c.txt", "two").build();

    // Plants an extra file at the top level, in Contents and in a subfolder.
    for (const auto* planted : { "Contents/planted.txt", "Contents/b/planted", "planted" })
    {
        TempFolder tmp;
        const auto fingerprint = fingerprintWhileUnpacking (zip.getData(), zip.getSize(), tmp.get(),
                                                            [&] { ASSERT_TRUE ((tmp / planted).create().wasOk()); });
        // An empty fingerprint tells the caller to read the folder back instead.
        EXPECT_TRUE (fingerprint.isEmpty()) << planted;
    }

    // A file that went missing is as foreign.
    TempFolder tmp;
    // Deleting a file the unpacker wrote must empty the fingerprint as well.
    const auto fingerprint = fingerprintWhileUnpacking (zip.getData(), zip.getSize(), tmp.get(),
                                                        [&] { ASSERT_TRUE ((tmp / "Contents/a.txt").deleteFile()); });
    EXPECT_TRUE (fingerprint.isEmpty());
}

TEST (ArchiveUnpackerTest, AFileFingerprintIsItsSizeAndCrc)
{
    TempFolder tmp;
    const auto file = tmp / "file";
    const juce::String text ("the device's bytes");
    ASSERT_TRUE (file.replaceWithText (text));
    // zlib's crc32 over the 18 UTF-8 bytes of the text, so this test fixes the single-file format
    // to size and CRC.
    const auto crc = (uint32_t) crc32 (0, (const Bytef*) text.toRawUTF8(), (uInt) text.getNumBytesAsUTF8());
    EXPECT_EQ (InstallJournal::Listing::ofFile ((juce::int64) text.getNumBytesAsUTF8(), crc),
               InstallJournal::fingerprint (file));
}

TEST (ZipArchiveTest, ReadsPastAnArchiveComment)
{
    auto zip = ZipBuilder().file ("f", "0123456789").build();
    // Appends a 7-byte comment after the end record.
    zip.append ("comment", 7);
    // The end record's comment length is its last two bytes; after 7 appended bytes its low byte
    // sits at size - 9, and it is set to 7 here.
    static_cast<char*> (zip.getData())[zip.getSize() - 9] = 7;
    Payload owner;
    ZipArchive archive (zip.getData(), zip.getSize(), owner);
    EXPECT_TRUE (archive.open().wasOk());
}

TEST (ZipArchiveTest, RefusesEntriesThatAreNotWhatTheDirectorySays)
{
    struct Case
    {
        // Standard ZIP layout: 10 is the compression method and 24 the low byte of the
        // uncompressed size.
        int offset; // in the entry's directory record
        char value;
        const char* message;
    };

    const Case cases[] = {
        { 24, 5, "The archive is damaged: f is larger than its recorded size" },
        { 24, 20, "The archive is damaged: f holds 10 bytes instead of 20" },
        { 10, 12, "The archive entry f uses compression method 12, which is not supported" },
    };

    for (const auto& c : cases)
    {
        auto zip = ZipBuilder().file ("f", "0123456789").build();
        // Counts back from the end past the 22-byte end record, the 46-byte fixed directory header
        // and the one-byte name f.
        const auto record = zip.getSize() - 22 - 46 - 1;
        static_cast<char*> (zip.getData())[record + (size_t) c.offset] = c.value;
        Payload owner;
        ZipArchive archive (zip.getData(), zip.getSize(), owner);
        ASSERT_TRUE (archive.open().wasOk());
        // The sink accepts every chunk, so any error comes from the reader checking the entry
        // against its directory record. The stored data is 10 bytes: recording 5 fails as larger,
        // and recording 20 fails as holding 10 bytes.
        const auto result =
            archive.extract (archive.getEntries().front(), [] (const uint8_t*, size_t) { return juce::Result::ok(); });
        EXPECT_EQ (result.getErrorMessage(), c.message);
    }
}
