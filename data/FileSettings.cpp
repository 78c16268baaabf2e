#include "data/FileSettings.h"

#include "core/AppPath.h"
#include "core/DiskSync.h"
#include "core/SmallFile.h"
#include "core/TextValue.h"
#include "data/ScratchFile.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

const juce::String FileSettings::last_backup_no ("last_backup_no");

juce::String FileSettings::getFileName (const juce::String& key)
{
    // An unset folder would put the file into the file system's root.
    if (AppPath::dataPath.getFullPathName().isEmpty())
        return {};

    return AppPath::dataPath.getChildFile (key + ".val").getFullPathName();
}

juce::String FileSettings::get (const juce::String& key)
{
    const auto name = getFileName (key);

    if (name.isEmpty())
        return {};

    // The value file lies in the user's folder, whoever runs the installer: what stands there is read only if it
    // is a small plain file of UTF-8 text.
    juce::MemoryBlock bytes;

    if (! SmallFile::read (juce::File (name), maxValueSize, bytes, SmallFile::Links::refuse))
        return {};

    return fromBytes (bytes.getData(), bytes.getSize());
}

juce::String FileSettings::fromBytes (const void* data, size_t size)
{
    return TextValue::fromUtf8 (data, size).value_or (juce::String());
}

bool FileSettings::set (const juce::String& key, const juce::String& value)
{
    const auto name = getFileName (key);

    if (name.isEmpty())
        return false;

    const juce::File target (name);
    juce::String reason;
    const auto temporary = ScratchFile::create (target.getParentDirectory(), temporaryPrefix (key), {}, reason);

    if (temporary == juce::File())
        return false;

    // Written aside and flushed before the rename, and the rename flushed into the folder: after a power
    // cut the file holds the old number or the new one, whole, never an empty or half-written file.
    const auto bytes = value.toStdString();
    const auto fd = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    bool written = fd >= 0;

    for (size_t done = 0; written && done < bytes.size();)
    {
        const auto n = ::write (fd, bytes.data() + done, bytes.size() - done);
        written = n > 0;
        done += n > 0 ? (size_t) n : 0;
    }

    written = written && ::fsync (fd) == 0;
    written = fd >= 0 && ::close (fd) == 0 && written;

    if (! written || std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        temporary.deleteFile();
        return false;
    }

    return DiskSync::sync (target.getParentDirectory()).wasOk();
}

juce::String FileSettings::temporaryPrefix (const juce::String& key) { return "." + key + "-"; }
