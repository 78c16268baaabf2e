#pragma once

#include "platform/FileInfo.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <vector>

/** Names in the file system: looking at them without following links, renaming without replacing and swapping,
    and asking what the process may do there. Every call fails as the system call does: false with errno set. */
class FileSystem final
{
public:
    /** Whether files carry Unix modes (the permission bits of FileInfo::mode) that an install sets and verify
        compares. Not on Windows, where a file is its size and its bytes. */
    static const bool filesHaveModes;

    /** What stands at path; a link there is described, never followed. */
    static bool lookAt (const juce::File& path, FileInfo& info);
    /** What path leads to, through any link. */
    static bool lookThrough (const juce::File& path, FileInfo& info);

    /** The text of the link at path. */
    static std::optional<std::string> readLink (const juce::File& path);

    /** The names in the folder at path, without "." and "..". */
    static bool listFolder (const juce::File& path, std::vector<std::string>& names);

    /** Moves from to its new name, replacing what stands there (a file, or an empty folder for a folder), on Windows
        also when that is read-only. */
    static bool rename (const juce::File& from, const juce::File& to);

    /** Moves from to a name that must still be free: an item there is never replaced. Fails with EINVAL, ENOSYS
        or ENOTSUP where the file system cannot do that in one step. */
    static bool renameNoReplace (const juce::File& from, const juce::File& to);

    /** Trades the names of two existing items in one step; fails with EINVAL where the file system cannot. */
    static bool swap (const juce::File& a, const juce::File& b);

    /** A second name for an existing file; fails with EEXIST when to is taken. */
    static bool link (const juce::File& existing, const juce::File& to);

    /** Removes the name of a file or a link (never a folder). On Windows a read-only attribute does not stop it. */
    static bool remove (const juce::File& path);

    /** Removes what stands at path, a folder with everything in it; a link is removed, never followed. On Windows
        read-only attributes do not stop it. True when nothing stands at path afterwards. */
    static bool removeTree (const juce::File& path);

    static bool makeFolder (const juce::File& path, int mode);
    static bool setMode (const juce::File& path, int mode);

    /** What to ask of a name with mayAccess. */
    enum Access : int
    {
        write = 1 << 0,
        search = 1 << 1
    };

    /** Whether the process may access path so with the identity it acts as now (not the one it started with). A
        read-only file system refuses writing to root too. */
    static bool mayAccess (const juce::File& path, int access);

    /** path with every link resolved, when it exists. */
    static std::optional<std::string> realPath (const juce::File& path);

    /** Whether a folder's path, as the user gave it, is one the platform's own file calls take as named. Fails,
        saying why, for names the system would refuse or quietly change (on Windows: a part that ends in a dot or
        a space, a reserved device name such as CON or COM1, a drive-relative path such as C:name, a ':' in a
        name); every name is usable on POSIX systems. */
    static juce::Result checkUsableName (const juce::String& path);

    /** Room on the file system that holds a path. */
    struct Space
    {
        juce::uint64 device = 0;
        juce::int64 blockSize = 0;
        juce::int64 available = 0;
    };

    /** The room on path's file system left to an ordinary user. */
    static bool spaceAt (const juce::File& path, Space& space);

    /** Translates the system's description of a file; for the other platform classes. */
    static FileInfo infoFrom (const void* systemInfo);

    FileSystem() = delete;
};
