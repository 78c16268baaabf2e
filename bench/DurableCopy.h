#pragma once

#include "BenchSupport.h"
#include "DurableWriter.h"
#include "core/AppPath.h"
#include "core/AppVar.h"
#include "install/engine/ZipArchive.h"
#include "platform/KeptProgram.h"

#include <BinaryData.h>
#include <juce_core/juce_core.h>

#include <set>
#include <tuple>
#include <vector>
#include <zlib.h>

/** Inflates a raw-deflate ZIP entry into out in one call, as fast as zlib goes; out must hold all of it. True when
    exactly the entry's size came out. */
inline bool inflateWhole (const ZipArchive::Entry& entry, std::vector<unsigned char>& out)
{
    z_stream stream{};
    inflateInit2 (&stream, -MAX_WBITS);
    stream.next_in = const_cast<Bytef*> (entry.data);
    stream.avail_in = entry.compressedSize;
    stream.next_out = out.data();
    stream.avail_out = (uInt) out.size();
    const auto status = inflate (&stream, Z_FINISH);
    inflateEnd (&stream);
    return status == Z_STREAM_END && stream.total_out == entry.size;
}

/** The durable-copy yardstick for installing the embedded payload: every entry inflated into memory as raw zlib
    does, then written in the layout the installer makes (below root, as timedInstall lays it out), each file and
    each folder flushed to the disk, and every folder it makes flushed into its parent. Where the platform keeps a copy of the installer to uninstall the product
    (Windows), the install writes those bytes too: the copy reads the running program whole and writes it into a
    folder of its own below root. out must hold the largest entry and that program. Returns the duration in ms, or
    -1. */
inline double durableCopyOnce (const juce::File& root, std::vector<unsigned char>& out)
{
    const auto writeDurably = [] (const juce::File& file, const void* bytes, size_t count)
    {
        DurableWriter writer (file);
        writer.write (bytes, count);
        return writer.finish();
    };

    const auto bundle = root.getChildFile ("VST3/Korvid.vst3");
    const auto max = root.getChildFile ("Max MIDI Effect");
    AppVar::set (AppVar::builtCompanyName, AppVar::builtProductName);
    const auto help = AppPath::getDataDirectory (root.getChildFile ("user")).getChildFile ("help");
    max.createDirectory();

    // Which program to copy is looked up before the clock starts: only the copying is the yardstick's.
    const auto program = KeptProgram::baseFolder (false) != juce::File() ? KeptProgram::programToKeep() : juce::File();

    const auto start = BenchSupport::Clock::now();
    Payload none;
    std::set<juce::String> folders{ root.getChildFile ("VST3").getFullPathName(), max.getFullPathName(),
                                    help.getFullPathName(), bundle.getFullPathName() };
    bool ok = DurableWriter::makeFolder (bundle, folders) && DurableWriter::makeFolder (help, folders);

    for (auto [bytes, size, folder] :
         { std::tuple (BinaryData::pluginBundle_zip, BinaryData::pluginBundle_zipSize, bundle),
           std::tuple (BinaryData::device_zip, BinaryData::device_zipSize, max) })
    {
        ZipArchive archive (bytes, (size_t) size, none);
        ok = ok && archive.open().wasOk();

        for (const auto& entry : archive.getEntries())
        {
            const auto target = folder.getChildFile (entry.name);

            if (entry.isFolder)
            {
                ok = ok && DurableWriter::makeFolder (target, folders);
                folders.insert (target.getFullPathName());
                continue;
            }

            ok = ok && inflateWhole (entry, out) && DurableWriter::makeFolder (target.getParentDirectory(), folders)
                 && writeDurably (target, out.data(), entry.size);
            folders.insert (target.getParentDirectory().getFullPathName());
        }
    }

    ok = ok
         && writeDurably (help.getChildFile ("Korvid_User_Manual_en.pdf"), BinaryData::userManual_pdf,
                          (size_t) BinaryData::userManual_pdfSize);

    if (program != juce::File())
    {
        // Read whole in one call into the buffer that is there already, as plainly as it is written.
        const auto kept = root.getChildFile ("Programs/Korvid");
        juce::FileInputStream in (program);
        const auto size = in.getTotalLength();
        ok = ok && in.openedOk() && size <= (juce::int64) out.size() && in.read (out.data(), (int) size) == (int) size
             && DurableWriter::makeFolder (kept, folders)
             && writeDurably (kept.getChildFile ("Uninstall KORVID.exe"), out.data(), (size_t) size);
        folders.insert (kept.getFullPathName());
    }

    for (const auto& folder : folders)
        ok = ok && DurableWriter::syncFolder (juce::File (folder));

    const auto ms = BenchSupport::msSince (start);
    return ok ? ms : -1.0;
}
