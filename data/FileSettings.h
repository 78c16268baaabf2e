#pragma once

#include <juce_core/juce_core.h>

/** Single values kept in small text files in AppPath::dataPath, one file per key. */
class FileSettings final
{
public:
    static const juce::String last_backup_no;

    /** Full path of the key's value file (key + ".val"); empty while AppPath::dataPath is unset. */
    static juce::String getFileName (const juce::String& key);

    /** The whole content of the key's value file; empty when there is no such file, or when a link, anything but
        a plain file, a file larger than maxValueSize or bytes that are not valid UTF-8 stand in its place. */
    static juce::String get (const juce::String& key);

    /** The text of a value file's bytes; empty when they are not valid UTF-8. */
    static juce::String fromBytes (const void* data, size_t size);

    /** A value is a number or a short word; anything far larger is not one of ours. */
    static constexpr juce::int64 maxValueSize = 4096;

    /** Replaces the key's value file as a whole and durably: written aside under a hidden name of this
        process, flushed, moved over it, and the move flushed into the folder. False when any of it failed. */
    static bool set (const juce::String& key, const juce::String& value);

    /** The start of the hidden names set() writes under: "." + key + "-", then the pid, "-" and random hex. */
    static juce::String temporaryPrefix (const juce::String& key);

    FileSettings() = delete;
};
