#include "data/Log.h"

#include "core/AppPath.h"
#include "core/AppVar.h"
#include "core/AppVersion.h"

#include <mutex>

namespace
{
// The file and the version stamp are fixed once per process, by whichever thread writes first.
struct LogState
{
    std::mutex mutex;
    juce::File file;
    bool hasFile = false;
    juce::String stamp;
    bool hasStamp = false;
};

LogState& logState()
{
    static LogState state;
    return state;
}

juce::String makeVersionStamp()
{
    const auto tokens = AppVersion::getArray();
    const auto build = tokens.size() > 3 ? tokens[3] : AppVar::buildNo;
    return tokens[0] + "." + tokens[1] + "." + build.paddedLeft ('0', 4);
}

juce::String versionStamp()
{
    auto& state = logState();
    const std::lock_guard<std::mutex> guard (state.mutex);

    if (! state.hasStamp)
    {
        state.stamp = makeVersionStamp();
        state.hasStamp = true;
    }

    return state.stamp;
}

juce::File logFile()
{
    auto& state = logState();
    const std::lock_guard<std::mutex> guard (state.mutex);

    if (! state.hasFile)
    {
        // With the folder still unset, the child would land in the file system's root.
        if (AppPath::logPath.getFullPathName().isEmpty())
            return {};

        state.file = AppPath::logPath.getChildFile ("korvid.log");
        state.hasFile = true;
    }

    return state.file;
}
} // namespace

void Log::write (const juce::String& message, const juce::String& context, LogEntryTyp type,
                 juce::StringArray details) noexcept
{
    try
    {
        const auto file = logFile();

        if (file == juce::File())
            return;

        const auto time = juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H:%M:%S");
        const juce::String marker (type == LogEntryTyp::Error ? "++" : "  ");

        juce::FileOutputStream out (file, 256);

        if (! out.openedOk())
            return;

        out.setNewLineString ("\r\n");
        writeLine (out, time, marker, context, message);

        for (const auto& detail : details)
            writeLine (out, time, marker, context, detail);

        out.flush();
    }
    catch (...)
    {
        // Logging must never become the caller's failure.
    }
}

void Log::writeLine (juce::FileOutputStream& out, const juce::String& time, const juce::String& type,
                     const juce::String& context, const juce::String& text)
{
    static const juce::String separator ("|");

    out.writeText (time + separator + versionStamp() + separator + type + separator + text + " (" + context + ")"
                       + out.getNewLineString(),
                   false, false, nullptr);
}

void Log::reset()
{
    auto& state = logState();
    const std::lock_guard<std::mutex> guard (state.mutex);
    state.file = juce::File();
    state.hasFile = false;
    state.stamp = {};
    state.hasStamp = false;
}
