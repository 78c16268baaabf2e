/*
 * Gives a GUI-subsystem program the console of the process that started it. The constructor
 * attaches to the parent's console only if stdout or stderr leads nowhere. It then reopens just
 * those streams on CONOUT$ and switches the console to UTF-8 output. The destructor flushes,
 * restores the code page and detaches, but only when attaching succeeded. arguments() reads the
 * command line as UTF-16, so that arguments outside the ANSI code page are kept whole.
 */
#include "platform/WindowsConsole.h"

#include "platform/windows/Win32.h"

#include <shellapi.h>

namespace
{
/** Whether a standard handle leads nowhere: what a GUI program started from a console has. */
bool leadsNowhere (DWORD which)
{
    const auto handle = GetStdHandle (which);
    return handle == nullptr || handle == INVALID_HANDLE_VALUE || GetFileType (handle) == FILE_TYPE_UNKNOWN;
}
} // namespace

WindowsConsole::WindowsConsole()
{
    const auto outNowhere = leadsNowhere (STD_OUTPUT_HANDLE);
    const auto errNowhere = leadsNowhere (STD_ERROR_HANDLE);

    // A stream already redirected to a file or a pipe is left alone, and so is everything else
    // when there is no parent console to attach to.
    if (! (outNowhere || errNowhere) || ! AttachConsole (ATTACH_PARENT_PROCESS))
        return;

    attached = true;

    if (outNowhere)
        std::freopen ("CONOUT$", "w", stdout);

    if (errNowhere)
        std::freopen ("CONOUT$", "w", stderr);

    // The messages are UTF-8 (folder names in any script).
    previousOutputCodePage = GetConsoleOutputCP();
    SetConsoleOutputCP (CP_UTF8);
}

WindowsConsole::~WindowsConsole()
{
    if (! attached)
        return;

    std::fflush (stdout);
    std::fflush (stderr);

    // A zero from GetConsoleOutputCP means it failed, so there is nothing to restore.
    if (previousOutputCodePage != 0)
        SetConsoleOutputCP (previousOutputCodePage);

    FreeConsole();
}

juce::StringArray WindowsConsole::arguments()
{
    juce::StringArray result;
    int count = 0;

    if (auto** argv = CommandLineToArgvW (GetCommandLineW(), &count))
    {
        // The loop starts at 1 to skip the program's own name, the way argv is handled in main.
        for (int i = 1; i < count; ++i)
            result.add (juce::String (
                juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (argv[i]))));

        LocalFree (argv);
    }

    return result;
}
