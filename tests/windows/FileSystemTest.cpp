/*
 * Tests the Windows file-system layer against the POSIX-like behaviour the install engine expects.
 * It covers errno values, rename and replace rules, descriptor flags, and hidden attributes that
 * follow dot names. It also covers long Unicode paths, flushing, file identity and links, free
 * space and access rights, and removing read-only items. Most tests build items in a fresh
 * TempFolder and check results through describe() and the FileInfo that FileSystem fills in. The
 * rename test sets its items up with make(), so describe() can name each one by its content.
 */
#include "platform/FileSystem.h"
#include "platform/DiskSync.h"
#include "platform/FileDescriptor.h"
#include "platform/FileSink.h"
#include "platform/Sha256.h"
#include "platform/UserIdentity.h"
#include "platform/windows/WidePath.h"
#include "platform/windows/Win32.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

namespace
{
/** What stands at a name before a rename, and what must stand at both names after it. */
enum class Item
{
    none,
    file,
    emptyFolder,
    folder
};

// For a folder, the content becomes the name of an empty file inside it, so describe() can tell
// two folders apart. For example, make(to, folder, "there") reads back as "folder there".
void make (const juce::File& at, Item item, const juce::String& content)
{
    switch (item)
    {
        case Item::none:
            break;
        case Item::file:
            ASSERT_TRUE (at.replaceWithText (content));
            break;
        case Item::emptyFolder:
            ASSERT_TRUE (at.createDirectory().wasOk());
            break;
        case Item::folder:
            ASSERT_TRUE (at.getChildFile (content).create().wasOk());
            break;
    }
}

/** The item at a name, told apart by the content make() gave it. */
juce::String describe (const juce::File& at)
{
    // Whatever cannot be looked at counts as absent, so a failed lookup reads as "none".
    FileInfo info;

    if (! FileSystem::lookAt (at, info))
        return "none";

    if (info.isFolder())
    {
        const auto inside = at.findChildFiles (juce::File::findFiles, false);
        // Names only the first file found, which is enough since make() puts at most one file in a
        // folder.
        return "folder " + (inside.isEmpty() ? juce::String ("(empty)") : inside[0].getFileName());
    }

    return "file " + at.loadFileAsString();
}

DWORD attributesOf (const juce::File& file) { return ::GetFileAttributesW (WidePath::forSystem (file).c_str()); }

bool isHidden (const juce::File& file)
{
    const auto attributes = attributesOf (file);
    // A failed attribute read counts as not hidden, so a missing item never passes as hidden.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
}

// Joins the number and the C library's text so failure messages show both.
juce::String errorText (int error) { return juce::String (error) + " " + juce::String (std::strerror (error)); }
} // namespace

TEST (FileSystemTest, RenameReplacesWhereMeantAndRefusesWhereNot)
{
    struct Case
    {
        Item from, to;
        bool replacing;
        /** 0 when the item moves. */
        int error;
    };

    // Each row gives what stands at "from" and at "to" before the move, and the errno expected
    // when the move must fail.
    const Case cases[] = {
        // rename(): what POSIX's rename() does, a file over a file and a folder over an empty folder.
        { Item::file, Item::none, true, 0 },
        { Item::file, Item::file, true, 0 },
        { Item::file, Item::emptyFolder, true, EISDIR },
        { Item::folder, Item::none, true, 0 },
        { Item::folder, Item::emptyFolder, true, 0 },
        { Item::folder, Item::folder, true, ENOTEMPTY },
        { Item::folder, Item::file, true, ENOTDIR },
        { Item::none, Item::file, true, ENOENT },
        // renameNoReplace(): nothing that stands at the name is ever replaced.
        { Item::file, Item::none, false, 0 },
        { Item::folder, Item::none, false, 0 },
        { Item::file, Item::file, false, EEXIST },
        { Item::file, Item::emptyFolder, false, EEXIST },
        { Item::folder, Item::emptyFolder, false, EEXIST },
        { Item::folder, Item::file, false, EEXIST },
    };

    for (const auto& c : cases)
    {
        // Each case gets its own folder, so nothing left by one row affects the next.
        TempFolder tmp;
        const auto from = tmp / "from", to = tmp / "to";
        make (from, c.from, "old");
        make (to, c.to, "there");
        const auto wasFrom = describe (from), wasTo = describe (to);
        const auto label = wasFrom + " -> " + wasTo + (c.replacing ? " (replacing)" : " (not replacing)");

        // Cleared first, so a value left by earlier calls cannot match the expected error.
        errno = 0;
        const auto moved = c.replacing ? FileSystem::rename (from, to) : FileSystem::renameNoReplace (from, to);
        // Captured at once, because the describe() calls below may change errno.
        const auto error = errno;

        ASSERT_EQ (moved, c.error == 0) << label << ": " << errorText (error);

        if (moved)
        {
            EXPECT_EQ (describe (to), wasFrom) << label;
            EXPECT_EQ (describe (from), "none") << label;
        }
        else
        {
            EXPECT_EQ (error, c.error) << label << ": " << errorText (error);
            EXPECT_EQ (describe (to), wasTo) << label;
            EXPECT_EQ (describe (from), wasFrom) << label;
        }
    }
}

TEST (FileSystemTest, NoSwapOnWindowsAndNothingChanges)
{
    TempFolder tmp;
    make (tmp / "a", Item::file, "one");
    make (tmp / "b", Item::folder, "two");

    errno = 0;
    // On Windows swap always fails here, with both items left unchanged.
    EXPECT_FALSE (FileSystem::swap (tmp / "a", tmp / "b"));
    // The error that sends the engine down its set-aside path.
    EXPECT_EQ (errno, EINVAL);
    EXPECT_EQ (describe (tmp / "a"), "file one");
    EXPECT_EQ (describe (tmp / "b"), "folder two");
}

TEST (FileSystemTest, HiddenNamesCarryTheHiddenAttribute)
{
    TempFolder tmp;
    const auto folder = tmp.get();

    // Created under a dot name, by each way the engine creates things.
    const auto file = FileDescriptor::open (folder.getChildFile (".scratch-1"),
                                            FileDescriptor::writeOnly | FileDescriptor::create, 0644);
    ASSERT_GE (file, 0);
    FileDescriptor::close (file);
    const auto visible =
        FileDescriptor::open (folder.getChildFile ("plain"), FileDescriptor::writeOnly | FileDescriptor::create, 0644);
    ASSERT_GE (visible, 0);
    FileDescriptor::close (visible);
    ASSERT_TRUE (FileSystem::makeFolder (folder.getChildFile (".staged"), 0755));
    const auto parent = FileDescriptor::open (folder, FileDescriptor::folderOnly);
    ASSERT_GE (parent, 0);
    ASSERT_TRUE (FileDescriptor::makeFolderAt (parent, ".inner", 0755));
    ASSERT_TRUE (FileDescriptor::makeFolderAt (parent, "outer", 0755));
    FileDescriptor::close (parent);

    // Dot names come out hidden and plain names visible, whatever the call that made them.
    const std::pair<const char*, bool> created[] = {
        { ".scratch-1", true }, { "plain", false }, { ".staged", true }, { ".inner", true }, { "outer", false },
    };

    for (const auto& [name, hidden] : created)
        EXPECT_EQ (isHidden (folder.getChildFile (name)), hidden) << name;

    // A rename gives the attribute that the new name asks for, and takes away only what a dot name gave.
    ASSERT_TRUE (FileSystem::rename (folder.getChildFile ("plain"), folder.getChildFile (".aside")));
    ASSERT_TRUE (FileSystem::renameNoReplace (folder.getChildFile (".staged"), folder.getChildFile ("Korvid.vst3")));
    ASSERT_TRUE (FileSystem::rename (folder.getChildFile (".scratch-1"), folder.getChildFile ("value.json")));
    ASSERT_TRUE (folder.getChildFile ("chosen").replaceWithText ("x"));
    // The attribute is set directly on a plain name, so it was not given by a dot.
    ASSERT_TRUE (
        ::SetFileAttributesW (WidePath::forSystem (folder.getChildFile ("chosen")).c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE (FileSystem::rename (folder.getChildFile ("chosen"), folder.getChildFile ("still-chosen")));

    // Moving to a dot name hides, and leaving one shows. The attribute set on a plain name
    // survives a rename to another plain name.
    const std::pair<const char*, bool> renamed[] = {
        { ".aside", true },
        { "Korvid.vst3", false },
        { "value.json", false },
        { "still-chosen", true },
    };

    for (const auto& [name, hidden] : renamed)
        EXPECT_EQ (isHidden (folder.getChildFile (name)), hidden) << name;

    // A whole-file replace writes under a hidden scratch name; the file it leaves is not hidden.
    ASSERT_TRUE (FileSink::replace (folder.getChildFile ("receipt.json"), "{}").wasOk());
    EXPECT_FALSE (isHidden (folder.getChildFile ("receipt.json")));
}

TEST (FileSystemTest, DescriptorsOpenAsTheirFlagsSay)
{
    TempFolder tmp;
    ASSERT_TRUE ((tmp / "file").replaceWithText ("12345"));
    ASSERT_TRUE ((tmp / "folder").createDirectory().wasOk());

    struct Case
    {
        const char* name;
        int flags;
        /** 0 when it opens. */
        int error;
    };

    using F = FileDescriptor::Flags;
    // Rows mirror open(2): for example, a file opened folder-only fails with ENOTDIR, and
    // exclusive creation over an existing name fails with EEXIST.
    const Case cases[] = {
        { "file", F::readOnly, 0 },
        { "file", F::noFollow | F::nonBlocking | F::noTerminal, 0 },
        { "file", F::folderOnly, ENOTDIR },
        { "folder", F::folderOnly | F::noFollow, 0 },
        { "folder", F::readOnly, 0 },
        { "folder", F::writeOnly, EISDIR },
        { "missing", F::readOnly, ENOENT },
        { "missing/deeper", F::writeOnly | F::create, ENOENT },
        { "file", F::writeOnly | F::create | F::exclusive, EEXIST },
        { "new", F::writeOnly | F::create | F::exclusive, 0 },
    };

    const auto folder = FileDescriptor::open (tmp.get(), F::folderOnly);
    ASSERT_GE (folder, 0);

    for (const auto& c : cases)
    {
        errno = 0;
        // Names are opened relative to the folder descriptor, not the current directory.
        const auto fd = FileDescriptor::openAt (folder, c.name, c.flags, 0644);
        const auto error = errno;
        EXPECT_EQ (fd >= 0, c.error == 0) << c.name << " " << c.flags << ": " << errorText (error);

        if (fd >= 0)
            FileDescriptor::close (fd);
        else
            EXPECT_EQ (error, c.error) << c.name << " " << c.flags << ": " << errorText (error);
    }

    // Truncating cuts, appending adds at the end whatever the position, and two appenders never overwrite each
    // other.
    const auto cut = FileDescriptor::openAt (folder, "file", F::writeOnly | F::truncate);
    ASSERT_GE (cut, 0);
    // The truncate leaves "ab" in place of "12345", and the appends below add after it.
    ASSERT_EQ (FileDescriptor::write (cut, "ab", 2), 2);
    FileDescriptor::close (cut);
    const auto first = FileDescriptor::openAt (folder, "file", F::writeOnly | F::append);
    const auto second = FileDescriptor::openAt (folder, "file", F::writeOnly | F::append);
    ASSERT_GE (first, 0);
    ASSERT_GE (second, 0);
    ASSERT_EQ (FileDescriptor::write (first, "cd", 2), 2);
    // The second appender writes at the end left by the first. Without append it would write at
    // offset 0 over "ab", and the result would not read "abcdefgh".
    ASSERT_EQ (FileDescriptor::write (second, "ef", 2), 2);
    ASSERT_EQ (FileDescriptor::write (first, "gh", 2), 2);
    EXPECT_TRUE (FileDescriptor::flush (first)) << errorText (errno);
    FileDescriptor::close (first);
    FileDescriptor::close (second);
    EXPECT_EQ ((tmp / "file").loadFileAsString(), "abcdefgh");

    // Names below an open folder, and its listing, which leaves the descriptor usable.
    FileInfo info;
    ASSERT_TRUE (FileDescriptor::infoAt (folder, "file", info));
    EXPECT_TRUE (info.isFile());
    // The file now holds 8 bytes: "ab" plus three 2-byte appends.
    EXPECT_EQ (info.size, 8);
    EXPECT_EQ (info.links, 1);
    std::vector<std::string> names;
    ASSERT_TRUE (FileDescriptor::listFolder (folder, names));
    std::sort (names.begin(), names.end());
    // The listing holds only real entries, with no "." or "..". The infoAt call after it shows the
    // descriptor still works once listed.
    EXPECT_EQ (names, (std::vector<std::string>{ "file", "folder", "new" }));
    ASSERT_TRUE (FileDescriptor::infoAt (folder, "folder", info));
    EXPECT_TRUE (info.isFolder());

    // Closed is closed.
    EXPECT_EQ (FileDescriptor::close (folder), 0);
    // A second close of the same descriptor fails with EBADF rather than closing something else.
    EXPECT_EQ (FileDescriptor::close (folder), -1);
    EXPECT_EQ (errno, EBADF);
    EXPECT_LT (FileDescriptor::read (folder, nullptr, 0), 0);
}

TEST (FileSystemTest, LongPathsAndNamesBeyondTheCodePage)
{
    TempFolder tmp;

    // Well past MAX_PATH (260), in names the ANSI code page (1252) cannot hold.
    const juce::String name = juce::CharPointer_UTF8 ("\xe5\x90\x8d\xe5\x89\x8d-M\xc3\xbcsik-\xf0\x9f\x8e\xb9-"
                                                      "abcdefghijklmnopqrstuvwxyz0123456789");
    auto deepest = tmp.get();

    // Eight levels of the same long name push the path well past 400 characters, beyond what
    // JUCE's own file calls accept here.
    for (int level = 0; level < 8; ++level)
        deepest = deepest.getChildFile (name + juce::String (level));

    ASSERT_GT (deepest.getFullPathName().length(), 400);
    const auto created = DiskSync::createFolder (deepest);
    ASSERT_TRUE (created.wasOk()) << created.getErrorMessage();

    const auto file = deepest.getChildFile (name + ".json");
    const auto written = FileSink::replace (file, "abc");
    ASSERT_TRUE (written.wasOk()) << written.getErrorMessage();

    FileInfo info;
    ASSERT_TRUE (FileSystem::lookAt (file, info));
    EXPECT_TRUE (info.isFile());
    EXPECT_EQ (info.size, 3);

    const auto fd = FileDescriptor::open (file, FileDescriptor::readOnly);
    ASSERT_GE (fd, 0);
    // Hashing through the descriptor reads the file back across the long path and must match the
    // digest of the content written.
    EXPECT_EQ (Sha256().hash (fd), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    FileDescriptor::close (fd);

    std::vector<std::string> names;
    ASSERT_TRUE (FileSystem::listFolder (deepest, names));
    EXPECT_EQ (names, std::vector<std::string> ({ (name + ".json").toStdString() }));

    const auto moved = deepest.getChildFile ("moved.json");
    ASSERT_TRUE (FileSystem::rename (file, moved));
    ASSERT_TRUE (FileSystem::remove (moved));
    EXPECT_FALSE (FileSystem::lookAt (moved, info));
    // After removal, lookAt fails and reports ENOENT, as stat would.
    EXPECT_EQ (errno, ENOENT);

    // JUCE's own calls stop at MAX_PATH: the folders go through the long form.
    for (auto level = deepest; level != tmp.get(); level = level.getParentDirectory())
        ASSERT_TRUE (::RemoveDirectoryW (WidePath::forSystem (level).c_str())) << ::GetLastError();
}

TEST (FileSystemTest, FilesAndFoldersFlushWhateverTheirDescriptor)
{
    TempFolder tmp;
    ASSERT_TRUE ((tmp / "file").replaceWithText ("x"));

    // DiskSync opens both for reading; Windows flushes only through a handle that may write.
    for (const auto& item : { tmp / "file", tmp.get() })
    {
        // The same call must work for a file and for a folder.
        const auto synced = DiskSync::sync (item);
        EXPECT_TRUE (synced.wasOk()) << synced.getErrorMessage();
    }

    EXPECT_TRUE (DiskSync::sync (tmp / "missing").failed());
}

TEST (FileSystemTest, WhatANameTellsAboutItsItem)
{
    TempFolder tmp;
    ASSERT_TRUE ((tmp / "file").replaceWithText ("12345"));
    FileInfo file, folder;
    ASSERT_TRUE (FileSystem::lookAt (tmp / "file", file));
    ASSERT_TRUE (FileSystem::lookThrough (tmp.get(), folder));

    EXPECT_TRUE (file.isFile());
    EXPECT_TRUE (folder.isFolder());
    // Both sit on the same volume, so the device numbers match while the inode numbers differ.
    EXPECT_EQ (file.device, folder.device);
    EXPECT_NE (file.inode, folder.inode);
    // What this process creates is its own, as the engine's checks of scratch files expect.
    EXPECT_EQ (file.owner, UserIdentity::effective());
    EXPECT_NE (UserIdentity::effective(), 0u) << "0 would read as root";

    // Times round-trip to the second through a descriptor.
    const auto when = juce::Time (2024, 2, 29, 12, 34, 56);
    const auto fd = FileDescriptor::open (tmp / "file", FileDescriptor::writeOnly);
    ASSERT_GE (fd, 0);
    ASSERT_TRUE (FileDescriptor::setModified (fd, when));
    FileDescriptor::close (fd);
    ASSERT_TRUE (FileSystem::lookAt (tmp / "file", file));
    // Only whole seconds are compared, since that is the precision kept through the descriptor.
    EXPECT_EQ (file.modifiedSeconds, when.toMilliseconds() / 1000);

    // A hard link is a second name of the same file.
    ASSERT_TRUE (FileSystem::link (tmp / "file", tmp / "second"));
    FileInfo second;
    ASSERT_TRUE (FileSystem::lookAt (tmp / "second", second));
    EXPECT_EQ (second.inode, file.inode);
    EXPECT_EQ (second.links, 2);
    // A link over an existing name is refused with EEXIST, as link(2) does.
    EXPECT_FALSE (FileSystem::link (tmp / "file", tmp / "second"));
    EXPECT_EQ (errno, EEXIST);

    // The whole path, as the system holds it, in UTF-8. (Wine's GetFinalPathNameByHandleW stops at MAX_PATH, so
    // this one is short.)
    const auto inner = tmp.get().getChildFile (juce::CharPointer_UTF8 ("M\xc3\xbcsik-\xe5\x90\x8d"));
    ASSERT_TRUE (inner.getChildFile ("x.json").create().wasOk());
    const auto real = FileSystem::realPath (inner.getChildFile ("x.json"));
    ASSERT_TRUE (real.has_value()) << errorText (errno);
    // The comparison ignores case, since the system may give back the path's letters in a
    // different case.
    EXPECT_TRUE (juce::String (juce::CharPointer_UTF8 (real->c_str()))
                     .equalsIgnoreCase (inner.getChildFile ("x.json").getFullPathName()))
        << *real;

    // Removing a name never removes a folder.
    EXPECT_FALSE (FileSystem::remove (tmp.get()));
    EXPECT_EQ (errno, EISDIR);
    EXPECT_TRUE (FileSystem::remove (tmp / "second"));
}

TEST (FileSystemTest, RoomAndRightsOfAFolder)
{
    TempFolder tmp;
    FileSystem::Space space;
    ASSERT_TRUE (FileSystem::spaceAt (tmp.get(), space));
    EXPECT_GT (space.available, 0);
    EXPECT_GE (space.blockSize, 512);
    // A power of two has one bit set, so x & (x − 1) is 0. For example, 4096 & 4095 = 0.
    EXPECT_EQ (space.blockSize & (space.blockSize - 1), 0) << space.blockSize;

    FileInfo info;
    ASSERT_TRUE (FileSystem::lookAt (tmp.get(), info));
    EXPECT_EQ (space.device, info.device);

    ASSERT_TRUE ((tmp / "file").replaceWithText ("x"));
    ASSERT_TRUE ((tmp / "read-only").replaceWithText ("x"));
    ASSERT_TRUE (::SetFileAttributesW (WidePath::forSystem (tmp / "read-only").c_str(), FILE_ATTRIBUTE_READONLY));

    struct Case
    {
        juce::File path;
        int access;
        bool may;
    };

    // Write access to a read-only file is refused, and every check on a missing name fails.
    const Case cases[] = {
        { tmp.get(), FileSystem::write | FileSystem::search, true },
        { tmp / "file", FileSystem::write, true },
        { tmp / "read-only", FileSystem::write, false },
        { tmp / "missing", FileSystem::write, false },
        { tmp / "missing", FileSystem::search, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (FileSystem::mayAccess (c.path, c.access), c.may) << c.path.getFileName() << " " << c.access;

    ::SetFileAttributesW (WidePath::forSystem (tmp / "read-only").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST (FileSystemTest, ReadOnlyItemsAreReplacedAndRemovedAsAnyOther)
{
    TempFolder tmp;
    const auto setReadOnly = [] (const juce::File& item)
    {
        const auto attributes = attributesOf (item);
        ASSERT_NE (attributes, INVALID_FILE_ATTRIBUTES) << item.getFullPathName();
        ASSERT_TRUE (::SetFileAttributesW (WidePath::forSystem (item).c_str(), attributes | FILE_ATTRIBUTE_READONLY));
        // Windows itself refuses to delete it: what the engine meets in an installed bundle a user marked read-only.
        ASSERT_FALSE (juce::File (item).deleteFile()) << item.getFullPathName();
    };

    // A read-only file replaced by a rename, and one removed by name.
    ASSERT_TRUE ((tmp / "new").replaceWithText ("new"));
    ASSERT_TRUE ((tmp / "old").replaceWithText ("old"));
    setReadOnly (tmp / "old");
    // A rename must replace a read-only target, as it does any other file.
    ASSERT_TRUE (FileSystem::rename (tmp / "new", tmp / "old")) << errorText (errno);
    EXPECT_EQ (describe (tmp / "old"), "file new");
    EXPECT_EQ (describe (tmp / "new"), "none");

    ASSERT_TRUE ((tmp / "single").replaceWithText ("x"));
    setReadOnly (tmp / "single");
    EXPECT_TRUE (FileSystem::remove (tmp / "single")) << errorText (errno);
    EXPECT_EQ (describe (tmp / "single"), "none");

    // A hidden copy of a bundle with read-only files at two depths, in a read-only folder, goes whole.
    const auto copy = tmp / ".Korvid.vst3.korvid-1-1-0.old";
    ASSERT_TRUE ((copy.getChildFile ("Contents/MacOS/Korvid")).create().wasOk());
    ASSERT_TRUE ((copy.getChildFile ("Contents/Info.plist")).replaceWithText ("plist"));
    setReadOnly (copy.getChildFile ("Contents/MacOS/Korvid"));
    setReadOnly (copy.getChildFile ("Contents/Info.plist"));
    // The folder itself is also marked read-only, so removeTree must get past that as well as the
    // read-only files inside.
    ASSERT_TRUE (
        ::SetFileAttributesW (WidePath::forSystem (copy.getChildFile ("Contents")).c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE (FileSystem::removeTree (copy)) << errorText (errno);
    EXPECT_EQ (describe (copy), "none");

    // A single read-only file goes the same way, and nothing there is nothing to do.
    ASSERT_TRUE ((tmp / "device.amxd").replaceWithText ("device"));
    setReadOnly (tmp / "device.amxd");
    EXPECT_TRUE (FileSystem::removeTree (tmp / "device.amxd")) << errorText (errno);
    EXPECT_EQ (describe (tmp / "device.amxd"), "none");
    // A missing name counts as already removed, so removeTree returns true.
    EXPECT_TRUE (FileSystem::removeTree (tmp / "missing"));

    // Nothing else in the folder was touched.
    EXPECT_EQ (describe (tmp / "old"), "file new");
}
