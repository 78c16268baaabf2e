#include "data/FileSettings.h"

#include "core/AppPath.h"
#include "core/TextValue.h"
#include "data/ScratchFile.h"
#include "platform/FileSink.h"
#include "platform/SmallFile.h"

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
    juce::File temporary;

    if (ScratchFile::create (target.getParentDirectory(), temporaryPrefix (key), {}, temporary).failed())
        return false;

    // After a power cut the file holds the old number or the new one, whole, never an empty or half-written file.
    return FileSink::replace (target, value.toStdString(), true, temporary).wasOk();
}

juce::String FileSettings::temporaryPrefix (const juce::String& key) { return "." + key + "-"; }
