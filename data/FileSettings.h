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

    /** Replaces the key's value file as a whole and durably: written aside under a hidden name of this
        process, flushed, moved over it, and the move flushed into the folder. False when any of it failed. */
    static bool set (const juce::String& key, const juce::String& value);

    /** The start of the hidden names set() writes under: "." + key + "-", then the pid, "-" and random hex. */
    static juce::String temporaryPrefix (const juce::String& key);

    FileSettings() = delete;
};
