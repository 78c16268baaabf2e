/*
 * Builds a ZIP archive in memory from entries that a test adds by chained calls: file adds text
 * with a Unix mode and by default deflates it, and folder adds an empty stored entry with a folder
 * mode. build writes each entry's local header and data in order while collecting a matching
 * central directory record, then appends that directory and the end record. Multi-byte fields are
 * little-endian, as JUCE's OutputStream writes them and the ZIP format requires. firstDataOffset
 * lets a test locate the first entry's data in the result.
 */
#pragma once

#include <juce_core/juce_core.h>
#include <zlib.h>

/** Builds small ZIP archives in memory, with the names, modes and methods a test asks for. */
class ZipBuilder final
{
public:
    ZipBuilder& file (const juce::String& name, const juce::String& text, uint32_t mode = 0100644, bool deflate = true)
    {
        return add (name, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()), mode, deflate);
    }

    ZipBuilder& folder (const juce::String& name) { return add (name, {}, 040755, false); }

    ZipBuilder& add (const juce::String& name, const juce::MemoryBlock& content, uint32_t mode, bool deflate)
    {
        entries.push_back ({ name, content, mode, deflate });
        return *this;
    }

    juce::MemoryBlock build() const
    {
        juce::MemoryOutputStream out, directory;

        for (const auto& e : entries)
        {
            // The CRC covers the uncompressed content, as ZIP expects, whichever method is used.
            const auto crc =
                (uint32_t) crc32 (0, static_cast<const Bytef*> (e.content.getData()), (uInt) e.content.getSize());
            const auto packed = e.deflate ? deflated (e.content) : e.content;
            // Where this entry's local header starts, recorded later in its central directory
            // entry.
            const auto offset = (uint32_t) out.getPosition();
            const auto name = e.name.toRawUTF8();
            const auto nameLength = (uint16_t) e.name.getNumBytesAsUTF8();

            // Local file header signature.
            out.writeInt (0x04034b50);
            writeCommon (out, e, crc, (uint32_t) packed.getSize(), nameLength);
            out.write (name, nameLength);
            out << packed;

            // Central directory entry signature.
            directory.writeInt (0x02014b50);
            directory.writeShort ((short) 0x0314); // made on Unix, so the mode counts
            writeCommon (directory, e, crc, (uint32_t) packed.getSize(), nameLength);
            // Comment length, disk number start and internal attributes, all zero.
            directory.writeShort (0);
            directory.writeShort (0);
            directory.writeShort (0);
            // The Unix mode goes in the high 16 bits of the external attributes.
            directory.writeInt ((int) (e.mode << 16));
            directory.writeInt ((int) offset);
            directory.write (name, nameLength);
        }

        const auto directoryOffset = (int) out.getPosition();
        out << directory.getMemoryBlock();
        // End of central directory record: disk numbers, entry counts on this disk and in total,
        // directory size and offset, and an empty comment.
        out.writeInt (0x06054b50);
        out.writeShort (0);
        out.writeShort (0);
        out.writeShort ((short) entries.size());
        out.writeShort ((short) entries.size());
        out.writeInt ((int) directory.getDataSize());
        out.writeInt (directoryOffset);
        out.writeShort (0);
        return out.getMemoryBlock();
    }

    /** Offset of the first entry's data in a built archive. */
    size_t firstDataOffset() const { return 30 + entries.front().name.getNumBytesAsUTF8(); }

private:
    struct Entry
    {
        juce::String name;
        juce::MemoryBlock content;
        uint32_t mode;
        bool deflate;
    };

    // Raw deflate at level 9, with negative window bits so there is no zlib header or trailer, as
    // method 8 stores it; deflateBound sizes the output so that a single Z_FINISH call completes
    // it.
    static juce::MemoryBlock deflated (const juce::MemoryBlock& content)
    {
        z_stream stream{};
        deflateInit2 (&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        juce::MemoryBlock out (deflateBound (&stream, (uLong) content.getSize()));
        stream.next_in = static_cast<Bytef*> (const_cast<void*> (content.getData()));
        stream.avail_in = (uInt) content.getSize();
        stream.next_out = static_cast<Bytef*> (out.getData());
        stream.avail_out = (uInt) out.getSize();
        deflate (&stream, Z_FINISH);
        // Trimmed to the bytes actually produced.
        out.setSize (stream.total_out);
        deflateEnd (&stream);
        return out;
    }

    // Writes the fields that the local header and the central directory entry share, in this
    // order: version needed, flags with the UTF-8 name bit, method (8 for deflate, 0 for stored),
    // time, date, CRC, both sizes, name length and a zero extra-field length.
    static void writeCommon (juce::OutputStream& out, const Entry& e, uint32_t crc, uint32_t packedSize,
                             uint16_t nameLength)
    {
        out.writeShort (20);
        out.writeShort (0x0800);
        out.writeShort (e.deflate ? 8 : 0);
        out.writeShort (0x4b00); // 09:24:00
        out.writeShort (0x58ae); // 2024-05-14
        out.writeInt ((int) crc);
        out.writeInt ((int) packedSize);
        out.writeInt ((int) e.content.getSize());
        out.writeShort ((short) nameLength);
        out.writeShort (0);
    }

    std::vector<Entry> entries;
};
