#pragma once

#include <juce_core/juce_core.h>

/** The kind of a log entry; its marker in the file is "++" for Error and two blanks for the others. */
enum class LogEntryTyp
{
    Error,
    Warning,
    Information
};

/** The data store's append-only record of failures: "korvid.log" in AppPath::logPath. */
class Log final
{
public:
    /** Appends one entry: the message line, then one line per detail. Never throws; a failure loses the entry. */
    static void write (const juce::String& message, const juce::String& context, LogEntryTyp type,
                       juce::StringArray details) noexcept;

    /** Writes "time|version|type|text (context)" and the stream's line ending. */
    static void writeLine (juce::FileOutputStream& out, const juce::String& time, const juce::String& type,
                           const juce::String& context, const juce::String& text);

    /** Forgets the file and the version stamp fixed by the first entry; the next entry fixes them anew. */
    static void reset();

    Log() = delete;
};
