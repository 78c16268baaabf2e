#include "app/CommandLine.h"
#include "app/FontScan.h"
#include "app/KORVID_InstallerApplication.h"

#include "platform/WindowsConsole.h"

#include <iostream>

JUCE_CREATE_APPLICATION_DEFINE (KORVID_InstallerApplication)

#if JUCE_WINDOWS
// A GUI program on Windows: its arguments are read as UTF-16 (the narrow ones are in the ANSI code page), and a
// command prints to the console of whoever started it.
int main()
{
    const auto args = WindowsConsole::arguments();

    if (! args.isEmpty())
    {
        const WindowsConsole console;
        const auto code = CommandLine::run (args, std::cout, std::cerr);
        std::cout.flush();
        std::cerr.flush();
        return code;
    }

    FontScan::start();
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main();
}
#else
int main (int argc, char* argv[])
{
    // A command needs no window: it runs before, and instead of, anything of the window's.
    if (argc > 1)
        return CommandLine::run (argc, argv, std::cout, std::cerr);

    if (! CommandLine::hasDisplay())
    {
        std::cerr << CommandLine::noDisplayText() << std::endl;
        return CommandLine::usage;
    }

    FontScan::start();
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
#endif
