#include "platform/FileDescriptor.h"
#include "platform/FileLock.h"
#include "platform/windows/Win32.h"

#include <cerrno>
#include <cstdlib>
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <shellapi.h>

namespace
{
/** This program started again as a second process that takes a folder's lock (tests/platform/windows): with "try" it
    exits 0 when it got the lock and 1 when another holds it; with "hold" it takes the lock as soon as it is free and keeps it until it is ended. */
int lockHelper (const juce::String& how, const juce::File& folder)
{
    const auto fd = FileDescriptor::open (folder, FileDescriptor::folderOnly);

    if (fd < 0)
        return 3;

    // A holder waits its turn (the test looks at the lock meanwhile); a try is one try.
    for (int attempt = 0; ! FileLock::tryExclusive (fd); ++attempt)
    {
        if (errno != EWOULDBLOCK)
            return 2;

        if (how != "hold" || attempt == 1000)
            return 1;

        ::Sleep (10);
    }

    if (how == "hold")
        ::Sleep (INFINITE);

    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // Arguments as UTF-16: the ANSI code page cannot hold every folder's name.
    int count = 0;
    auto** arguments = ::CommandLineToArgvW (::GetCommandLineW(), &count);

    if (count == 4 && juce::String (arguments[1]) == "--lock-helper")
        return lockHelper (juce::String (arguments[2]), juce::File (juce::String (arguments[3])));

    ::LocalFree (arguments);

    // Tests never touch the machine's shared folders: the folder locks' files go to a temporary ProgramData, which
    // the helper processes inherit. The rest lives in temporary folders, and under wine the whole prefix and HOME are
    // temporary.
    auto shared = juce::File::createTempFile ("korvid-test-programdata");
    shared.createDirectory();
    ::_wputenv_s (L"ProgramData", shared.getFullPathName().toWideCharPointer());

    ::testing::InitGoogleTest (&argc, argv);
    const auto result = RUN_ALL_TESTS();
    shared.deleteRecursively();
    return result;
}
