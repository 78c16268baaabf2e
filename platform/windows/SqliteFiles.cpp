#include "platform/SqliteFiles.h"

#include "platform/ErrorText.h"
#include "platform/windows/SystemError.h"

void SqliteFiles::refuseSpecialFiles()
{
    // No pipe or device can stand at a name in a Windows folder; SQLite's Windows layer opens only files.
}

juce::String SqliteFiles::uriPathOf (const juce::String& path)
{
    // file:/C:/folder/name: a URI's separator is "/", and its path starts at a root.
    return "/" + path.replaceCharacter ('\\', '/');
}

juce::String SqliteFiles::systemErrorText (int systemError)
{
    // SQLite's Windows layer keeps GetLastError()'s code, which says, for one, that another program holds the file
    // without sharing it.
    return systemError != 0 ? ErrorText::of (SystemError::toErrno ((unsigned long) systemError)) : juce::String();
}
