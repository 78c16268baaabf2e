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

    /** Replaces the key's value file as a whole: written aside under a hidden name, then moved over it. */
    static bool set (const juce::String& key, const juce::String& value);

    FileSettings() = delete;
};
