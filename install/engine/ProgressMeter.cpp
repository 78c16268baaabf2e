/*
 * Adds written bytes to an atomic count from any thread, but forwards the count to the callback
 * only on the thread that built the meter. The forwarded count stays below the total until
 * complete() reports it, and add turns a received stop signal into a failure.
 */
#include "install/engine/ProgressMeter.h"

#include "platform/StopSignal.h"

#include <algorithm>
#include <utility>

ProgressMeter::ProgressMeter (InstallProgress cb, uint64_t t)
    : callback (std::move (cb))
    , total (t)
{
    report (0);
}

juce::Result ProgressMeter::add (uint64_t bytes)
{
    written += bytes;
    reportSoFar();

    if (const auto signal = StopSignal::received(); signal != 0)
        return juce::Result::fail ("stopped by " + StopSignal::nameOf (signal));

    return juce::Result::ok();
}

// The cap is total - 1, so with a total of 500 and 500 bytes written this reports 499. A total of
// 0 reports 0 rather than wrapping below zero.
void ProgressMeter::reportSoFar()
{
    // The listener hears the installing thread alone, as it always did.
    if (std::this_thread::get_id() == installing)
        report (std::min (written.load(), total > 0 ? total - 1 : 0));
}

void ProgressMeter::complete() { report (total); }

void ProgressMeter::report (uint64_t count) const
{
    if (callback)
        callback (count, total);
}
