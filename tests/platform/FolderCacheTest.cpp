#include "platform/FolderCache.h"
#include "platform/FileDescriptor.h"
#include "platform/FileSystem.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <thread>

namespace
{
/** What the file calls tell about a name, as far as the cache may touch it. */
struct Seen
{
    bool found = false;
    FileInfo::Type type = FileInfo::Type::other;
    juce::int64 size = 0;
    juce::uint64 device = 0, inode = 0;
    juce::uint32 owner = 0;
    bool writable = false;

    bool operator== (const Seen& other) const
    {
        return found == other.found && type == other.type && size == other.size && device == other.device
               && inode == other.inode && owner == other.owner && writable == other.writable;
    }
};

std::ostream& operator<< (std::ostream& out, const Seen& s)
{
    return out << (s.found ? "found" : "none") << " type " << (int) s.type << " size " << s.size << " device "
               << s.device << " inode " << s.inode << " owner " << s.owner << (s.writable ? " writable" : "");
}

enum class How
{
    itself,
    through,
    descriptor
};

Seen look (const juce::File& path, How how)
{
    Seen seen;
    FileInfo info;

    if (how == How::descriptor)
    {
        const auto fd = FileDescriptor::open (path, FileDescriptor::noFollow);
        seen.found = fd >= 0 && FileDescriptor::infoOf (fd, info);

        if (fd >= 0)
            FileDescriptor::close (fd);
    }
    else
    {
        seen.found = how == How::itself ? FileSystem::lookAt (path, info) : FileSystem::lookThrough (path, info);
    }

    if (seen.found)
        seen = { true,
                 info.type,
                 info.size,
                 info.device,
                 info.inode,
                 info.owner,
                 FileSystem::mayAccess (path, FileSystem::write) };

    return seen;
}

/** The same look from another thread, where no cache lives: what the system says now. */
Seen askedAnew (const juce::File& path, How how)
{
    Seen seen;
    std::thread other ([&] { seen = look (path, how); });
    other.join();
    return seen;
}
} // namespace

// Within an install the volume, a folder's owner and the rights there are kept per folder; whatever is kept, every
// answer is the one asking the system gives, and what stands at a name is seen as it is now.
TEST (FolderCacheTest, EveryAnswerIsTheSystemsAndEveryChangeIsSeen)
{
    TempFolder tmp;
    const auto folder = tmp / "folder";
    const auto file = folder.getChildFile ("file");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    ASSERT_TRUE (file.replaceWithText ("12345"));

    const FolderCache cache;

    const auto check = [] (const char* when, const juce::File& path)
    {
        for (const auto how : { How::itself, How::through, How::descriptor })
        {
            const auto seen = look (path, how);
            EXPECT_TRUE (seen.found) << when << ": " << path.getFullPathName();
            EXPECT_EQ (seen, askedAnew (path, how))
                << when << ": " << path.getFullPathName() << " (" << (int) how << ")";
        }
    };

    for (const auto* when : { "first look", "looked at before" })
    {
        check (when, tmp.get());
        check (when, folder);
        check (when, file);
    }

    // A folder made now, and the files in it, lie where the folder that holds it lies.
    const auto made = folder.getChildFile ("made");
    ASSERT_TRUE (FileSystem::makeFolder (made, 0755));
    ASSERT_TRUE (made.getChildFile ("inside").replaceWithText ("x"));
    check ("a folder made meanwhile", made);
    check ("a file in it", made.getChildFile ("inside"));

    // Another item at a name that was looked at: a file where the folder was, then another folder.
    ASSERT_TRUE (folder.deleteRecursively());
    ASSERT_TRUE (folder.replaceWithText ("now a file"));
    const auto replaced = look (folder, How::itself);
    EXPECT_TRUE (replaced.found && replaced.type == FileInfo::Type::file && replaced.size == 10) << replaced;
    check ("a file where the folder was", folder);

    ASSERT_TRUE (folder.deleteFile());
    ASSERT_TRUE (folder.createDirectory().wasOk());
    check ("a new folder at the name", folder);

    ASSERT_TRUE (folder.deleteRecursively());
    EXPECT_FALSE (look (folder, How::itself).found) << "a name that went is gone";
}
