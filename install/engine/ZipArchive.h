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
    /** Hands back the pages of the archive before upTo that were not handed back yet. */
    void releaseReadPages (const uint8_t* upTo) const;

    const Payload& owner;
    std::vector<Entry> entries;
    // Entries lie next to each other, so a page often holds the end of one and the start of the next;
    // handing back by entry would keep those pages for ever. Everything before this was handed back.
    mutable const uint8_t* releasedUpTo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZipArchive)
};
