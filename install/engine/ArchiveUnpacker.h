#pragma once

#include "install/engine/ZipArchive.h"

#include <juce_core/juce_core.h>

class ProgressMeter;

/** Writes archive entries below one folder and nowhere else: names that climb out of it or are
    absolute are refused, and no folder on the way is reached through a symbolic link. */
class ArchiveUnpacker final
{
public:
    /** folder must exist; shownFolder is where its content will finally live, for messages. */
    ArchiveUnpacker (const juce::File& folder, const juce::File& shownFolder);
    ~ArchiveUnpacker();

    /** Creates the entry's folder, or writes its file with the recorded time and, when the archive
        records one, an executable mode; the bytes are checked against the archive. */
    juce::Result unpack (const ZipArchive& archive, const ZipArchive::Entry& entry);

    /** Flushes every folder that unpacking wrote into, deepest first, and the top folder. */
    juce::Result syncFolders() const;

    /** Hears the bytes of every file written, when set. */
    ProgressMeter* meter = nullptr;

private:
    /** Opens (creating when missing) the folder made of the first count parts; -1 on failure. */
    int openFolder (const juce::StringArray& parts, int count, juce::Result& result) const;

    juce::File shownFolder;
    int rootFd = -1;
    juce::Result rootStatus = juce::Result::ok();
    juce::StringArray folders; // relative paths of the folders written into

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArchiveUnpacker)
};
