#include "app/CommandLine.h"
#include "app/KORVID_InstallerApplication.h"
#include "core/TextValue.h"

#include <iostream>

JUCE_CREATE_APPLICATION_DEFINE (KORVID_InstallerApplication)

int main (int argc, char* argv[])
{
    // A command needs no window: it runs before, and instead of, anything of the window's.
    if (argc > 1)
    {
        juce::StringArray args;

        for (int i = 1; i < argc; ++i)
            args.add (TextValue::fromUtf8Lenient (argv[i]));

        return CommandLine::run (args, std::cout, std::cerr);
    }

    if (! CommandLine::hasDisplay())
    {
        std::cerr << CommandLine::noDisplayText() << std::endl;
        return CommandLine::usage;
    }

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
