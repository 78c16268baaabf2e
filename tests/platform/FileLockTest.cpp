/*
 * Checks that an exclusive lock taken through one descriptor of a folder makes a try through a
 * second, separately opened descriptor fail with EWOULDBLOCK, and that closing the first frees the
 * lock for the second.
 */
#include "platform/FileLock.h"
#include "platform/FileDescriptor.h"
#include "tests/support/TempFolder.h"

#include <cerrno>
#include <gtest/gtest.h>

TEST (FileLockTest, AFolderLockIsRefusedToEveryOtherOpening)
{
    TempFolder tmp;
    const auto first = FileDescriptor::open (tmp.get(), FileDescriptor::folderOnly);
    const auto second = FileDescriptor::open (tmp.get(), FileDescriptor::folderOnly);
    ASSERT_GE (first, 0);
    ASSERT_GE (second, 0);

    ASSERT_TRUE (FileLock::tryExclusive (first));
    EXPECT_FALSE (FileLock::tryExclusive (second));
    EXPECT_EQ (errno, EWOULDBLOCK);

    // The kernel lets go with the last descriptor of the holder.
    FileDescriptor::close (first);
    EXPECT_TRUE (FileLock::tryExclusive (second));
    FileDescriptor::close (second);
}
