/*
 * Reads a ZIP archive that lies in memory without copying it. open() finds the end record, walks
 * the central directory into Entry values that point at each entry's data, and hands back the
 * pages it touched along the way. extract() then streams one entry, either stored or deflated, to
 * a Sink in pieces of chunkSize, and checks the byte count and then the CRC-32. The reading
 * position that extraction and the destructor share is kept in releasedUpTo and readUpTo, so pages
 * go back to owner in stretches of releaseStep. open() must succeed before getEntries() or
 * extract() are used.
 */
#include "install/engine/ZipArchive.h"

#include "platform/MemoryPages.h"

#include <algorithm>
#include <cstring>
#include <zlib.h>

namespace
{
constexpr uint32_t endOfDirectorySignature = 0x06054b50;
constexpr uint32_t directoryEntrySignature = 0x02014b50;
constexpr uint32_t localHeaderSignature = 0x04034b50;
constexpr size_t endOfDirectorySize = 22;
constexpr size_t directoryEntrySize = 46;
constexpr size_t localHeaderSize = 30;

// Every field in the format is little-endian, so the bytes are put together by hand, whatever the
// host's byte order.
uint16_t read16 (const uint8_t* p) noexcept { return (uint16_t) (p[0] | (p[1] << 8)); }

uint32_t read32 (const uint8_t* p) noexcept
{
    return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24);
}

// DOS fields: year since 1980 from bit 9, month 1–12 from bits 5–8, day from bits 0–4; hours from
// bit 11, minutes from bits 5–10, seconds halved in bits 0–4. For example, time 27594 gives
// 13:30:20. The month is clamped to JUCE's 0–11 and the day to 1–31, and the result is read as
// local time.
juce::Time fromDosTime (uint16_t date, uint16_t time)
{
    return juce::Time (1980 + (date >> 9), juce::jlimit (0, 11, ((date >> 5) & 15) - 1),
                       juce::jlimit (1, 31, date & 31), time >> 11, (time >> 5) & 63, (time & 31) * 2, 0, true);
}

juce::Result damaged (const juce::String& what) { return juce::Result::fail ("The archive is damaged: " + what); }
} // namespace

ZipArchive::ZipArchive (const void* data, size_t numBytes, const Payload& payload)
    : bytes (static_cast<const uint8_t*> (data))
    , size (numBytes)
    , owner (payload)
    , releasedUpTo (bytes)
    , readUpTo (bytes)
{
}

ZipArchive::~ZipArchive() { releaseReadPages (readUpTo, true); }

juce::Result ZipArchive::open()
{
    entries.clear();

    if (bytes == nullptr || size < endOfDirectorySize)
        return juce::Result::fail ("The archive is empty or truncated");

    // The end record sits at the very end, possibly followed by a comment of up to 64 KiB.
    const uint8_t* end = nullptr;
    // The lowest offset the search reaches: the record plus the longest comment it can have.
    // Smaller archives are searched down to offset 0.
    const auto lowest = size > endOfDirectorySize + 0xffff ? size - endOfDirectorySize - 0xffff : 0;

    // Starts at size - 22 and goes backwards, so the last record wins. A candidate counts only
    // when its comment length ends exactly at the end of the bytes, which keeps signature bytes
    // inside a comment from matching.
    for (auto pos = size - endOfDirectorySize + 1; pos-- > lowest;)
    {
        if (read32 (bytes + pos) == endOfDirectorySignature
            && pos + endOfDirectorySize + read16 (bytes + pos + 20) == size)
        {
            end = bytes + pos;
            break;
        }
    }

    if (end == nullptr)
        return juce::Result::fail ("The archive is empty or truncated (no central directory)");

    const auto count = read16 (end + 10);
    const auto directorySize = (size_t) read32 (end + 12);
    const auto directoryOffset = (size_t) read32 (end + 16);

    // These all-ones values mean that the real figures sit in a ZIP64 record.
    if (count == 0xffff || directoryOffset == 0xffffffff)
        return juce::Result::fail ("The archive uses ZIP64, which is not supported");

    // The disk numbers must be 0, and the entries on this disk must equal the total.
    if (read16 (end + 4) != 0 || read16 (end + 6) != 0 || read16 (end + 8) != count)
        return juce::Result::fail ("The archive spans several parts, which is not supported");

    if (count == 0)
        return juce::Result::fail ("The archive has no entries");

    const auto endOffset = (size_t) (end - bytes);

    // Written as a subtraction so that large offsets cannot wrap around the sum.
    if (directoryOffset > endOffset || directorySize > endOffset - directoryOffset)
        return damaged ("its directory lies outside it");

    entries.reserve (count);
    auto pos = directoryOffset;
    // Where the pages read for local headers and not yet handed back begin.
    auto pending = bytes;

    for (int i = 0; i < count; ++i)
    {
        // Each record is 46 fixed bytes followed by a name, an extra field and a comment, all of
        // which must stay inside the directory.
        if (pos + directoryEntrySize > directoryOffset + directorySize
            || read32 (bytes + pos) != directoryEntrySignature)
            return damaged ("directory entry " + juce::String (i) + " is unreadable");

        const auto* p = bytes + pos;
        const auto nameLength = (size_t) read16 (p + 28);
        const auto extraLength = (size_t) read16 (p + 30);
        const auto commentLength = (size_t) read16 (p + 32);
        const auto next = pos + directoryEntrySize + nameLength + extraLength + commentLength;

        if (next > directoryOffset + directorySize)
            return damaged ("directory entry " + juce::String (i) + " is unreadable");

        Entry e;
        e.name = juce::String::fromUTF8 (reinterpret_cast<const char*> (p + directoryEntrySize), (int) nameLength);
        const auto flags = read16 (p + 8);
        e.method = read16 (p + 10);
        e.modified = fromDosTime (read16 (p + 14), read16 (p + 12));
        e.crc = read32 (p + 16);
        e.compressedSize = read32 (p + 20);
        e.size = read32 (p + 24);

        // An empty name, or one holding a zero byte, is refused.
        if (nameLength == 0 || std::memchr (p + directoryEntrySize, 0, nameLength) != nullptr)
            return damaged ("directory entry " + juce::String (i) + " has no usable name");

        if ((flags & 1) != 0)
            return juce::Result::fail ("The archive entry " + e.name + " is encrypted, which is not supported");

        if (e.compressedSize == 0xffffffff || e.size == 0xffffffff)
            return juce::Result::fail ("The archive uses ZIP64, which is not supported");

        // Modes count only when a Unix archiver wrote them.
        if ((read16 (p + 4) >> 8) == 3)
            e.mode = read32 (p + 38) >> 16;

        // The octal file-type bits: 040000 is a folder and 0120000 is a symbolic link. A trailing
        // '/' also marks a folder when no mode is recorded.
        const auto type = e.mode & 0170000;
        e.isFolder = e.name.endsWithChar ('/') || type == 0040000;
        e.isSymbolicLink = type == 0120000;

        const auto local = (size_t) read32 (p + 42);

        // Local headers must lie before the central directory.
        if (local + localHeaderSize > directoryOffset || read32 (bytes + local) != localHeaderSignature)
            return damaged ("the header of " + e.name + " is missing");

        // The name and extra lengths come from the local header, because they may differ from the
        // directory's copies.
        const auto dataOffset = local + localHeaderSize + read16 (bytes + local + 26) + read16 (bytes + local + 28);

        if (dataOffset > directoryOffset || e.compressedSize > directoryOffset - dataOffset)
            return damaged ("the data of " + e.name + " lie outside it");

        e.data = bytes + dataOffset;
        entries.push_back (std::move (e));
        pos = next;

        // Reading a local header maps the pages around it too (the kernel's fault-around, 64 KiB).
        // Handed back a stretch at a time, thousands of entries do not add up; they load again when extracted.
        const auto* around =
            std::min (bytes + size,
                      reinterpret_cast<const uint8_t*> (((uintptr_t) (bytes + local) & ~(uintptr_t) 0xffff) + 0x10000));

        // This header lies in a stretch already handed back, so only its own 64 KiB block is
        // released again. For example, a header at address 0x…23456 gives an around of 0x…30000
        // and a release from 0x…20000.
        if (around < pending)
        {
            owner.releasePages (std::max (bytes, around - 0x10000), around);
        }
        else if ((size_t) (around - pending) >= releaseStep)
        {
            owner.releasePages (pending, around);
            pending = around;
        }
    }

    // Once the directory is read, every page goes back; extract() maps them again as it reads.
    owner.releasePages (bytes, bytes + size);
    return juce::Result::ok();
}

juce::Result ZipArchive::extract (const Entry& entry, const Sink& sink) const
{
    // zlib's starting CRC value.
    uint32_t crc = (uint32_t) crc32 (0, nullptr, 0);
    uint64_t total = 0;
    juce::Result result = juce::Result::ok();

    if (entry.method == 0)
        result = extractStored (entry, sink, crc, total);
    else if (entry.method == 8)
        result = extractDeflated (entry, sink, crc, total);
    else
        return juce::Result::fail ("The archive entry " + entry.name + " uses compression method "
                                   + juce::String (entry.method) + ", which is not supported");

    if (result.failed())
        return result;

    // The size is checked first, so that a short or long entry reports its byte counts rather than
    // a CRC mismatch.
    if (total != entry.size)
        return damaged (entry.name + " holds " + juce::String ((juce::int64) total) + " bytes instead of "
                        + juce::String ((juce::int64) entry.size));

    if (crc != entry.crc)
        return damaged (entry.name + " fails its CRC-32 check");

    return juce::Result::ok();
}

juce::Result ZipArchive::extractStored (const Entry& entry, const Sink& sink, uint32_t& crc, uint64_t& total) const
{
    // A stored entry is copied as it is, so both sizes must agree.
    if (entry.compressedSize != entry.size)
        return damaged (entry.name + " has differing sizes");

    for (size_t done = 0; done < entry.size;)
    {
        // For example, an entry of 600 KiB goes out as 256, 256 and 88 KiB.
        const auto count = juce::jmin (chunkSize, (size_t) entry.size - done);
        const auto* piece = entry.data + done;
        crc = (uint32_t) crc32 (crc, piece, (uInt) count);
        total += count;

        if (auto r = sink (piece, count); r.failed())
            return r;

        done += count;
        releaseReadPages (entry.data + done);
        // The destructor hands back everything up to readUpTo.
        readUpTo = std::max (readUpTo, entry.data + done);
    }

    return juce::Result::ok();
}

juce::Result ZipArchive::extractDeflated (const Entry& entry, const Sink& sink, uint32_t& crc, uint64_t& total) const
{
    z_stream stream{};

    // Negative window bits select raw deflate, as ZIP stores it, with no zlib header or trailer.
    if (inflateInit2 (&stream, -MAX_WBITS) != Z_OK)
        return juce::Result::fail ("Out of memory while unpacking " + entry.name);

    juce::HeapBlock<uint8_t> buffer (chunkSize);
    // zlib reads the compressed bytes where they lie; only the output passes through the buffer.
    stream.next_in = const_cast<Bytef*> (entry.data);
    stream.avail_in = entry.compressedSize;
    auto result = juce::Result::ok();

    for (;;)
    {
        stream.next_out = buffer.get();
        stream.avail_out = (uInt) chunkSize;
        const auto status = inflate (&stream, Z_NO_FLUSH);
        const auto produced = chunkSize - stream.avail_out;

        // All the input was used up without reaching the end marker.
        if (status == Z_BUF_ERROR && stream.avail_in == 0)
        {
            result = damaged (entry.name + " is truncated");
            break;
        }

        if (status != Z_OK && status != Z_STREAM_END)
        {
            result = damaged (entry.name + " does not inflate"
                              + (stream.msg != nullptr ? " (" + juce::String (stream.msg) + ")" : juce::String()));
            break;
        }

        // An entry that grows past its recorded size is not what was shipped: stop writing it.
        if (total + produced > entry.size)
        {
            // Checked before the CRC and the sink, so the excess bytes are never written.
            result = damaged (entry.name + " is larger than its recorded size");
            break;
        }

        crc = (uint32_t) crc32 (crc, buffer.get(), (uInt) produced);
        total += produced;

        if (produced > 0)
        {
            if (auto r = sink (buffer.get(), produced); r.failed())
            {
                result = r;
                break;
            }
        }

        // next_in shows how far inflate has consumed the compressed bytes, and the pages behind it
        // may go back.
        releaseReadPages (stream.next_in);
        readUpTo = std::max (readUpTo, (const uint8_t*) stream.next_in);

        if (status == Z_STREAM_END)
            break;
    }

    // Reached on every path after a successful init, so the stream's memory is always freed.
    inflateEnd (&stream);
    return result;
}

void ZipArchive::releaseReadPages (const uint8_t* upTo, bool always) const
{
    // Returns unless at least releaseStep (1 MiB) has built up, or unless always is set.
    if (upTo <= releasedUpTo || (! always && (size_t) (upTo - releasedUpTo) < releaseStep))
        return;

    owner.releasePages (releasedUpTo, upTo);

    // Only whole pages are handed back: the one upTo lies in waits for a later call.
    static const auto pageSize = (uintptr_t) MemoryPages::pageSize();
    // Rounds down to a page boundary: with 4096-byte pages, address 0x…5123 becomes 0x…5000.
    const auto* wholePages = reinterpret_cast<const uint8_t*> ((uintptr_t) upTo & ~(pageSize - 1));

    // releasedUpTo only moves forward.
    if (wholePages > releasedUpTo)
        releasedUpTo = wholePages;
}
