// Installing the embedded payload into empty folders, against the yardsticks for the same work: a
// durable copy (raw zlib inflation, then writing and fsyncing the same bytes in the same layout,
// folders included), raw zlib inflation of the same entries into memory alone, bsdtar and unzip of
// the same two archives plus a copy of the manual, and bsdtar followed by sync. Also the
// installer's peak memory against an idle process.
//
// Usage: korvid_install_bench [runs] [install | copy]
// (with install or copy, only that one runs, nothing else: for counting its system calls with strace)
#include "DurableCopy.h"
#include "install/engine/InstallTransaction.h"
#include "install/engine/ZipArchive.h"

#include "BenchInstall.h"
#include "BenchSupport.h"
#include <BinaryData.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>
#include <zlib.h>

extern char** environ;

namespace
{
using namespace BenchSupport;

/** Runs a program with arguments and waits for it; false unless it exits with 0. */
bool runProgram (const std::vector<std::string>& args)
{
    std::vector<char*> argv;

    for (const auto& a : args)
        argv.push_back (const_cast<char*> (a.c_str()));

    argv.push_back (nullptr);
    pid_t pid = 0;

    if (posix_spawnp (&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;

    int status = 0;
    waitpid (pid, &status, 0);
    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

/** One installation into fresh folders below root, with a progress listener as the window has one;
    returns its duration in ms, or -1. */
double installOnce (const juce::File& root, const Payload& payload)
{
    // What the window does with every report: two relaxed stores.
    std::atomic<uint64_t> written{ 0 }, total{ 0 };
    return timedInstall (root, payload,
                         [&] (uint64_t w, uint64_t t)
                         {
                             total.store (t, std::memory_order_relaxed);
                             written.store (w, std::memory_order_relaxed);
                         });
}

/** Inflates every file entry of both archives into memory, as fast as zlib goes. */
double inflateOnce (std::vector<unsigned char>& out)
{
    const auto start = Clock::now();
    Payload none;

    for (auto [bytes, size] : { std::pair (BinaryData::pluginBundle_zip, BinaryData::pluginBundle_zipSize),
                                std::pair (BinaryData::device_zip, BinaryData::device_zipSize) })
    {
        ZipArchive archive (bytes, (size_t) size, none);

        if (archive.open().failed())
            return -1.0;

        for (const auto& entry : archive.getEntries())
        {
            if (entry.isFolder)
                continue;

            if (! inflateWhole (entry, out))
                return -1.0;
        }
    }

    return msSince (start);
}

double toolOnce (const std::string& tool, const juce::File& files, const juce::File& target)
{
    const auto bundleZip = files.getChildFile ("pluginBundle.zip").getFullPathName().toStdString();
    const auto deviceZip = files.getChildFile ("device.zip").getFullPathName().toStdString();
    const auto bundle = target.getChildFile ("VST3/Korvid.vst3");
    const auto max = target.getChildFile ("Max");
    const auto help = target.getChildFile ("help");
    bundle.createDirectory();
    max.createDirectory();
    help.createDirectory();

    const auto start = Clock::now();
    bool ok;

    if (tool == "bsdtar" || tool == "bsdtar+sync")
        ok = runProgram ({ "bsdtar", "-xf", bundleZip, "-C", bundle.getFullPathName().toStdString() })
             && runProgram ({ "bsdtar", "-xf", deviceZip, "-C", max.getFullPathName().toStdString() });
    else
        ok = runProgram ({ "unzip", "-qo", bundleZip, "-d", bundle.getFullPathName().toStdString() })
             && runProgram ({ "unzip", "-qo", deviceZip, "-d", max.getFullPathName().toStdString() });

    ok = ok && files.getChildFile ("manual.pdf").copyFileTo (help.getChildFile ("Korvid_User_Manual_en.pdf"));

    if (tool == "bsdtar+sync")
        ok = ok && runProgram ({ "sync" });

    const auto ms = msSince (start);
    return ok ? ms : -1.0;
}

/** Runs one side alone, runs times after a warm-up, and prints its median. */
int runOneSide (int runs, const juce::String& side)
{
    if (side != "install" && side != "copy")
    {
        std::fprintf (stderr, "usage: korvid_install_bench [runs] [install | copy]\n");
        return 2;
    }

    const auto work = juce::File::createTempFile ("korvid-bench");
    const auto payload = Payload::embedded();
    std::vector<unsigned char> buffer (32 << 20);
    std::vector<double> times;

    for (int i = 0; i <= runs; ++i)
    {
        const auto target = work.getChildFile ("run");
        const auto ms = side == "install" ? installOnce (target, payload) : durableCopyOnce (target, buffer);
        target.deleteRecursively();

        if (ms < 0)
        {
            work.deleteRecursively();
            return 1;
        }

        if (i > 0)
            times.push_back (ms);
    }

    work.deleteRecursively();
    std::printf ("%s: median of %d runs %.1f ms\n", side.toRawUTF8(), runs, median (times));
    return 0;
}

int reportPeak (const juce::String& role)
{
    auto payload = Payload::embedded();

    if (role != "idle")
    {
        payload.fileBacked = role == "install";
        const auto root = juce::File::createTempFile ("korvid-bench");
        root.createDirectory();
        const auto ok = installOnce (root, payload) >= 0;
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

    const auto runs = argc > 1 ? std::max (1, std::atoi (argv[1])) : 11;

    if (argc == 3)
        return runOneSide (runs, argv[2]);

    const auto work = juce::File::createTempFile ("korvid-bench");
    const auto files = work.getChildFile ("archives");
    files.createDirectory();
    files.getChildFile ("pluginBundle.zip")
        .replaceWithData (BinaryData::pluginBundle_zip, (size_t) BinaryData::pluginBundle_zipSize);
    files.getChildFile ("device.zip").replaceWithData (BinaryData::device_zip, (size_t) BinaryData::device_zipSize);
    files.getChildFile ("manual.pdf")
        .replaceWithData (BinaryData::userManual_pdf, (size_t) BinaryData::userManual_pdfSize);

    std::vector<unsigned char> buffer (32 << 20);
    std::vector<double> install, durable, raw, bsdtar, bsdtarSync, unzip;
    const auto payload = Payload::embedded();

    // Interleaved, so that a busy moment of the machine hits every contender alike.
    for (int i = 0; i <= runs; ++i)
    {
        const auto target = work.getChildFile ("run");
        const auto a = installOnce (target, payload);
        target.deleteRecursively();
        const auto b = inflateOnce (buffer);
        const auto c = toolOnce ("bsdtar", files, target);
        target.deleteRecursively();
        const auto d = toolOnce ("unzip", files, target);
        target.deleteRecursively();
        const auto e = durableCopyOnce (target, buffer);
        target.deleteRecursively();
        const auto f = toolOnce ("bsdtar+sync", files, target);
        target.deleteRecursively();

        if (a < 0 || b < 0 || c < 0 || d < 0 || e < 0 || f < 0)
        {
            std::fprintf (stderr, "a run failed\n");
            work.deleteRecursively();
            return 1;
        }

        // The first round only warms the caches.
        if (i > 0)
        {
            install.push_back (a);
            raw.push_back (b);
            bsdtar.push_back (c);
            unzip.push_back (d);
            durable.push_back (e);
            bsdtarSync.push_back (f);
        }
    }

    work.deleteRecursively();

    const auto mi = median (install), md = median (durable), mr = median (raw), mb = median (bsdtar),
               ms = median (bsdtarSync), mu = median (unzip);
    std::printf ("median of %d runs (ms)\n", runs);
    std::printf ("  install (preflight, staging, fsync, swap)\n");
    std::printf ("                     %8.1f\n", mi);
    std::printf ("  durable copy       %8.1f   install / durable     = %.2f (goal <= 1.15)\n", md, mi / md);
    std::printf ("  raw zlib inflate   %8.1f   install / raw         = %.2f\n", mr, mi / mr);
    std::printf ("  bsdtar + copy      %8.1f   install / bsdtar      = %.2f\n", mb, mi / mb);
    std::printf ("  bsdtar + copy + sync\n");
    std::printf ("                     %8.1f   install / bsdtar+sync = %.2f\n", ms, mi / ms);
    std::printf ("  unzip + copy       %8.1f   install / unzip       = %.2f\n", mu, mi / mu);

    const auto idle = childPeakKiB ({ "--peak", "idle" });
    const auto peak = childPeakKiB ({ "--peak", "install" });
    const auto kept = childPeakKiB ({ "--peak", "install-keeping-pages" });
    std::printf ("peak resident memory (KiB)\n");
    std::printf ("  idle process       %8ld\n", idle);
    std::printf ("  install            %8ld   + %.2f MiB over idle (target <= 4)\n", peak,
                 (double) (peak - idle) / 1024.0);
    std::printf ("  install, read pages of the image kept\n");
    std::printf ("                     %8ld   + %.2f MiB over idle\n", kept, (double) (kept - idle) / 1024.0);
    return 0;
}
