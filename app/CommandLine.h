#pragma once

#include <juce_core/juce_core.h>

/** The installer without a window: install, verify, repair and uninstall for scripts and configuration tools,
    with stable exit codes and, on request, one JSON object on stdout. Runs the same discovery, install plan, engine,
    database step, lock and recovery as the wizard, and needs no display. Holds the table of commands and hands the
    arguments to the one named (InstallCommand, VerifyCommand, RepairCommand, UninstallCommand). */
class CommandLine final
{
public:
    /** Exit codes; stable from one release to the next. */
    enum Exit
    {
        done = 0,             // installed, unchanged, intact, repaired or removed
        failed = 1,           // failed, nothing changed
        usage = 2,            // a usage error, or the licence not accepted
        newerInstalled = 3,   // a newer release is installed and --allow-downgrade was not given
        differs = 4,          // verify found differences
        busy = 5,             // another installation is in progress on the same folders or database
        notInstalled = 6,     // verify, repair or uninstall without a receipt
        databaseFailed = 7,   // the files are installed, but the product database step failed
        receiptUnreadable = 8 // verify, repair or uninstall with a receipt that cannot be read or used; nothing changed
        // 128 + N: stopped by signal N (SIGHUP, SIGINT, SIGTERM) before the change took effect; see StopSignal
    };

    /** Runs the command that args name (without the program's own name); writes to out and err. Options may come
        before the command. */
    static int run (const juce::StringArray& args, std::ostream& out, std::ostream& err);

    /** The same for the arguments as main() has them (argv[0] is the program): an argument that is not valid UTF-8
        is refused with usage before anything is looked at, since read leniently it would name another folder. */
    static int run (int argc, const char* const* argv, std::ostream& out, std::ostream& err);

    /** Whether a window could be shown: a display is named and answers. */
    static bool hasDisplay();

    /** What the program says, with no arguments and no display, before it exits with usage. */
    static juce::String noDisplayText();

    static juce::String usageText();

    /** The usage of one command (install, verify, repair or uninstall); the whole usage for any other. */
    static juce::String usageText (const juce::String& command);

    CommandLine() = delete;
};
