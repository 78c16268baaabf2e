#include "install/lifecycle/ReceiptCheck.h"

#include "platform/FileDescriptor.h"
#include "platform/FileSystem.h"
#include "platform/Sha256.h"

#include <algorithm>
#include <cerrno>
#include <set>
#include <string>
#include <vector>

namespace
{
constexpr int folderFlags = FileDescriptor::folderOnly | FileDescriptor::noFollow;
// Not blocking on a pipe planted where a file should be; not following a link there either.
constexpr int fileFlags = FileDescriptor::noFollow | FileDescriptor::nonBlocking | FileDescriptor::noTerminal;

enum class Found
{
    same,
    missing,
    changed
};

/** Whether name in the folder fd is a symbolic link. */
bool isLink (int fd, const char* name)
{
    FileInfo info;
    return FileDescriptor::infoAt (fd, name, info) && info.isLink();
}

/** Opens a listed file: the item itself, or a path below the bundle folder, every folder on the way reached
    without following a link. -1 with errno on failure: ELOOP when a link stands on the way or at the file. */
int openListed (const juce::File& item, const juce::String& relative)
{
    const auto itemPath = item.getFullPathName();

    if (relative.isEmpty())
        return FileDescriptor::open (item, fileFlags);

    auto fd = FileDescriptor::open (item, folderFlags);

    // A link to a folder fails O_DIRECTORY | O_NOFOLLOW with ENOTDIR, as a file would.
    if (fd < 0 && errno == ENOTDIR)
        errno = isLink (FileDescriptor::currentFolder, itemPath.toRawUTF8()) ? ELOOP : ENOTDIR;

    const auto parts = juce::StringArray::fromTokens (relative, "/", "");

    for (int i = 0; i < parts.size() && fd >= 0; ++i)
    {
        const auto* part = parts[i].toRawUTF8();
        const auto next = FileDescriptor::openAt (fd, part, i == parts.size() - 1 ? fileFlags : folderFlags);
        auto error = errno;

        if (next < 0 && error == ENOTDIR && isLink (fd, part))
            error = ELOOP;

        FileDescriptor::close (fd);
        fd = next;
        errno = error;
    }

    return fd;
}

Found check (const Receipt& receipt, const Receipt::File& file, Sha256& hasher)
{
    const auto fd = openListed (receipt.itemFile (file.item), file.path);

    if (fd < 0)
        // A file or a link where a folder should be hides the file as much as its absence does; a link at the
        // file's own name (ELOOP) is a change.
        return errno == ENOENT || errno == ENOTDIR ? Found::missing : Found::changed;

    FileInfo info;
    auto found = Found::changed;

    // No modes on Windows: the size and the bytes decide.
    if (FileDescriptor::infoOf (fd, info) && info.isFile() && info.size == file.size
        && (! FileSystem::filesHaveModes || info.mode == file.mode))
        found = hasher.hash (fd) == file.sha256.toStdString() ? Found::same : Found::changed;

    FileDescriptor::close (fd);
    return found;
}

/** Adds what lies below the open folder fd and is not listed to unexpected; fd is closed. */
void findUnexpected (int fd, const juce::File& folder, const std::string& prefix, const std::set<std::string>& files,
                     const std::set<std::string>& folders, juce::StringArray& unexpected)
{
    std::vector<std::string> names;

    if (! FileDescriptor::listFolder (fd, names))
    {
        FileDescriptor::close (fd);
        return;
    }

    std::sort (names.begin(), names.end());

    for (const auto& name : names)
    {
        const auto relative = prefix + name;
        FileInfo info;

        if (! FileDescriptor::infoAt (fd, name.c_str(), info))
            continue;

        const auto shown = folder.getChildFile (juce::String::fromUTF8 (relative.c_str()));

        if (info.isFolder() && folders.count (relative) != 0)
        {
            const auto child = FileDescriptor::openAt (fd, name.c_str(), folderFlags);

            if (child >= 0)
                findUnexpected (child, folder, relative + "/", files, folders, unexpected);
        }
        else if (files.count (relative) == 0)
        {
            unexpected.add (shown.getFullPathName());
        }
    }

    FileDescriptor::close (fd);
}
} // namespace

ReceiptCheck::Result ReceiptCheck::verify (const Receipt& receipt)
{
    Result result;
    Sha256 hasher;
    std::set<std::string> bundleFiles, bundleFolders;

    for (const auto& file : receipt.files)
    {
        switch (check (receipt, file, hasher))
        {
            case Found::missing:
                result.missing.add (receipt.fileOf (file).getFullPathName());
                break;
            case Found::changed:
                result.changed.add (receipt.fileOf (file).getFullPathName());
                break;
            case Found::same:
                break;
        }

        if (file.item == ProductItem::bundle)
        {
            const auto path = file.path.toStdString();
            bundleFiles.insert (path);

            for (auto slash = path.find ('/'); slash != std::string::npos; slash = path.find ('/', slash + 1))
                bundleFolders.insert (path.substr (0, slash));
        }
    }

    const auto bundle = receipt.itemFile (ProductItem::bundle);

    if (const auto fd = FileDescriptor::open (bundle, folderFlags); fd >= 0)
        findUnexpected (fd, bundle, {}, bundleFiles, bundleFolders, result.unexpected);

    return result;
}

juce::String ReceiptCheck::sha256Of (const juce::File& path)
{
    const auto fd = FileDescriptor::open (path, fileFlags);

    if (fd < 0)
        return {};

    FileInfo info;
    Sha256 hasher;
    const auto digest = FileDescriptor::infoOf (fd, info) && info.isFile() ? hasher.hash (fd) : std::string();
    FileDescriptor::close (fd);
    return digest;
}
