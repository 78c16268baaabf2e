#include "data/Log.h"

#include "core/AppPath.h"
#include "core/AppVar.h"
#include "core/AppVersion.h"
#include "platform/FileDescriptor.h"
#include "platform/FileSystem.h"

#include <cerrno>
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
    // Before the product's own release is known (a recovery at start-up, the command line), the line is the
    // installer's.
    if (AppVar::version.isEmpty())
        return AppVar::installerVersion;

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

/** Closes a descriptor when it goes. */
struct ScopedFd
{
    explicit ScopedFd (int d) noexcept
        : fd (d)
    {
    }

    ~ScopedFd()
    {
        if (fd >= 0)
            FileDescriptor::close (fd);
    }

    ScopedFd (const ScopedFd&) = delete;
    ScopedFd& operator= (const ScopedFd&) = delete;

    const int fd;
};

/** Opens the log for appending, or gives -1. Neither the folder nor the file is reached through a link: the home
    that holds them may belong to someone with fewer rights than this process, who could point them anywhere. A
    file with a second name is refused as well, since that name may lie outside the home. */
int openForAppending (const juce::File& file)
{
    const auto folder = file.getParentDirectory();
    const ScopedFd parent (FileDescriptor::open (folder.getParentDirectory(), FileDescriptor::folderOnly));

    if (parent.fd < 0)
        return -1;

    // Kept in a variable: the text of a temporary would be gone by the time the name is used.
    const auto folderName = folder.getFileName();
    const auto* name = folderName.toRawUTF8();

    // A recovery at start-up may come before anything else made the data store's folders; its line still counts.
    if (FileDescriptor::makeFolderAt (parent.fd, name, 0755))
        FileDescriptor::flush (parent.fd);

    const ScopedFd logFolder (
        FileDescriptor::openAt (parent.fd, name, FileDescriptor::folderOnly | FileDescriptor::noFollow));

    if (logFolder.fd < 0)
        return -1;

    // Non-blocking, so that a pipe in the file's place cannot hold the installer up; it is refused below.
    const auto fd = FileDescriptor::openAt (logFolder.fd, file.getFileName().toRawUTF8(),
                                            FileDescriptor::writeOnly | FileDescriptor::append | FileDescriptor::create
                                                | FileDescriptor::noFollow | FileDescriptor::noTerminal
                                                | FileDescriptor::nonBlocking,
                                            0644);

    if (fd < 0)
        return -1;

    FileInfo info;

    if (! FileDescriptor::infoOf (fd, info) || ! info.isFile() || info.links != 1)
    {
        FileDescriptor::close (fd);
        return -1;
    }

    return fd;
}

bool writeAll (int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto written = FileDescriptor::write (fd, data, size);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
            return false;

        data += written;
        size -= (size_t) written;
    }

    return true;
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

        // The whole entry in one write: entries of several processes do not interleave line by line.
        auto entry = formatLine (time, marker, context, message);

        for (const auto& detail : details)
            entry += formatLine (time, marker, context, detail);

        const auto size = entry.getNumBytesAsUTF8();
        int fd = openForAppending (file);

        // A step that fails at every run would grow the log without end: past its bound the file becomes the one
        // older generation (korvid.log.1, replaced), and a new one begins. Only the name this process opened is
        // renamed; another process may have turned the files over a moment ago.
        if (FileInfo info; fd >= 0 && FileDescriptor::infoOf (fd, info) && info.size + (juce::int64) size > maxFileSize)
        {
            // Closed first: Windows renames no file that is open without sharing its deletion.
            FileDescriptor::close (fd);

            if (FileInfo named;
                FileSystem::lookAt (file, named) && named.inode == info.inode && named.device == info.device)
                FileSystem::rename (file, file.getSiblingFile (file.getFileName() + ".1"));

            fd = openForAppending (file);
        }

        const ScopedFd out (fd);

        if (out.fd >= 0)
            writeAll (out.fd, entry.toRawUTF8(), size);
    }
    catch (...)
    {
        // Logging must never become the caller's failure.
    }
}

juce::String Log::formatLine (const juce::String& time, const juce::String& type, const juce::String& context,
                              const juce::String& text)
{
    static const juce::String separator ("|");

    return time + separator + versionStamp() + separator + type + separator + escape (text) + " (" + escape (context)
           + ")\r\n";
}

juce::String Log::escape (const juce::String& text)
{
    juce::String escaped;
    escaped.preallocateBytes (text.getNumBytesAsUTF8());

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        switch (c)
        {
            case '\\':
                escaped << "\\\\";
                break;
            case '\n':
                escaped << "\\n";
                break;
            case '\r':
                escaped << "\\r";
                break;
            case '\t':
                escaped << "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7f)
                    escaped << "\\x" << juce::String::toHexString ((int) c).paddedLeft ('0', 2);
                // C1 controls (NEL among them) and the Unicode line and paragraph separators end a line for
                // some readers.
                else if ((c >= 0x80 && c < 0xa0) || c == 0x2028 || c == 0x2029)
                    escaped << "\\u" << juce::String::toHexString ((int) c).paddedLeft ('0', 4);
                else
                    escaped << juce::String::charToString (c);
        }
    }

    return escaped;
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
