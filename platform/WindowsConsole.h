#pragma once

#include <juce_core/juce_core.h>

/** The command line of the Windows program, which is built as a GUI program and so starts without a console: its
    arguments as UTF-16 gives them, and, while an object lives, stdout and stderr on the console of the process that
    started it (cmd.exe, PowerShell). A stream that is already redirected to a file or a pipe stays as it is. Linux and
    macOS programs have their terminal's streams and main's arguments from the start: there it does nothing. */
class WindowsConsole final
{
public:
    WindowsConsole();
    ~WindowsConsole();

    /** The arguments after the program's own name, read from GetCommandLineW; none elsewhere, where main has them. */
    static juce::StringArray arguments();

    WindowsConsole (const WindowsConsole&) = delete;
    WindowsConsole& operator= (const WindowsConsole&) = delete;

private:
    bool attached = false;
    unsigned int previousOutputCodePage = 0;
};
