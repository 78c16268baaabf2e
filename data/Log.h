#pragma once

#include <juce_core/juce_core.h>

/** The kind of a log entry; its marker in the file is "++" for Error and two blanks for the others. */
enum class LogEntryTyp
{
    Error,
    Warning,
    Information
};

/** The data store's append-only record of failures: "korvid.log" in AppPath::logPath. The installer may run with
    more rights than the owner of that folder, so the file is reached without following a link, and each line's
    fields are escaped so that no text can start a line of its own.
*/
class Log final
{
public:
    /** Appends one entry: the message line, then one line per detail. Never throws; a failure loses the entry,
        and so does a link or anything but a plain file at the log's place or at its folder's. A missing log
        folder is made inside the data root. */
    static void write (const juce::String& message, const juce::String& context, LogEntryTyp type,
                       juce::StringArray details) noexcept;

    /** "time|version|type|text (context)" and CR LF, the context and the text escaped. The version is the
        product's ("1.3.0007"), or the installer's own while the product's is not known. */
    static juce::String formatLine (const juce::String& time, const juce::String& type, const juce::String& context,
                                    const juce::String& text);

    /** The text on one line: a backslash becomes "\\", a line feed, carriage return and tab "\n", "\r" and
        "\t", any other control character (and a line or paragraph separator) "\x1b" or "\u2028"; everything
        else, non-ASCII letters included, stays as it is. */
    static juce::String escape (const juce::String& text);

    /** Past this size the file becomes the one older generation, korvid.log.1 (the one before it goes), so that the
        two stay within 1 MiB together. */
    static constexpr juce::int64 maxFileSize = 512 * 1024;

    /** Forgets the file and the version stamp fixed by the first entry; the next entry fixes them anew. */
    static void reset();

    Log() = delete;
};
