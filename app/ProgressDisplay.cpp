/*
 * Runs an install straight through when stderr is not a terminal. Otherwise the install runs in
 * the background while this thread polls its stage and byte counts every 100 ms and rewrites a
 * single status line.
 */
#include "app/ProgressDisplay.h"

#include "platform/Process.h"

#include <atomic>
#include <chrono>
#include <thread>

InstallJob::Result ProgressDisplay::run (const InstallRequest& request, std::ostream& err)
{
    InstallJob run;

    if (! Process::errorGoesToTerminal())
        return run.run (request);

    std::atomic<bool> over{ false };
    run.start (request, [&over] { over = true; });

    while (! over)
    {
        // The total > 0 test keeps the percentage from dividing by zero; e.g. 30 of 120 bytes
        // written shows 25 %.
        if (run.getStage() == InstallJob::Stage::database)
            err << "\r\033[KBacking up the product database..." << std::flush;
        else if (const auto total = run.getBytesTotal(); total > 0)
            err << "\r\033[KInstalling: " << (run.getBytesWritten() * 100 / total) << " %" << std::flush;

        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }

    err << "\r\033[K" << std::flush;
    return run.finish();
}
