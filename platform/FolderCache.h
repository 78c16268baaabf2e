#pragma once

#include <juce_core/juce_core.h>

/** While one lives, the file calls made on its thread keep, per folder, what only the file system's services can tell
    and what stays the same while one install runs: on Windows the volume a folder lies on (its serial number and
    whether it is read-only), a folder's owner and what this process may do in it, and where the shell's known folders
    are. Windows asks each of these in a request of its own (wine in its server and its mount manager, another process;
    a known folder in several registry reads and writes), which would otherwise be made again for every file and every
    look at the same folder. What stands at a path (whether anything does, a file, a
    folder or a link, its size and times) is always asked afresh, so every check of the disk sees it as it is. POSIX
    gets all of it with one stat and keeps nothing. Scopes may nest; the outermost one's end forgets everything. */
class FolderCache final
{
public:
    FolderCache();
    ~FolderCache();

private:
    bool outermost = false;

    JUCE_DECLARE_NON_COPYABLE (FolderCache)
};
