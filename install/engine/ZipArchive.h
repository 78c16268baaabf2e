#pragma once

#include "install/engine/Payload.h"

#include <cstdint>
#include <functional>
#include <juce_core/juce_core.h>
#include <vector>

/** A ZIP archive read in place from memory: its central directory, and each entry's bytes streamed
    through inflate and checked against the size and CRC-32 that the archive records. */
class ZipArchive final
{
public:
    struct Entry
    {
        juce::String name;
        bool isFolder = false;
        bool isSymbolicLink = false;
        uint16_t method = 0;
        uint32_t crc = 0;
        uint32_t compressedSize = 0;
        uint32_t size = 0;
        /** The Unix mode recorded by a Unix archiver, 0 when the archive records none. */
        uint32_t mode = 0;
        juce::Time modified;
        const uint8_t* data = nullptr;
    };

    /** Receives an entry's bytes piece by piece; a failed result stops the entry. */
    using Sink = std::function<juce::Result (const uint8_t* bytes, size_t count)>;

    /** The archive's bytes stay where they are; owner decides whether read pages may be dropped. */
    ZipArchive (const void* bytes, size_t size, const Payload& owner);

    /** Hands back the pages that extracting read and that were not handed back yet. */
    ~ZipArchive();

    /** Reads the central directory. Fails for bytes that are not a readable ZIP archive, for an
        archive without entries, and for entries whose data lie outside the archive. */
    juce::Result open();

    const std::vector<Entry>& getEntries() const noexcept { return entries; }

    /** Streams the entry's bytes to sink; fails unless every byte arrived and their number and
        CRC-32 equal the recorded ones. */
    juce::Result extract (const Entry& entry, const Sink& sink) const;

    /** Size of the pieces handed to a sink. */
    static constexpr size_t chunkSize = 256 * 1024;

private:
    juce::Result extractStored (const Entry& entry, const Sink& sink, uint32_t& crc, uint64_t& total) const;
    juce::Result extractDeflated (const Entry& entry, const Sink& sink, uint32_t& crc, uint64_t& total) const;

    const uint8_t* bytes;
    size_t size;
    /** Hands back the pages of the archive before upTo that were not handed back yet, once they make a stretch of
        releaseStep bytes (or always, when told). */
    void releaseReadPages (const uint8_t* upTo, bool always = false) const;

    /** Every hand-back costs the system a flush of the processors' address caches, whatever its length: pages go
        back a stretch at a time, which also bounds what reading keeps in memory. */
    static constexpr size_t releaseStep = 1 << 20;

    const Payload& owner;
    std::vector<Entry> entries;
    // Entries lie next to each other, so a page often holds the end of one and the start of the next;
    // handing back by entry would keep those pages for ever. Everything before this was handed back.
    mutable const uint8_t* releasedUpTo;
    /** The end of the furthest entry extracted so far: what the archive hands back when it goes. */
    mutable const uint8_t* readUpTo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZipArchive)
};
