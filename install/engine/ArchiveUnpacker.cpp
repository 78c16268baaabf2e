#include "install/engine/ArchiveUnpacker.h"

#include "install/engine/ProgressMeter.h"
#include "platform/ErrorText.h"
#include "platform/FileDescriptor.h"
#include "platform/FileSink.h"
#include "platform/PathSyntax.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Every folder written into is flushed through the descriptor it was opened with.
constexpr int folderFlags = FileDescriptor::folderOnly | FileDescriptor::noFollow | FileDescriptor::toFlush;

juce::String describe (int error) { return " (" + ErrorText::of (error) + ")"; }

/** The parts of a relative entry name, or none when the name is unsafe to join to a folder. */
juce::StringArray safeParts (const juce::String& name)
{
    if (name.isEmpty() || name.startsWithChar ('/') || name.containsChar ('\\'))
        return {};

    auto parts = juce::StringArray::fromTokens (name.trimCharactersAtEnd ("/"), "/", "");

    for (const auto& part : parts)
        if (part.isEmpty() || part == "." || part == ".." || ! PathSyntax::isPlainName (part))
            return {};

    return parts;
}
} // namespace

ArchiveUnpacker::ArchiveUnpacker (const juce::File& folder, const juce::File& shown)
    : shownFolder (shown)
{
    rootFd = FileDescriptor::open (folder, folderFlags);

    if (rootFd < 0)
        rootStatus =
            juce::Result::fail ("Failed to open target folder: " + shownFolder.getFullPathName() + describe (errno));
}

ArchiveUnpacker::~ArchiveUnpacker()
{
    closeFolders();

    if (rootFd >= 0)
        FileDescriptor::close (rootFd);
}

void ArchiveUnpacker::closeFolders()
{
    for (const auto& [path, fd] : openFolders)
        FileDescriptor::close (fd);

    openFolders.clear();
}

int ArchiveUnpacker::openFolder (const juce::StringArray& parts, int count, juce::Result& result)
{
    if (count == 0)
        return rootFd;

    // A bundle has a handful of folders; an archive of thousands does not keep as many descriptors open.
    constexpr size_t mostOpen = 64;

    if (openFolders.size() >= mostOpen && openFolders.count (parts.joinIntoString ("/", 0, count)) == 0)
        closeFolders();

    // From the deepest folder on the way that is open already.
    auto start = count;
    auto fd = -1;

    for (; start > 0 && fd < 0; --start)
        if (const auto found = openFolders.find (parts.joinIntoString ("/", 0, start)); found != openFolders.end())
            fd = found->second;

    if (fd < 0)
        fd = rootFd;
    else
        ++start;

    if (start == count)
        return fd;

    auto shown = shownFolder;

    for (int i = 0; i < start; ++i)
        shown = shown.getChildFile (parts[i]);

    for (int i = start; i < count; ++i)
    {
        const auto* part = parts[i].toRawUTF8();
        shown = shown.getChildFile (parts[i]);
        auto next = FileDescriptor::openAt (fd, part, folderFlags);

        if (next < 0 && errno == ENOENT)
        {
            if (! FileDescriptor::makeFolderAt (fd, part, 0755) && errno != EEXIST)
            {
                result = juce::Result::fail ("Failed to create target folder: " + shown.getFullPathName()
                                             + describe (errno));
                return -1;
            }

            next = FileDescriptor::openAt (fd, part, folderFlags);

            // Exactly 0755 whatever the umask: every user's host must read the bundle, and no one else write it.
            if (next >= 0 && ! FileDescriptor::setMode (next, 0755))
            {
                result = juce::Result::fail ("Failed to create target folder: " + shown.getFullPathName()
                                             + describe (errno));
                FileDescriptor::close (next);
                return -1;
            }
        }

        if (next < 0)
        {
            const auto error = errno;
            result = juce::Result::fail (
                error == ELOOP || error == ENOTDIR
                    ? "Refused to write through " + shown.getFullPathName() + ", which is not a folder"
                    : "Failed to open target folder: " + shown.getFullPathName() + describe (error));
            return -1;
        }

        openFolders[parts.joinIntoString ("/", 0, i + 1)] = next;
        fd = next;
    }

    return fd;
}

juce::Result ArchiveUnpacker::unpack (const ZipArchive& archive, const ZipArchive::Entry& entry)
{
    if (rootStatus.failed())
        return rootStatus;

    const auto parts = safeParts (entry.name);

    if (parts.isEmpty())
        return juce::Result::fail ("Refused the archive entry " + entry.name + ", which would land outside "
                                   + shownFolder.getFullPathName());

    if (entry.isSymbolicLink)
        return juce::Result::fail ("Refused the archive entry " + entry.name + ", which is a symbolic link");

    auto result = juce::Result::ok();
    const auto folderCount = entry.isFolder ? parts.size() : parts.size() - 1;
    const auto folderFd = openFolder (parts, folderCount, result);

    if (folderFd < 0)
        return result;

    for (int i = 1; i <= folderCount; ++i)
    {
        folders.addIfNotAlreadyThere (parts.joinIntoString ("/", 0, i));
        listing.addFolder (juce::StringArray (parts.begin(), i));
    }

    if (! entry.isFolder)
    {
        // Only the executable bits of a recorded mode are kept; the rest is the usual file mode.
        const int mode = (entry.mode & 0111) != 0 ? 0755 : 0644;
        FileSink file (shownFolder.getChildFile (entry.name).getFullPathName());
        const auto* name = parts[parts.size() - 1].toRawUTF8();
        result = file.create (folderFd, name, mode);

        if (result.wasOk())
            result = archive.extract (entry,
                                      [this, &file] (const uint8_t* bytes, size_t count)
                                      {
                                          auto written = file.write (bytes, count);

                                          if (written.wasOk() && meter != nullptr)
                                              return meter->add (count);

                                          return written;
                                      });

        if (result.wasOk())
            result = file.finish ((juce::int64) entry.size, entry.modified);

        // The archive checked every byte handed out against its CRC-32, and the file holds exactly their number.
        if (result.wasOk())
            listing.addFile (parts, (juce::int64) entry.size, entry.crc);
    }

    return result;
}

juce::Result ArchiveUnpacker::syncFolders()
{
    if (rootStatus.failed())
        return rootStatus;

    auto sorted = folders;
    sorted.sortNatural();
    auto result = juce::Result::ok();

    for (int i = sorted.size(); --i >= -1 && result.wasOk();)
    {
        const auto parts = i >= 0 ? juce::StringArray::fromTokens (sorted[i], "/", "") : juce::StringArray();
        const auto fd = openFolder (parts, parts.size(), result);

        if (fd < 0)
            break;

        // What the folder lists, against what went into it: the fingerprint is then the one reading it back gives.
        std::vector<std::string> names;

        if (FileDescriptor::listFolder (fd, names))
            listing.compareFolder (parts, names);
        else
            listing.doubt();

        if (! FileDescriptor::flush (fd))
            result = juce::Result::fail (
                "Failed to sync target folder: "
                + shownFolder.getChildFile (i >= 0 ? sorted[i] : juce::String()).getFullPathName() + describe (errno));
    }

    // Windows renames no folder that holds an open one.
    closeFolders();
    return result;
}
