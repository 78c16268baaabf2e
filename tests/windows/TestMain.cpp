#include "WinePrefixOnly.h"
#include "platform/FileDescriptor.h"
#include "platform/FileLock.h"
#include "platform/StopSignal.h"
#include "platform/windows/Win32.h"

#include <cerrno>
#include <cstdlib>
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <shellapi.h>

namespace
{
/** This program started again as a second process that takes a folder's lock (FileLockAcrossProcessesTest.cpp): with "try" it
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

/** This program started again, with a console of its own, to be sent a console event (StopSignalTest.cpp). Exit
    codes: 10 + StopSignal::received() once an event was noted or 10 s passed; 3 when the
    event could not be sent; 50 when the event, sent outside a Scope, did not end the process within 10 s. */
int stopHelper (const juce::String& how)
{
    const auto event = how == "break" ? CTRL_BREAK_EVENT : CTRL_C_EVENT;
    const auto waitForNote = [&]
    {
        if (! ::GenerateConsoleCtrlEvent (event, 0))
            return 3;

        for (int waited = 0; StopSignal::received() == 0 && waited < 10000; waited += 10)
            ::Sleep (10);

        return 10 + StopSignal::received();
    };

    if (how == "outside")
    {
        {
            const StopSignal::Scope ended;
        }

        if (! ::GenerateConsoleCtrlEvent (event, 0))
            return 3;

        ::Sleep (10000);
        return 50;
    }

    const StopSignal::Scope outer;

    if (how == "nested")
    {
        const StopSignal::Scope inner;
    }

    return waitForNote();
}
} // namespace

int main (int argc, char** argv)
{
    // Arguments as UTF-16: the ANSI code page cannot hold every folder's name.
    int count = 0;
    auto** arguments = ::CommandLineToArgvW (::GetCommandLineW(), &count);

    if (count == 4 && juce::String (arguments[1]) == "--lock-helper")
        return lockHelper (juce::String (arguments[2]), juce::File (juce::String (arguments[3])));

    if (count == 3 && juce::String (arguments[1]) == "--stop-helper")
        return stopHelper (juce::String (arguments[2]));

    ::LocalFree (arguments);

    // The engine takes the profile, the application-data roots, ProgramData (the folder locks' files) and the shared
    // plug-in folder from the shell: under wine those of the run's own prefix. Each test works in temporary folders
    // of its own below them.
    if (! WinePrefixOnly::allowed())
        return 2;

    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
