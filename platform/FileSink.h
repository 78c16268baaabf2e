#pragma once

#include <juce_core/juce_core.h>

/** A new file written with every write checked: a short or failed write, a wrong final size or a
    failed close is reported, never taken for success. */
class FileSink final
{
public:
    /** shownPath names the file in messages (where it will finally live). */
    explicit FileSink (const juce::String& shownPath);

    /** Closes the file if finish() was not reached; the caller removes what was written. */
    ~FileSink();

    /** Creates the file name inside the open folder folderFd. An existing file of that name is truncated; a
        symbolic link there is refused, not followed. The file gets exactly mode, whatever the process's umask. */
    juce::Result create (int folderFd, const char* name, int mode);

    /** Creates the file at path, as create() above does. */
    juce::Result create (const juce::File& path, int mode);

    juce::Result write (const void* bytes, size_t count);

    /** Checks the written size, applies the modification time when it is set, flushes the file to the
        disk (unless told not to) and closes. */
    juce::Result finish (juce::int64 expectedSize, juce::Time modified = {}, bool flush = true);

    /** Replaces file as a whole with bytes: written beside it under a hidden name of this process, then renamed
        over it, so a reader sees the old file or the whole new one. durable flushes the bytes before the rename
        and the folder after it; without flushFolder the folder is left for the caller to flush (together with
        others of its changes) before anything relies on the new file. A link at the file's name is replaced,
        never followed. The hidden name is scratch when given (a link there is refused), else "." + the file's
        name + "-" + the pid; it goes when the replace fails. The new file is exactly 0644. */
    static juce::Result replace (const juce::File& file, const std::string& bytes, bool durable = true,
                                 const juce::File& scratch = {}, bool flushFolder = true);

    /** replace() in two steps, for a caller that writes the bytes ahead of the moment the file must change: the
        default scratch copy replace() uses for file; the bytes written there (flushed when durable); the scratch
        copy renamed over file (and the folder flushed when told). Each removes the scratch copy when it fails. */
    static juce::File scratchFor (const juce::File& file);
    static juce::Result writeAside (const juce::File& file, const juce::File& scratch, const std::string& bytes,
                                    bool durable = true);
    static juce::Result putInPlace (const juce::File& scratch, const juce::File& file, bool flushFolder = true);

    /** Removes the scratch copies that replace() calls for file left when their process was killed: only plain
        files of exactly that shape, owned by this user, of a process that is gone. */
    static void removeLeftovers (const juce::File& file);

    /** Reads the closed file back and compares it with expected. */
    juce::Result compareWith (int folderFd, const char* name, const void* expected, size_t count) const;
    juce::Result compareWith (const juce::File& path, const void* expected, size_t count) const;

private:
    juce::Result failure (const juce::String& what, int error) const;

    juce::String shownPath;
    int fd = -1;
    /** Bytes written since the disk was last asked to start on them. */
    size_t unsent = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileSink)
};
