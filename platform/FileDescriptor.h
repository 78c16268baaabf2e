#pragma once

#include "platform/FileInfo.h"

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

/** Open files and folders by descriptor, so that a name is looked up once and what was opened is what is worked
    on. Every call fails as the system call does: -1 or false, with errno set. Descriptors are never inherited
    by a child process. */
class FileDescriptor final
{
public:
    /** How to open: or-ed together; read-only when neither writeOnly is given. */
    enum Flags : int
    {
        readOnly = 0,
        writeOnly = 1 << 0,
        create = 1 << 1,
        exclusive = 1 << 2,
        truncate = 1 << 3,
        append = 1 << 4,
        /** Fails unless a folder stands at the name. */
        folderOnly = 1 << 5,
        /** Fails on a symbolic link at the name itself (ELOOP, or ENOTDIR with folderOnly). */
        noFollow = 1 << 6,
        /** Never waits for a pipe or a device in a file's place. */
        nonBlocking = 1 << 7,
        /** A terminal opened never becomes the process's controlling one. */
        noTerminal = 1 << 8,
        /** Opened only to flush it (a folder too): on Windows for writing where the user may write there, which
            flushing needs, so that flush() need not open it a second time (not with noFollow). */
        toFlush = 1 << 9
    };

    /** Stands for the current folder where a folder descriptor is asked for: a path is then taken as it is. */
    static const int currentFolder;

    static int open (const juce::File& path, int flags, int mode = 0);
    /** Opens name relative to the open folder (or a full path with currentFolder). */
    static int openAt (int folder, const char* name, int flags, int mode = 0);
    static int duplicate (int fd);
    static int close (int fd);

    static juce::int64 read (int fd, void* buffer, size_t count);
    static juce::int64 write (int fd, const void* bytes, size_t count);

    /** Flushes a file's bytes, or a folder's entries, to the disk itself, not only to the drive's cache where
        the system can tell them apart. */
    static bool flush (int fd);

    /** Starts writing what was written to fd so far to the disk, without waiting for it, where the system can
        (Linux): a flush() that follows then waits only for what is still on its way. Does nothing elsewhere. */
    static void startFlush (int fd);

    /** Tells the system that fd is read once, front to back, so that it reads ahead further. */
    static void willReadOnce (int fd);

    static bool infoOf (int fd, FileInfo& info);
    /** The size of the open file alone: on Windows without the owner and volume that infoOf() also asks for. */
    static bool sizeOf (int fd, juce::int64& size);
    /** What stands at name in the open folder; a link there is described, never followed. */
    static bool infoAt (int folder, const char* name, FileInfo& info);

    static bool setMode (int fd, int mode);
    /** Sets the access and modification times; false when they cannot be set. */
    static bool setModified (int fd, juce::Time time);

    static bool makeFolderAt (int folder, const char* name, int mode);

    /** The names in the open folder, without "." and ".."; fd stays open and its own. */
    static bool listFolder (int fd, std::vector<std::string>& names);

    FileDescriptor() = delete;
};
