/*
 * Writes one file through a raw descriptor. create opens it without following a link and fixes its
 * mode, write pushes all the bytes, and finish checks the size, sets the time, optionally syncs
 * and closes, so the calls must come in that order. compareWith reads a written file back against
 * the expected bytes. replace uses the same steps to swap a file in through a pid-named hidden
 * copy, and removeLeftovers deletes such copies whose process is gone. Error texts name shownPath,
 * not the path that was opened.
 */
#include "install/FileSink.h"

#include "core/DiskSync.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileSink::FileSink (const juce::String& path)
    : shownPath (path)
{
}

FileSink::~FileSink()
{
    if (fd >= 0)
        ::close (fd);
}

juce::Result FileSink::failure (const juce::String& what, int error) const
{
    return juce::Result::fail (what + shownPath + " (" + juce::String (std::strerror (error)) + ")");
}

juce::Result FileSink::create (int folderFd, const char* name, mode_t mode)
{
    jassert (fd < 0);
    // O_TRUNC empties a file already at that name, and O_NOFOLLOW makes a link in the name's place
    // fail the open instead of being written through.
    fd = ::openat (folderFd, name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);

    if (fd < 0)
        return failure ("Failed to create target file: ", errno);

    // The mode is the one asked for, whatever the umask: a plug-in in a shared folder must be readable by every
    // user, and the receipt records this mode for verify to compare with.
    if (::fchmod (fd, mode) != 0)
        return failure ("Failed to create target file: ", errno);

    return juce::Result::ok();
}

juce::Result FileSink::write (const void* bytes, size_t count)
{
    const auto* p = static_cast<const char*> (bytes);

    // A write may take fewer bytes than asked, so the pointer and count advance by what went
    // through until nothing is left.
    while (count > 0)
    {
        const auto written = ::write (fd, p, count);

        if (written < 0)
        {
            if (errno == EINTR)
                continue;

            return failure ("Failed to write to target file: ", errno);
        }

        // A write that makes no progress would loop for ever; the disk is full in all but name.
        if (written == 0)
            return failure ("Failed to write to target file: ", ENOSPC);

        p += written;
        count -= (size_t) written;
    }

    return juce::Result::ok();
}

juce::Result FileSink::finish (juce::int64 expectedSize, juce::Time modified, bool flush)
{
    struct stat info
    {
    };

    if (::fstat (fd, &info) != 0)
        return failure ("Failed to check target file: ", errno);

    // The size comes from the descriptor, so it counts what actually reached the file, not what
    // the caller meant to write.
    if ((juce::int64) info.st_size != expectedSize)
        return juce::Result::fail ("Target file " + shownPath + " has " + juce::String ((juce::int64) info.st_size)
                                   + " bytes instead of " + juce::String (expectedSize));

    // A zero time, as from a default juce::Time, leaves the file time alone; 1,500 ms becomes 1 s
    // and 500,000,000 ns, used for both access and modification.
    if (modified.toMilliseconds() != 0)
    {
        const auto ms = modified.toMilliseconds();
        struct timespec times[2]{};
        times[0].tv_sec = times[1].tv_sec = (time_t) (ms / 1000);
        times[0].tv_nsec = times[1].tv_nsec = (long) (ms % 1000) * 1000000;
        ::futimens (fd, times); // a file time that cannot be set does not spoil the content
    }

    // Durable before visible: the file's bytes reach the disk before any rename can show it.
    if (flush && ::fsync (fd) != 0)
        return failure ("Failed to write to target file: ", errno);

    const auto status = ::close (fd);
    // The descriptor is cleared before the status is checked, so the destructor never closes it a
    // second time, even when close fails.
    fd = -1;

    if (status != 0)
        return failure ("Failed to write to target file: ", errno);

    return juce::Result::ok();
}

juce::Result FileSink::replace (const juce::File& file, const std::string& bytes, bool durable)
{
    const auto folder = file.getParentDirectory();
    // For "a.xml" and pid 812 the copy is ".a.xml-812" beside the target, the name removeLeftovers
    // looks for; the rename in the same folder then replaces the target in one step.
    const auto temporary = folder.getChildFile ("." + file.getFileName() + "-" + juce::String ((int) ::getpid()));
    FileSink sink (file.getFullPathName());

    auto result = sink.create (AT_FDCWD, temporary.getFullPathName().toRawUTF8(), 0644);

    if (result.wasOk())
        result = sink.write (bytes.data(), bytes.size());

    if (result.wasOk())
        result = sink.finish ((juce::int64) bytes.size(), {}, durable);

    if (result.wasOk()
        && std::rename (temporary.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) != 0)
        result = juce::Result::fail ("Couldn't write " + file.getFullPathName() + " ("
                                     + juce::String (std::strerror (errno)) + ")");

    // Syncing the folder makes the rename itself durable, not just the file's bytes.
    if (result.wasOk() && durable)
        result = DiskSync::sync (folder);

    if (result.failed())
        temporary.deleteFile();

    return result;
}

void FileSink::removeLeftovers (const juce::File& file)
{
    const auto prefix = "." + file.getFileName() + "-";

    for (const auto& scratch :
         file.getParentDirectory().findChildFiles (juce::File::findFiles, false, prefix + "*", juce::File::FollowSymlinks::no))
    {
        const auto pid = scratch.getFileName().substring (prefix.length());
        struct stat info
        {
        };

        // The part after the prefix must be one to nine digits naming another process, and the
        // item a plain file of this user, looked at without following a link.
        if (pid.isEmpty() || pid.length() > 9 || ! pid.containsOnly ("0123456789") || pid.getIntValue() <= 0
            || pid.getIntValue() == (int) ::getpid() || ::lstat (scratch.getFullPathName().toRawUTF8(), &info) != 0
            || ! S_ISREG (info.st_mode) || info.st_uid != ::geteuid())
            continue;

        // A run still going on keeps its copy.
        if (::kill ((pid_t) pid.getIntValue(), 0) == 0 || errno != ESRCH)
            continue;

        // Only an ESRCH from the probe, meaning no process has that pid, gets here; an EPERM from
        // another user's process keeps the copy as well.
        scratch.deleteFile();
    }
}

juce::Result FileSink::compareWith (int folderFd, const char* name, const void* expected, size_t count) const
{
    const auto file = ::openat (folderFd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);

    if (file < 0)
        return failure ("Failed to read back target file: ", errno);

    const auto* want = static_cast<const char*> (expected);
    juce::HeapBlock<char> buffer (65536);
    size_t done = 0;
    auto result = juce::Result::ok();

    for (;;)
    {
        const auto got = ::read (file, buffer.get(), 65536);

        if (got < 0 && errno == EINTR)
            continue;

        if (got < 0)
        {
            result = failure ("Failed to read back target file: ", errno);
            break;
        }

        if (got == 0)
            break;

        // A chunk running past count means the file is longer than expected. With count 100,000
        // the reads compare 65,536 bytes at offset 0 and then 34,464 at 65,536.
        if ((size_t) got > count - done || std::memcmp (buffer.get(), want + done, (size_t) got) != 0)
        {
            result = juce::Result::fail ("Target file " + shownPath + " differs from the original");
            break;
        }

        done += (size_t) got;
    }

    ::close (file);

    // A file shorter than expected ends the loop with done below count.
    if (result.wasOk() && done != count)
        return juce::Result::fail ("Target file " + shownPath + " differs from the original");

    return result;
}
