#include "install/engine/ArchiveUnpacker.h"

#include "install/engine/ProgressMeter.h"
#include "platform/ErrorText.h"
#include "platform/FileDescriptor.h"
#include "platform/FileSink.h"
#include "platform/PathSyntax.h"

#include <cerrno>
#include <cstring>

namespace
{
constexpr int folderFlags = FileDescriptor::folderOnly | FileDescriptor::noFollow;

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
    if (rootFd >= 0)
        FileDescriptor::close (rootFd);
}

int ArchiveUnpacker::openFolder (const juce::StringArray& parts, int count, juce::Result& result) const
{
    auto fd = FileDescriptor::duplicate (rootFd);
    auto shown = shownFolder;

    if (fd < 0)
        result = juce::Result::fail ("Failed to open target folder: " + shown.getFullPathName() + describe (errno));

    for (int i = 0; i < count && fd >= 0; ++i)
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
                FileDescriptor::close (fd);
                return -1;
            }

            next = FileDescriptor::openAt (fd, part, folderFlags);

            // Exactly 0755 whatever the umask: every user's host must read the bundle, and no one else write it.
            if (next >= 0 && ! FileDescriptor::setMode (next, 0755))
            {
                result = juce::Result::fail ("Failed to create target folder: " + shown.getFullPathName()
                                             + describe (errno));
                FileDescriptor::close (next);
                FileDescriptor::close (fd);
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
        }

        FileDescriptor::close (fd);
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
        folders.addIfNotAlreadyThere (parts.joinIntoString ("/", 0, i));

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
    }

    FileDescriptor::close (folderFd);
    return result;
}

juce::Result ArchiveUnpacker::syncFolders() const
{
    if (rootStatus.failed())
        return rootStatus;

    auto sorted = folders;
    sorted.sortNatural();

    for (int i = sorted.size(); --i >= -1;)
    {
        auto result = juce::Result::ok();
        const auto parts = i >= 0 ? juce::StringArray::fromTokens (sorted[i], "/", "") : juce::StringArray();
        const auto fd = openFolder (parts, parts.size(), result);

        if (fd < 0)
            return result;

        const auto synced = FileDescriptor::flush (fd);
        const auto error = errno;
        FileDescriptor::close (fd);

        if (! synced)
            return juce::Result::fail (
                "Failed to sync target folder: "
                + shownFolder.getChildFile (i >= 0 ? sorted[i] : juce::String()).getFullPathName() + describe (error));
    }

    return juce::Result::ok();
}
