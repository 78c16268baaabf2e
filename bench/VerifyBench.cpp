// Verifying the installed release (SHA-256 of every file it lists, the bundle searched for extra files) against
// the machine's one-core hashing rate (the platform's SHA-256 over 16 KiB blocks already in memory, as
// `openssl speed -evp sha256` measures it) and against coreutils' sha256sum of the same files, with the files in
// the page cache; and an unchanged install's cost estimate, which is a verify: the receipt already says what must
// stand there.
#include "BenchInstall.h"
#include "install/lifecycle/ReceiptCheck.h"
#include "platform/FileDescriptor.h"
#include "platform/Sha256.h"
#include "platform/Sha256Digest.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
/** Runs sha256sum over files with its output thrown away; its wall time in ms, or -1. */
double timedSha256sum (const juce::StringArray& files)
{
    std::vector<std::string> arguments{ "sha256sum", "--" };

    for (const auto& f : files)
        arguments.push_back (f.toStdString());

    std::vector<char*> argv;

    for (auto& a : arguments)
        argv.push_back (a.data());

    argv.push_back (nullptr);

    // Spawned, not forked: a fork marks every page of this process copy-on-write, and the first write to each
    // afterwards faults (about 15 us a page on this machine), which would weigh on whichever side runs next.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = BenchSupport::Clock::now();
    pid_t pid = -1;
    const auto spawned = ::posix_spawnp (&pid, "sha256sum", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);

    if (spawned != 0)
        return -1.0;

    int status = 0;
    ::waitpid (pid, &status, 0);
    const auto ms = BenchSupport::msSince (start);
    return WIFEXITED (status) && WEXITSTATUS (status) == 0 ? ms : -1.0;
}
/** The platform's SHA-256 over bytes already in memory, 16 KiB at a time, on this thread: ms. */
double timedHashInMemory (const std::vector<unsigned char>& bytes)
{
    constexpr size_t block = 16 * 1024;
    Sha256Digest digest;
    unsigned char out[Sha256Digest::size];
    const auto start = BenchSupport::Clock::now();
    digest.begin();

    for (size_t at = 0; at < bytes.size(); at += block)
        digest.add (bytes.data() + at, std::min (block, bytes.size() - at));

    digest.finish (out);
    return BenchSupport::msSince (start);
}

/** Each file opened, read and hashed with the installer's own reader, one hasher for all as verify has (not
    ReceiptCheck::sha256Of, which makes one per file), nothing else: the floor under a verify that reads through the
    page cache. ms, or -1. */
double timedReadAndHash (const juce::StringArray& files, Sha256& hasher)
{
    const auto start = BenchSupport::Clock::now();

    for (const auto& f : files)
    {
        const auto fd = FileDescriptor::open (juce::File (f), FileDescriptor::readOnly);

        if (fd < 0)
            return -1.0;

        const auto digest = hasher.hash (fd);
        FileDescriptor::close (fd);

        if (digest.empty())
            return -1.0;
    }

    return BenchSupport::msSince (start);
}
} // namespace

int main (int argc, char** argv)
{
    const auto runs = argc > 1 ? juce::jmax (1, std::atoi (argv[1])) : 11;
    const auto root = juce::File::createTempFile ("korvid-verify-bench");
    root.createDirectory();

    if (timedInstall (root, Payload::embedded(), {}) < 0)
        return 1;

    const auto dataRoot = root.getChildFile ("user/Application Support/Tollbergworks/Korvid");
    const auto receipt = Receipt::read (dataRoot);

    if (! receipt)
    {
        std::fprintf (stderr, "no receipt after the install\n");
        return 1;
    }

    juce::StringArray files;
    juce::int64 bytes = 0;

    for (const auto& file : receipt->files)
    {
        files.add (receipt->fileOf (file).getFullPathName());
        bytes += file.size;
    }

    // Both read from the page cache: one untimed round of each first.
    if (! ReceiptCheck::verify (*receipt).isIntact() || timedSha256sum (files) < 0)
    {
        std::fprintf (stderr, "the installed release does not verify, or sha256sum failed\n");
        return 1;
    }

    std::vector<double> verifyMs, sumMs, memoryMs, readAndHashMs;
    Sha256 hasher;
    const std::vector<unsigned char> inMemory ((size_t) bytes, 0x5a);
    timedHashInMemory (inMemory);

    // Interleaved, so that whatever else the machine does weighs on both alike.
    for (int i = 0; i < runs; ++i)
    {
        const auto start = BenchSupport::Clock::now();
        const auto result = ReceiptCheck::verify (*receipt);
        verifyMs.push_back (BenchSupport::msSince (start));

        if (! result.isIntact())
            return 1;

        sumMs.push_back (timedSha256sum (files));
        memoryMs.push_back (timedHashInMemory (inMemory));
        readAndHashMs.push_back (timedReadAndHash (files, hasher));
    }

    const auto verify = BenchSupport::median (verifyMs);
    const auto sum = BenchSupport::median (sumMs);
    const auto memory = BenchSupport::median (memoryMs);
    const auto readAndHash = BenchSupport::median (readAndHashMs);
    std::printf ("files: %d, %.1f MiB; median of %d runs, page cache warm\n", files.size(),
                 (double) bytes / (1024.0 * 1024.0), runs);
    std::printf ("verify (in process)         %8.2f ms  %7.0f MiB/s\n", verify,
                 (double) bytes / (1024.0 * 1024.0) / (verify / 1000.0));
    std::printf ("one core, in memory         %8.2f ms  %7.0f MiB/s\n", memory,
                 (double) bytes / (1024.0 * 1024.0) / (memory / 1000.0));
    std::printf ("open, read, hash; no more   %8.2f ms  %7.0f MiB/s\n", readAndHash,
                 (double) bytes / (1024.0 * 1024.0) / (readAndHash / 1000.0));
    std::printf ("sha256sum (process)         %8.2f ms  %7.0f MiB/s\n", sum,
                 (double) bytes / (1024.0 * 1024.0) / (sum / 1000.0));
    std::printf ("ratio verify / one core     %8.2f  (goal <= 1.25)\n", verify / memory);
    std::printf ("ratio open-read-hash / one core %4.2f  (what reading through the page cache costs here)\n",
                 readAndHash / memory);
    std::printf ("ratio verify / sha256sum    %8.2f\n", verify / sum);
    std::printf ("unchanged install, estimated as one verify: %.2f ms\n", verify);

    root.deleteRecursively();
    return verify / memory <= 1.25 ? 0 : 2;
}
