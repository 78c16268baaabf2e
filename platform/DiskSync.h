#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Makes what the data store writes survive a power cut: a file's bytes are on the disk once the file is
    flushed, a name in a folder (a new file, a rename, a new folder) once that folder is flushed. */
class DiskSync final
{
public:
    /** Flushes a file's bytes, or a folder's entries, to the disk. */
    static juce::Result sync (const juce::File& fileOrFolder);

    /** Makes sure folder exists and stays: each missing level is created, and every folder that received a level
        is flushed before this returns. A level another process created meanwhile is flushed too.

        A level this call creates is never writable by group or others, whatever the umask; with an exact mode,
        it gets exactly that mode (a shared plug-in folder must be readable by every user's host). Levels that
        were there already are left as they are. */
    static juce::Result createFolder (const juce::File& folder, std::optional<int> exactMode = std::nullopt);

    /** As above, but the folders that received a new level are added to parents instead of being flushed at once:
        the caller flushes each of them (once, however many levels went into it) before anything relies on them. */
    static juce::Result createFolder (const juce::File& folder, std::optional<int> exactMode,
                                      juce::Array<juce::File>& parents);

    DiskSync() = delete;
};
