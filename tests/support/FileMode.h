#pragma once

#include <juce_core/juce_core.h>

#include <sys/stat.h>

/** The permission bits of what stands at file (not followed through a link), or -1 when nothing does. */
inline int fileModeOf (const juce::File& file)
{
    struct stat info
    {
    };

    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 07777) : -1;
}
