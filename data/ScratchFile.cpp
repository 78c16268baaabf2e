/*
 * Creates, recognises and clears away scratch files whose names carry the creating process's id
 * and eight hex digits. create tries random names until an exclusive open succeeds. parse reads a
 * name back into its pid, and removeLeftovers deletes only the files that parse, that are plain
 * files of this user and whose process no longer exists. removeOlderThan judges files of an older
 * shape by their modification time instead, since their names hold no pid.
 */
#include "data/ScratchFile.h"

#include "platform/ErrorText.h"
#include "platform/FileDescriptor.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "platform/UserIdentity.h"

#include <cerrno>
#include <cstring>

namespace
{
/** Whether item is a plain file (not a link or a folder) of this user; fills info. */
bool isOwnPlainFile (const juce::File& item, FileInfo& info)
{
    return FileSystem::lookAt (item, info) && info.isFile() && info.owner == UserIdentity::effective();
}
} // namespace

juce::Result ScratchFile::create (const juce::File& folder, const juce::String& prefix, const juce::String& suffix,
                                  juce::File& created)
{
    // Each attempt draws a fresh 32-bit random part, so a name another writer already holds costs
    // only one more try; eight clashes in a row end in failure.
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        // With prefix ".x", pid 4321, random 0xbeef and suffix ".tmp" the name is
        // ".x4321-0000beef.tmp"; the padding always gives eight hex digits, the most that parse
        // accepts.
        const auto file = folder.getChildFile (
            prefix + juce::String (Process::id()) + "-"
            + juce::String::toHexString ((juce::uint32) juce::Random::getSystemRandom().nextInt()).paddedLeft ('0', 8)
            + suffix);
        const auto fd = FileDescriptor::open (
            file, FileDescriptor::writeOnly | FileDescriptor::create | FileDescriptor::exclusive, 0644);

        if (fd >= 0)
        {
            FileDescriptor::close (fd);
            created = file;
            return juce::Result::ok();
        }

        // Only a name clash is retried; any other error, such as no write access to the folder,
        // would come back with every name.
        if (errno != EEXIST)
            return juce::Result::fail (file.getFullPathName() + ": " + ErrorText::of (errno));
    }

    return juce::Result::fail ("no free temporary name in " + folder.getFullPathName());
}

bool ScratchFile::parse (const juce::String& name, const juce::String& prefix, const juce::String& suffix, int& pid)
{
    if (! name.startsWith (prefix) || ! name.endsWith (suffix) || name.length() <= prefix.length() + suffix.length())
        return false;

    const auto middle = name.substring (prefix.length(), name.length() - suffix.length());
    const auto pidText = middle.upToFirstOccurrenceOf ("-", false, false);
    const auto hex = middle.fromFirstOccurrenceOf ("-", false, false);

    // The pid must be one to nine digits with no leading zero, so it fits an int and each pid has
    // one spelling: "0" and "007" are both rejected.
    if (! middle.containsChar ('-') || pidText.isEmpty() || pidText.length() > 9 || pidText.startsWith ("0")
        || ! pidText.containsOnly ("0123456789") || hex.isEmpty() || hex.length() > 8
        || ! hex.containsOnly ("0123456789abcdef"))
        return false;

    pid = pidText.getIntValue();
    return pid > 0;
}

bool ScratchFile::isProcessGone (int pid) { return Process::isGone (pid); }

void ScratchFile::removeLeftovers (const juce::File& folder, const juce::String& prefix, const juce::String& suffix,
                                   const juce::StringArray& extraEndings)
{
    if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
        return;

    for (const auto& item : folder.findChildFiles (juce::File::findFiles, false, prefix + "*"))
    {
        auto name = item.getFileName();

        // Each ending that is present is cut off, so "a.tmp.bak" with ending ".bak" is parsed as
        // "a.tmp".
        for (const auto& ending : extraEndings)
            if (name.endsWith (ending))
                name = name.dropLastCharacters (ending.length());

        int pid = 0;
        FileInfo info;

        // A file of this process or of one still running is in use; a pid that came back for another
        // process keeps its file too, which costs only space.
        if (! parse (name, prefix, suffix, pid) || pid == Process::id() || ! isOwnPlainFile (item, info)
            || ! isProcessGone (pid))
            continue;

        item.deleteFile();
    }
}

void ScratchFile::removeOlderThan (const juce::File& folder, const juce::String& wildcard,
                                   const std::function<bool (const juce::String&)>& isOldShape, juce::RelativeTime age)
{
    if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
        return;

    // The cut-off is in whole seconds to match modifiedSeconds: an age of one day at 1,000,086,400
    // s gives 1,000,000,000, and only files written before that are deleted.
    const auto cutOff = (juce::Time::getCurrentTime() - age).toMilliseconds() / 1000;

    for (const auto& item : folder.findChildFiles (juce::File::findFiles, false, wildcard))
    {
        FileInfo info;

        if (isOldShape (item.getFileName()) && isOwnPlainFile (item, info) && info.modifiedSeconds < cutOff)
            item.deleteFile();
    }
}
