// Installing plug-in bundles of growing size from memory-mapped archive files, through the same
// engine the installer uses, against raw zlib inflation of the same entries and against a durable
// copy of them (inflated, written in the same layout, every file and folder fsynced); with the peak
// memory of each install against an idle process, and the cost per MiB from the smallest to the largest.
//
// Usage: korvid_scale_bench [--runs N] ARCHIVE.zip...   (bench/scale.sh makes the archives)
#include "DurableWriter.h"
#include "install/engine/InstallTransaction.h"
#include "install/engine/ZipArchive.h"

#include "BenchInstall.h"
#include "BenchSupport.h"
#include <juce_core/juce_core.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <vector>
#include <zlib.h>

namespace
{
using namespace BenchSupport;

/** The embedded device and manual, and the bundle archive from the mapped file. */
Payload payloadFor (const juce::MemoryMappedFile& mapped)
{
    auto payload = Payload::embedded();
    payload.bundleZip = static_cast<const char*> (mapped.getData());
    payload.bundleZipSize = mapped.getSize();
    payload.fileBacked = true;
    return payload;
}

struct InstallJob
{
    double ms = -1.0;
    uint64_t written = 0, total = 0;
    int reports = 0;
};

/** One installation into fresh folders below root, progress reporting included. */
InstallJob installOnce (const juce::File& root, const Payload& payload)
{
    InstallJob run;
    run.ms = timedInstall (root, payload,
                           [&run] (uint64_t written, uint64_t total)
                           {
                               run.written = written;
                               run.total = total;
                               ++run.reports;
                           });
    return run;
}

/** Inflates every file entry of the bundle archive through a small buffer, as fast as zlib goes. */
double inflateOnce (const Payload& payload, std::vector<unsigned char>& out)
{
    const auto start = Clock::now();
    Payload none;
    ZipArchive archive (payload.bundleZip, payload.bundleZipSize, none);

    if (archive.open().failed())
        return -1.0;

    for (const auto& entry : archive.getEntries())
    {
        if (entry.isFolder)
            continue;

        z_stream stream{};
        inflateInit2 (&stream, -MAX_WBITS);
        stream.next_in = const_cast<Bytef*> (entry.data);
        stream.avail_in = entry.compressedSize;
        int status = Z_OK;

        while (status == Z_OK)
        {
            stream.next_out = out.data();
            stream.avail_out = (uInt) out.size();
            status = inflate (&stream, Z_NO_FLUSH);
        }

        inflateEnd (&stream);

        if (status != Z_STREAM_END || stream.total_out != entry.size)
            return -1.0;
    }

    return msSince (start);
}

/** The durable-copy yardstick: every entry inflated as raw zlib does, piece by piece, and written in
    the layout the installer makes, each file and each folder fsynced, every folder it makes fsynced into its parent. */
double durableCopyOnce (const juce::File& root, const Payload& payload, std::vector<unsigned char>& out)
{
    const auto bundle = root.getChildFile ("VST3/Korvid.vst3");
    // As the install's root, made before the clock starts.
    root.createDirectory();
    const auto start = Clock::now();
    Payload none;
    ZipArchive archive (payload.bundleZip, payload.bundleZipSize, none);
    std::set<juce::String> folders{ root.getChildFile ("VST3").getFullPathName(), bundle.getFullPathName() };
    bool ok = archive.open().wasOk() && DurableWriter::makeFolder (bundle, folders);

    for (const auto& entry : archive.getEntries())
    {
        const auto target = bundle.getChildFile (entry.name);

        if (entry.isFolder)
        {
            ok = ok && DurableWriter::makeFolder (target, folders);
            folders.insert (target.getFullPathName());
            continue;
        }

        ok = ok && DurableWriter::makeFolder (target.getParentDirectory(), folders);
        folders.insert (target.getParentDirectory().getFullPathName());
        DurableWriter writer (target);
        z_stream stream{};
        inflateInit2 (&stream, -MAX_WBITS);
        stream.next_in = const_cast<Bytef*> (entry.data);
        stream.avail_in = entry.compressedSize;
        int status = Z_OK;

        while (status == Z_OK)
        {
            stream.next_out = out.data();
            stream.avail_out = (uInt) out.size();
            status = inflate (&stream, Z_NO_FLUSH);
            writer.write (out.data(), out.size() - stream.avail_out);
        }

        inflateEnd (&stream);
        ok = writer.finish() && ok && status == Z_STREAM_END && stream.total_out == entry.size;
    }

    for (const auto& folder : folders)
        ok = ok && DurableWriter::syncFolder (juce::File (folder));

    const auto ms = msSince (start);
    return ok ? ms : -1.0;
}

int reportPeak (const juce::String& archive)
{
    if (archive != "idle")
    {
        juce::MemoryMappedFile mapped (juce::File (archive), juce::MemoryMappedFile::readOnly);

        if (mapped.getData() == nullptr)
            return 1;

        const auto root = juce::File::createTempFile ("korvid-scale");
        root.createDirectory();
        const auto ok = installOnce (root, payloadFor (mapped)).ms >= 0;
        root.deleteRecursively();

        if (! ok)
            return 1;
    }

    std::printf ("%ld\n", peakKiB());
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc == 3 && juce::String (argv[1]) == "--peak")
        return reportPeak (argv[2]);

    int runs = 3;
    juce::StringArray archives;

    for (int i = 1; i < argc; ++i)
    {
        if (juce::String (argv[i]) == "--runs" && i + 1 < argc)
            runs = std::max (1, juce::String (argv[++i]).getIntValue());
        else
            archives.add (argv[i]);
    }

    const auto idle = childPeakKiB ({ "--peak", "idle" });
    std::vector<unsigned char> buffer (256 * 1024);
    std::vector<double> msPerMiB;

    std::printf ("%-8s %10s %10s %10s %10s %8s %8s %11s %8s %8s\n", "payload", "unpacked", "install", "inflate",
                 "durable", "/inflate", "/durable", "peak-idle", "ms/MiB", "reports");

    for (const auto& path : archives)
    {
        juce::MemoryMappedFile mapped (juce::File (path), juce::MemoryMappedFile::readOnly);

        if (mapped.getData() == nullptr)
        {
            std::fprintf (stderr, "cannot map %s\n", path.toRawUTF8());
            return 1;
        }

        const auto payload = payloadFor (mapped);
        const auto work = juce::File::createTempFile ("korvid-scale");
        std::vector<double> install, raw, durable;
        InstallJob last;

        // Interleaved, so that a busy moment of the machine hits both alike; the first round warms up.
        for (int i = 0; i <= runs; ++i)
        {
            const auto target = work.getChildFile ("run");
            last = installOnce (target, payload);
            target.deleteRecursively();
            const auto r = inflateOnce (payload, buffer);
            const auto d = durableCopyOnce (target, payload, buffer);
            target.deleteRecursively();

            if (last.ms < 0 || r < 0 || d < 0)
            {
                std::fprintf (stderr, "a run failed\n");
                work.deleteRecursively();
                return 1;
            }

            if (i > 0)
            {
                install.push_back (last.ms);
                raw.push_back (r);
                durable.push_back (d);
            }
        }

        work.deleteRecursively();

        if (last.written != last.total)
        {
            std::fprintf (stderr, "progress ended at %llu of %llu bytes\n", (unsigned long long) last.written,
                          (unsigned long long) last.total);
            return 1;
        }

        const auto mi = median (install), mr = median (raw), md = median (durable);
        const auto mib = (double) last.total / (1024.0 * 1024.0);
        const auto peak = childPeakKiB ({ "--peak", path });
        msPerMiB.push_back (mi / mib);
        std::printf ("%-8s %6.1f MiB %7.1f ms %7.1f ms %7.1f ms %7.2fx %7.2fx %7.2f MiB %8.3f %8d\n",
                     juce::File (path).getFileNameWithoutExtension().toRawUTF8(), mib, mi, mr, md, mi / mr, mi / md,
                     (double) (peak - idle) / 1024.0, mi / mib, last.reports);
    }

    if (msPerMiB.size() > 1)
        std::printf ("ms/MiB, largest against smallest: %+.1f %% (goal: within 15 %%)\n",
                     (msPerMiB.back() / msPerMiB.front() - 1.0) * 100.0);

    std::printf ("goals: install/durable <= 1.30x, peak <= idle + 4 MiB; median of %d runs\n", runs);
    std::printf ("durable: the same entries inflated and written in the same layout, every file and folder fsynced\n");
    return 0;
}
