#include "app/CommandLine.h"
#include "app/FontScan.h"
#include "app/KORVID_InstallerApplication.h"

#include <iostream>

JUCE_CREATE_APPLICATION_DEFINE (KORVID_InstallerApplication)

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
