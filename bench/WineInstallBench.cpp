// The Windows build's install benchmark, run under wine (bench/wine-install.sh): installing the embedded payload
// into empty folders against a durable copy of the same bytes in the same layout, written with the same Windows
// calls (CreateFileW, WriteFile, FlushFileBuffers, CreateDirectoryW), side by side. Under wine those calls become
// Linux's, so the ratio is the installer's own overhead over them, not a figure for NTFS.
//
// Usage: korvid_wine_install_bench [runs] [install | copy]
// (with install or copy, only that one runs: for counting its system calls with strace, or its requests to wine's
// server with WINEDEBUG=+server, in which each run stands between the requests for the events named
// korvid-bench-begin and korvid-bench-end)
#include "BenchInstall.h"
#include "BenchSupport.h"
#include "DurableCopy.h"
#include "platform/windows/Win32.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
/** One request to wine's server that its trace shows by name; the event need not exist. */
void mark (const wchar_t* name)
{
    if (const auto event = ::OpenEventW (SYNCHRONIZE, FALSE, name))
        ::CloseHandle (event);
}
} // namespace

int main (int argc, char** argv)
{
    using namespace BenchSupport;

    const auto runs = argc > 1 ? std::max (1, std::atoi (argv[1])) : 11;
    const juce::String only (argc > 2 ? argv[2] : "");
    const auto installs = only != "copy", copies = only != "install";
    const auto work = juce::File::createTempFile ("korvid-bench");
    const auto payload = Payload::embedded();
    std::vector<unsigned char> buffer (32 << 20);
    std::vector<double> install, durable;

    // Interleaved, so that a busy moment of the machine hits both alike.
    for (int i = 0; i <= runs; ++i)
    {
        const auto target = work.getChildFile ("run");

        // What the window does with every progress report: two relaxed stores.
        std::atomic<uint64_t> written{ 0 }, total{ 0 };
        const auto counting = only.isNotEmpty();

        if (counting && installs)
            mark (L"korvid-bench-begin");

        const auto a = ! installs ? 0.0
                                  : timedInstall (target, payload,
                                                  [&] (uint64_t w, uint64_t t)
                                                  {
                                                      total.store (t, std::memory_order_relaxed);
                                                      written.store (w, std::memory_order_relaxed);
                                                  });

        if (counting && installs)
            mark (L"korvid-bench-end");

        target.deleteRecursively();
        // The kept uninstaller lies outside target, in the prefix's own profile: gone too, so that every install,
        // like every copy, writes into empty folders.
        AppPath::getKeptUninstaller (InstallScope::currentUser).getParentDirectory().deleteRecursively();

        if (counting && copies)
            mark (L"korvid-bench-begin");

        const auto b = ! copies ? 0.0 : durableCopyOnce (target, buffer);

        if (counting && copies)
            mark (L"korvid-bench-end");

        target.deleteRecursively();

        if (a < 0 || b < 0)
        {
            std::fprintf (stderr, "a run failed (install %.1f, durable copy %.1f)\n", a, b);
            work.deleteRecursively();
            return 1;
        }

        // The first round only warms the caches.
        if (i > 0)
        {
            install.push_back (a);
            durable.push_back (b);
        }
    }

    work.deleteRecursively();

    const auto mi = median (install), md = median (durable);
    const auto [fastest, slowest] = std::minmax_element (install.begin(), install.end());
    const auto [fastestCopy, slowestCopy] = std::minmax_element (durable.begin(), durable.end());
    std::printf ("median of %d runs (ms), fastest to slowest in brackets\n", runs);
    std::printf ("  install (preflight, staging, flush, swap)  %8.1f  [%.1f .. %.1f]\n", mi, *fastest, *slowest);
    std::printf ("  durable copy (same calls, same layout)     %8.1f  [%.1f .. %.1f]\n", md, *fastestCopy,
                 *slowestCopy);

    if (installs && copies)
        std::printf ("  install / durable copy = %.2f (goal <= 1.30)\n", mi / md);

    return 0;
}
