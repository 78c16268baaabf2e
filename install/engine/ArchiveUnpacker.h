#pragma once

#include "install/engine/InstallJournal.h"
#include "install/engine/ZipArchive.h"

#include <juce_core/juce_core.h>

#include <map>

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

    /** Flushes every folder that unpacking wrote into, deepest first, and the top folder, and holds what each of
        them lists against what was written into it. */
    juce::Result syncFolders();

    /** InstallJournal::fingerprint() of the folder as unpacked, once syncFolders() succeeded; empty when the folder
        must be read back for it instead. */
    juce::String fingerprint() const { return listing.fingerprint(); }

    /** Hears the bytes of every file written, when set. */
    ProgressMeter* meter = nullptr;

private:
    /** The open folder made of the first count parts (creating what is missing), or -1 on failure. The descriptor
        stays the unpacker's. */
    int openFolder (const juce::StringArray& parts, int count, juce::Result& result);
    void closeFolders();

    juce::File shownFolder;
    int rootFd = -1;
    juce::Result rootStatus = juce::Result::ok();
    /** The folders below the top one opened so far, by relative path: each is opened once, however many entries
        go into it, and flushed through the same descriptor. */
    std::map<juce::String, int> openFolders;
    juce::StringArray folders; // relative paths of the folders written into
    InstallJournal::Listing listing;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArchiveUnpacker)
};
