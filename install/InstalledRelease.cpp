/*
 * Reads the version of the bundle already installed from its Info.plist. The file is read only
 * when it is a small plain file, binary property lists are turned away, and the XML is parsed only
 * when its nesting stays shallow. The version comes from the first of two keys in the top dict
 * that yields a set Version.
 */
#include "install/InstalledRelease.h"

#include "install/Installer.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** Whether the elements nest no deeper than limit; the XML reader recurses once per level. */
bool nestsShallowly (const juce::String& text, int limit)
{
    int depth = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        if (*p != '<')
            continue;

        // Opening tags count up and closing tags count down, while "<?" and "<!" are not counted;
        // "<plist><dict><key>" reaches depth 3.
        const auto next = *(p + 1);

        if (next == '/')
            --depth;
        else if (next != '?' && next != '!' && ++depth > limit)
            return false;
    }

    return true;
}

juce::String stringAfterKey (const juce::XmlElement& dict, const juce::String& key)
{
    for (auto* child = dict.getFirstChildElement(); child != nullptr; child = child->getNextElement())
    {
        // Only the first key with that text is looked at: its value is taken when the very next
        // element is a string, and otherwise the result is empty without searching further.
        if (child->hasTagName ("key") && child->getAllSubText().trim() == key)
        {
            auto* value = child->getNextElement();
            return value != nullptr && value->hasTagName ("string") ? value->getAllSubText().trim() : juce::String();
        }
    }

    return {};
}

/** The bytes of a plain file of at most limit bytes; false for anything else. Never blocks on a
    pipe or a device in the file's place. */
bool readSmallFile (const juce::File& file, juce::int64 limit, juce::MemoryBlock& bytes)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO; fstat then turns away anything that is not
    // a regular file or is over the limit.
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
        return false;

    struct stat info
    {
    };

    bool ok = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_size <= limit;

    if (ok)
    {
        bytes.setSize ((size_t) info.st_size);
        size_t done = 0;

        while (done < bytes.getSize())
        {
            const auto got = ::read (fd, static_cast<char*> (bytes.getData()) + done, bytes.getSize() - done);

            if (got < 0 && errno == EINTR)
                continue;

            if (got <= 0)
                break;

            done += (size_t) got;
        }

        // A file that shrank after fstat leaves done short, and the read counts as failed.
        ok = done == bytes.getSize();
    }

    ::close (fd);
    return ok;
}
} // namespace

Version InstalledRelease::fromPropertyList (const juce::String& text)
{
    if (text.startsWith ("bplist") || ! nestsShallowly (text, 32))
        return {};

    const auto root = juce::parseXML (text);

    if (root == nullptr || ! root->hasTagName ("plist"))
        return {};

    const auto* dict = root->getChildByName ("dict");

    if (dict == nullptr)
        return {};

    // The short version string wins; the bundle version is used only when the first key gives no
    // set Version.
    for (const auto* key : { "CFBundleShortVersionString", "CFBundleVersion" })
        if (const Version version (stringAfterKey (*dict, key)); version.isSet())
            return version;

    return {};
}

Version InstalledRelease::read (const juce::File& vst3Folder)
{
    const auto description =
        vst3Folder.getChildFile (Installer::bundleName).getChildFile ("Contents").getChildFile ("Info.plist");
    juce::MemoryBlock bytes;

    if (! readSmallFile (description, maxDescriptionSize, bytes))
        return {};

    // A binary property list starts with this magic and holds zero bytes; it is not text.
    if (bytes.getSize() >= 6 && std::memcmp (bytes.getData(), "bplist", 6) == 0)
        return {};

    return fromPropertyList (
        juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize()));
}
