#pragma once

#include <juce_core/juce_core.h>

/** Single values kept in small text files in AppPath::dataPath, one file per key. */
class FileSettings final
{
public:
    static const juce::String last_backup_no;

    /** Full path of the key's value file (key + ".val"); empty while AppPath::dataPath is unset. */
    static juce::String getFileName (const juce::String& key);

    /** The whole content of the key's value file; empty when there is no such file. */
    static juce::String get (const juce::String& key);

    /** Replaces the key's value file as a whole: written aside under a hidden name, then moved over it. */
    static bool set (const juce::String& key, const juce::String& value);

    FileSettings() = delete;
};
