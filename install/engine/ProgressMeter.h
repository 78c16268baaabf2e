#pragma once

#include "install/engine/InstallProgress.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <thread>

/** Counts the bytes an installation writes and passes the count on. The last byte is held back
    until the installation as a whole has succeeded, so that a report of everything written means
    installed, never merely staged. */
class ProgressMeter final
{
public:
    /** callback may be empty; it is called on the thread that makes the meter (the installing thread), never on
        another. */
    ProgressMeter (InstallProgress callback, uint64_t total);

    /** Counts bytes that were written, on any thread, and on the installing thread reports the new count. Fails once
        a stop was asked for (see StopSignal): the staging it measures is where an installation can still stop without
        changing anything. */
    juce::Result add (uint64_t bytes);

    /** Reports the count so far, bytes that other threads wrote included; only on the installing thread. */
    void reportSoFar();

    /** Reports that everything was written and put in place. */
    void complete();

    uint64_t getTotal() const noexcept { return total; }

private:
    void report (uint64_t count) const;

    InstallProgress callback;
    uint64_t total;
    std::atomic<uint64_t> written{ 0 };
    std::thread::id installing = std::this_thread::get_id();
};
