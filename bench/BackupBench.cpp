// Backing up a 64 MiB product database through the installer's online backup, against cp of the same
// file (and cp followed by an fsync of the copy, since the backup is made durable), in one run.
//
// Usage: korvid_backup_bench [runs] [folder]   (folder: where the database and the copies go; default /tmp)
#include "core/AppPath.h"
#include "data/DatabaseKorvid.h"
#include "data/DbCommand.h"

#include "BenchSupport.h"
#include <juce_core/juce_core.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
using namespace BenchSupport;

// Returns the wall time of a shell command in ms, including the time to start the shell. A
// non-zero exit status is printed but still timed.
double shell (const juce::String& command)
{
    const auto start = Clock::now();

    if (std::system (command.toRawUTF8()) != 0)
        std::fprintf (stderr, "failed: %s\n", command.toRawUTF8());

    return msSince (start);
}

// Single quotes keep a path that contains spaces as one shell word.
juce::String quoted (const juce::File& file) { return "'" + file.getFullPathName() + "'"; }
} // namespace

int main (int argc, char** argv)
{
    // Defaults to 7 runs. A count of 0, a negative count, or text that atoi reads as 0 all become
    // 1.
    const int runs = juce::jmax (1, argc > 1 ? std::atoi (argv[1]) : 7);
    const juce::File base (argc > 2 ? juce::String (argv[2]) : juce::String ("/tmp"));
    // A fresh folder below base keeps this run apart from earlier ones' files; it is deleted
    // recursively at the end.
    const auto root = base.getNonexistentChildFile ("korvid-backup-bench", "", false);

    root.createDirectory();
    // The AppPath paths read below, the database and the log, data and backup folders, follow this
    // call and so lie inside root.
    AppPath::set (root, "korvid.db");

    for (const auto* folder : { &AppPath::logPath, &AppPath::dataPath, &AppPath::backupPath })
        folder->createDirectory();

    const auto database = AppPath::dbPath;
    {
        // This object lives only within the block, so it is gone before the first copy is made.
        DatabaseKorvid db (database.getFullPathName());
        db.initialize();
        // A single recursive statement fills the table with generated rows of random hex text,
        // with no loop in C++.
        DbCommand fill ("with recursive n(i) as (select 1 union all select i + 1 from n where i < 110000) "
                        "insert into MidiTargetParameters select i % 97, i, hex (randomblob (250)), 1 from n;",
                        db);

        if (! fill.success)
        {
            std::fprintf (stderr, "cannot fill the database: %s\n", fill.message.toRawUTF8());
            return 1;
        }
    }

    const auto copy = root.getChildFile ("copy.db");
    std::printf ("database: %.1f MiB, %d runs, in %s\n", (double) database.getSize() / 1048576.0, runs,
                 root.getFullPathName().toRawUTF8());

    std::vector<double> cp, cpSync, backup, check;

    for (int run = 0; run < runs; ++run)
    {
        // Deleting the copy before each cp makes every cp write a new file instead of overwriting
        // one.
        copy.deleteFile();
        cp.push_back (shell ("cp " + quoted (database) + " " + quoted (copy)));
        copy.deleteFile();
        cpSync.push_back (shell ("cp " + quoted (database) + " " + quoted (copy) + " && sync " + quoted (copy)));

        {
            const auto start = Clock::now();
            // A new database object is made on each run, so the backup time includes opening the
            // database.
            DatabaseKorvid db (database.getFullPathName());

            if (! db.createBackup())
                std::fprintf (stderr, "the backup failed\n");

            backup.push_back (msSince (start));
        }

        {
            // The integrity check is timed on its own so the last row can show how much of
            // createBackup it accounts for.
            const auto start = Clock::now();
            DatabaseKorvid db (database.getFullPathName());
            db.checkIntegrity();
            check.push_back (msSince (start));
        }
    }

    // median sorts a copy of its argument, so the vectors stay in run order for min_element.
    const auto cpMedian = median (cp);
    std::printf ("%-44s %9s %9s\n", "", "median", "best");
    std::printf ("%-44s %9.1f %9.1f ms\n", "cp", cpMedian, *std::min_element (cp.begin(), cp.end()));
    std::printf ("%-44s %9.1f %9.1f ms\n", "cp + sync of the copy", median (cpSync),
                 *std::min_element (cpSync.begin(), cpSync.end()));
    std::printf ("%-44s %9.1f %9.1f ms\n", "createBackup (check, copy, fsync, rename)", median (backup),
                 *std::min_element (backup.begin(), backup.end()));
    std::printf ("%-44s %9.1f %9.1f ms\n", "  of which the integrity check", median (check),
                 *std::min_element (check.begin(), check.end()));
    // Gives ratios against cp; e.g. a 300 ms backup, a 100 ms check and a 50 ms cp print 6.00,
    // then 4.00.
    std::printf ("createBackup / cp: %.2f; without the integrity check: %.2f; createBackup / (cp + sync): %.2f\n",
                 median (backup) / cpMedian, (median (backup) - median (check)) / cpMedian,
                 median (backup) / median (cpSync));

    root.deleteRecursively();
    return 0;
}
