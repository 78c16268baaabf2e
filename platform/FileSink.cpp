#include "platform/FileSink.h"

#include "platform/DiskSync.h"
#include "platform/ErrorText.h"
#include "platform/FileDescriptor.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "platform/UserIdentity.h"

#include <cerrno>
#include <cstring>

FileSink::FileSink (const juce::String& path)
    : shownPath (path)
{
}

FileSink::~FileSink()
{
    if (fd >= 0)
        FileDescriptor::close (fd);
}

juce::Result FileSink::failure (const juce::String& what, int error) const
{
    return juce::Result::fail (what + shownPath + " (" + ErrorText::of (error) + ")");
}

juce::Result FileSink::create (const juce::File& path, int mode)
{
    return create (FileDescriptor::currentFolder, path.getFullPathName().toRawUTF8(), mode);
}

juce::Result FileSink::create (int folderFd, const char* name, int mode)
{
    jassert (fd < 0);
    fd = FileDescriptor::openAt (
        folderFd, name,
        FileDescriptor::writeOnly | FileDescriptor::create | FileDescriptor::truncate | FileDescriptor::noFollow, mode);

    if (fd < 0)
        return failure ("Failed to create target file: ", errno);

    // The mode is the one asked for, whatever the umask: a plug-in in a shared folder must be readable by every
    // user, and the receipt records this mode for verify to compare with.
    if (! FileDescriptor::setMode (fd, mode))
        return failure ("Failed to create target file: ", errno);

    return juce::Result::ok();
}

juce::Result FileSink::write (const void* bytes, size_t count)
{
    const auto* p = static_cast<const char*> (bytes);

    // A large file goes to the disk while the rest of it is still being made, so that the flush at its end waits
    // only for its last part.
    constexpr size_t sendEvery = 1 << 20;

    if ((unsent += count) >= sendEvery)
    {
        FileDescriptor::startFlush (fd);
        unsent = count;
    }

    while (count > 0)
    {
        const auto written = FileDescriptor::write (fd, p, count);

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
    juce::int64 size = 0;

    if (! FileDescriptor::sizeOf (fd, size))
        return failure ("Failed to check target file: ", errno);

    if (size != expectedSize)
        return juce::Result::fail ("Target file " + shownPath + " has " + juce::String (size) + " bytes instead of "
                                   + juce::String (expectedSize));

    if (modified.toMilliseconds() != 0)
        FileDescriptor::setModified (fd, modified); // a file time that cannot be set does not spoil the content

    // Durable before visible: the file's bytes reach the disk before any rename can show it.
    if (flush && ! FileDescriptor::flush (fd))
        return failure ("Failed to write to target file: ", errno);

    const auto status = FileDescriptor::close (fd);
    fd = -1;

    if (status != 0)
        return failure ("Failed to write to target file: ", errno);

    return juce::Result::ok();
}

juce::Result FileSink::replace (const juce::File& file, const std::string& bytes, bool durable,
                                const juce::File& scratch, bool flushFolder)
{
    const auto temporary = scratch != juce::File() ? scratch : scratchFor (file);

    // Written aside and flushed before the rename, and the rename flushed into the folder: after a power
    // cut the file holds the old content or the new one, whole, never an empty or half-written file.
    if (const auto written = writeAside (file, temporary, bytes, durable); written.failed())
        return written;

    return putInPlace (temporary, file, durable && flushFolder);
}

juce::File FileSink::scratchFor (const juce::File& file)
{
    return file.getSiblingFile ("." + file.getFileName() + "-" + juce::String (Process::id()));
}

juce::Result FileSink::writeAside (const juce::File& file, const juce::File& scratch, const std::string& bytes,
                                   bool durable)
{
    FileSink sink (file.getFullPathName());

    // What stands at the scratch name and cannot be opened as a file (a folder, a link) is not ours to remove.
    if (auto created = sink.create (scratch, 0644); created.failed())
        return created;

    auto result = sink.write (bytes.data(), bytes.size());

    if (result.wasOk())
        result = sink.finish ((juce::int64) bytes.size(), {}, durable);

    if (result.failed())
        scratch.deleteFile();

    return result;
}

juce::Result FileSink::putInPlace (const juce::File& scratch, const juce::File& file, bool flushFolder)
{
    auto result = juce::Result::ok();

    // Through the platform's rename, which replaces what stands at the name on Windows too (std::rename refuses
    // there).
    if (! FileSystem::rename (scratch, file))
        result = juce::Result::fail ("Couldn't write " + file.getFullPathName() + " (" + ErrorText::of (errno) + ")");

    if (result.wasOk() && flushFolder)
        result = DiskSync::sync (file.getParentDirectory());

    if (result.failed())
        scratch.deleteFile();

    return result;
}

void FileSink::removeLeftovers (const juce::File& file)
{
    const auto prefix = "." + file.getFileName() + "-";

    for (const auto& scratch : file.getParentDirectory().findChildFiles (juce::File::findFiles, false, prefix + "*",
                                                                         juce::File::FollowSymlinks::no))
    {
        const auto pid = scratch.getFileName().substring (prefix.length());
        FileInfo info;

        if (pid.isEmpty() || pid.length() > 9 || ! pid.containsOnly ("0123456789") || pid.getIntValue() <= 0
            || pid.getIntValue() == Process::id() || ! FileSystem::lookAt (scratch, info) || ! info.isFile()
            || info.owner != UserIdentity::effective())
            continue;

        // A run still going on keeps its copy.
        if (! Process::isGone (pid.getIntValue()))
            continue;

        scratch.deleteFile();
    }
}

juce::Result FileSink::compareWith (const juce::File& path, const void* expected, size_t count) const
{
    return compareWith (FileDescriptor::currentFolder, path.getFullPathName().toRawUTF8(), expected, count);
}

juce::Result FileSink::compareWith (int folderFd, const char* name, const void* expected, size_t count) const
{
    const auto file = FileDescriptor::openAt (folderFd, name, FileDescriptor::noFollow);

    if (file < 0)
        return failure ("Failed to read back target file: ", errno);

    const auto* want = static_cast<const char*> (expected);
    juce::HeapBlock<char> buffer (65536);
    size_t done = 0;
    auto result = juce::Result::ok();

    for (;;)
    {
        const auto got = FileDescriptor::read (file, buffer.get(), 65536);

        if (got < 0 && errno == EINTR)
            continue;

        if (got < 0)
        {
            result = failure ("Failed to read back target file: ", errno);
            break;
        }

        if (got == 0)
            break;

        if ((size_t) got > count - done || std::memcmp (buffer.get(), want + done, (size_t) got) != 0)
        {
            result = juce::Result::fail ("Target file " + shownPath + " differs from the original");
            break;
        }

        done += (size_t) got;
    }

    FileDescriptor::close (file);

    if (result.wasOk() && done != count)
        return juce::Result::fail ("Target file " + shownPath + " differs from the original");

    return result;
}
