#include "install/engine/ArchiveUnpacker.h"
#include "install/ZipBuilder.h"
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

    if (auto r = archive.open(); r.failed())
        return r;

    ArchiveUnpacker unpacker (folder, folder);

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
            ASSERT_EQ (::lstat ((tmp / name).getFullPathName().toRawUTF8(), &info), 0) << name;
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
    ASSERT_TRUE (outside.createSymbolicLink (target.getChildFile ("Contents"), true));
    ASSERT_TRUE (outside.getChildFile ("file").replaceWithText ("untouched"));
    ASSERT_TRUE (outside.getChildFile ("file").createSymbolicLink (target.getChildFile ("leaf"), true));

    const auto viaFolder = unpackAll (ZipBuilder().file ("Contents/x", "evil").build(), target);
    EXPECT_EQ (viaFolder.getErrorMessage(), "Refused to write through "
                                                + target.getChildFile ("Contents").getFullPathName()
                                                + ", which is not a folder");

    const auto viaFile = unpackAll (ZipBuilder().file ("leaf", "evil").build(), target);
    EXPECT_TRUE (viaFile.failed());

    EXPECT_FALSE (outside.getChildFile ("x").exists());
    EXPECT_EQ (outside.getChildFile ("file").loadFileAsString(), "untouched");
}

TEST (ArchiveUnpackerTest, RefusesNamesThatLeaveTheFolder)
{
    for (const auto* name : { "../up", "a/../../up", "/abs", "a//b", "./a", "a\\..\\up" })
    {
        TempFolder tmp;
        const auto target = tmp / "target";
        ASSERT_TRUE (target.createDirectory());
        const auto result = unpackAll (ZipBuilder().file (name, "x").build(), target);
        EXPECT_TRUE (result.getErrorMessage().startsWith ("Refused the archive entry ")) << name;
        EXPECT_EQ (tmp.get().findChildFiles (juce::File::findFilesAndDirectories, true).size(), 1) << name;
    }
}

TEST (ArchiveUnpackerTest, AColonIsPartOfAName)
{
    // Only Windows reads a colon as a drive or a stream (tests/windows/engine/WindowsNamesTest.cpp).
    TempFolder tmp;
    ASSERT_TRUE (unpackAll (ZipBuilder().file ("Contents/a:b", "x").build(), tmp.get()).wasOk());
    EXPECT_EQ ((tmp / "Contents/a:b").loadFileAsString(), "x");
}

TEST (ZipArchiveTest, ReadsPastAnArchiveComment)
{
    auto zip = ZipBuilder().file ("f", "0123456789").build();
    zip.append ("comment", 7);
    static_cast<char*> (zip.getData())[zip.getSize() - 9] = 7;
    Payload owner;
    ZipArchive archive (zip.getData(), zip.getSize(), owner);
    EXPECT_TRUE (archive.open().wasOk());
}

TEST (ZipArchiveTest, RefusesEntriesThatAreNotWhatTheDirectorySays)
{
    struct Case
    {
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
        const auto record = zip.getSize() - 22 - 46 - 1;
        static_cast<char*> (zip.getData())[record + (size_t) c.offset] = c.value;
        Payload owner;
        ZipArchive archive (zip.getData(), zip.getSize(), owner);
        ASSERT_TRUE (archive.open().wasOk());
        const auto result =
            archive.extract (archive.getEntries().front(), [] (const uint8_t*, size_t) { return juce::Result::ok(); });
        EXPECT_EQ (result.getErrorMessage(), c.message);
    }
}
