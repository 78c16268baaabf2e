#include "install/ReleaseCheck.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Not blocking on a pipe planted where a file should be; not following a link there either.
constexpr int fileFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

/** SHA-256 of open files, with one context and one large buffer for all of them. */
class Hasher
{
public:
    Hasher()
        : context (EVP_MD_CTX_new())
        , buffer (1024 * 1024)
    {
    }

    ~Hasher() { EVP_MD_CTX_free (context); }

    /** The lower-case hex digest of what remains to be read from fd; empty on a read error. */
    std::string hash (int fd)
    {
        if (context == nullptr || EVP_DigestInit_ex (context, EVP_sha256(), nullptr) != 1)
            return {};

        // Read once, front to back: the kernel reads ahead further.
        ::posix_fadvise (fd, 0, 0, POSIX_FADV_SEQUENTIAL);

        for (;;)
        {
            const auto got = ::read (fd, buffer.data(), buffer.size());

            if (got < 0 && errno == EINTR)
                continue;

            if (got < 0)
                return {};

            if (got == 0)
                break;

            if (EVP_DigestUpdate (context, buffer.data(), (size_t) got) != 1)
                return {};
        }

        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;

        if (EVP_DigestFinal_ex (context, digest, &length) != 1)
            return {};

        static constexpr char hex[] = "0123456789abcdef";
        std::string text;
        text.reserve (length * 2);

        for (unsigned int i = 0; i < length; ++i)
        {
            text += hex[digest[i] >> 4];
            text += hex[digest[i] & 15];
        }

        return text;
    }

private:
    EVP_MD_CTX* context;
    std::vector<unsigned char> buffer;

    JUCE_DECLARE_NON_COPYABLE (Hasher)
};

enum class Found
{
    same,
    missing,
    changed
};

/** Whether name in the folder fd is a symbolic link. */
bool isLink (int fd, const char* name)
{
    struct stat info
    {
    };
    return ::fstatat (fd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK (info.st_mode);
}

/** Opens a listed file: the item itself, or a path below the bundle folder, every folder on the way reached
    without following a link. -1 with errno on failure: ELOOP when a link stands on the way or at the file. */
int openListed (const juce::File& item, const juce::String& relative)
{
    const auto itemPath = item.getFullPathName();

    if (relative.isEmpty())
        return ::open (itemPath.toRawUTF8(), fileFlags);

    auto fd = ::open (itemPath.toRawUTF8(), folderFlags);

    // A link to a folder fails O_DIRECTORY | O_NOFOLLOW with ENOTDIR, as a file would.
    if (fd < 0 && errno == ENOTDIR)
        errno = isLink (AT_FDCWD, itemPath.toRawUTF8()) ? ELOOP : ENOTDIR;

    const auto parts = juce::StringArray::fromTokens (relative, "/", "");

    for (int i = 0; i < parts.size() && fd >= 0; ++i)
    {
        const auto* part = parts[i].toRawUTF8();
        const auto next = ::openat (fd, part, i == parts.size() - 1 ? fileFlags : folderFlags);
        auto error = errno;

        if (next < 0 && error == ENOTDIR && isLink (fd, part))
            error = ELOOP;

        ::close (fd);
        fd = next;
        errno = error;
    }

    return fd;
}

Found check (const Receipt& receipt, const Receipt::File& file, Hasher& hasher)
{
    const auto fd = openListed (receipt.itemFile (file.item), file.path);

    if (fd < 0)
        // A file or a link where a folder should be hides the file as much as its absence does; a link at the
        // file's own name (ELOOP) is a change.
        return errno == ENOENT || errno == ENOTDIR ? Found::missing : Found::changed;

    struct stat info
    {
    };

    auto found = Found::changed;

    if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && (juce::int64) info.st_size == file.size
        && (int) (info.st_mode & 07777) == file.mode)
        found = hasher.hash (fd) == file.sha256.toStdString() ? Found::same : Found::changed;

    ::close (fd);
    return found;
}

/** Adds what lies below the open folder fd and is not listed to unexpected; fd is closed. */
void findUnexpected (int fd, const juce::File& folder, const std::string& prefix, const std::set<std::string>& files,
                     const std::set<std::string>& folders, juce::StringArray& unexpected)
{
    auto* listing = ::fdopendir (fd);

    if (listing == nullptr)
    {
        ::close (fd);
        return;
    }

    std::vector<std::string> names;

    while (const auto* entry = ::readdir (listing))
        if (std::string name (entry->d_name); name != "." && name != "..")
            names.push_back (name);

    std::sort (names.begin(), names.end());

    for (const auto& name : names)
    {
        const auto relative = prefix + name;
        struct stat info
        {
        };

        if (::fstatat (::dirfd (listing), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;

        const auto shown = folder.getChildFile (juce::String::fromUTF8 (relative.c_str()));

        if (S_ISDIR (info.st_mode) && folders.count (relative) != 0)
        {
            const auto child = ::openat (::dirfd (listing), name.c_str(), folderFlags);

            if (child >= 0)
                findUnexpected (child, folder, relative + "/", files, folders, unexpected);
        }
        else if (files.count (relative) == 0)
        {
            unexpected.add (shown.getFullPathName());
        }
    }

    ::closedir (listing);
}
} // namespace

ReleaseCheck::Result ReleaseCheck::verify (const Receipt& receipt)
{
    Result result;
    Hasher hasher;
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

        if (file.item == "bundle")
        {
            const auto path = file.path.toStdString();
            bundleFiles.insert (path);

            for (auto slash = path.find ('/'); slash != std::string::npos; slash = path.find ('/', slash + 1))
                bundleFolders.insert (path.substr (0, slash));
        }
    }

    const auto bundle = receipt.itemFile ("bundle");

    if (const auto fd = ::open (bundle.getFullPathName().toRawUTF8(), folderFlags); fd >= 0)
        findUnexpected (fd, bundle, {}, bundleFiles, bundleFolders, result.unexpected);

    return result;
}

juce::String ReleaseCheck::sha256Of (const juce::File& path)
{
    const auto fd = ::open (path.getFullPathName().toRawUTF8(), fileFlags);

    if (fd < 0)
        return {};

    struct stat info
    {
    };

    Hasher hasher;
    const auto digest = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) ? hasher.hash (fd) : std::string();
    ::close (fd);
    return digest;
}
