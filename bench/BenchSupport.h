#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <chrono>
#include <vector>

/** What every benchmark here measures with: a steady clock, medians and the peak resident memory. */
namespace BenchSupport
{
using Clock = std::chrono::steady_clock;

inline double msSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

inline double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

/** Peak resident memory of this process so far, in KiB. */
inline long peakKiB()
{
    const auto status = juce::File ("/proc/self/status").loadFileAsString();
    return status.fromFirstOccurrenceOf ("VmHWM:", false, false).trim().getLargeIntValue();
}

/** Runs this program again with the given arguments and reads the number it prints (a peak in KiB). */
inline long childPeakKiB (const juce::StringArray& arguments, int timeoutMs = 600000)
{
    juce::ChildProcess child;
    juce::StringArray command (juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName());
    command.addArray (arguments);

    if (! child.start (command))
        return -1;

    const auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish (timeoutMs);
    return output.trim().getLargeIntValue();
}
} // namespace BenchSupport
