#pragma once

#include "app/CommandReport.h"
#include "app/OptionParser.h"
#include "core/InstallScope.h"
#include "install/engine/Receipt.h"
#include "install/lifecycle/Discovery.h"

#include <juce_core/juce_core.h>

#include <optional>

/** The steps the commands share, each true when the command may go on and otherwise filling the report with why
    it may not: the licence, the scope asked for and the rights it needs, whom the installer acts as, a stop request,
    and the installation that verify, repair and uninstall work on. */
class CommandSteps final
{
public:
    /** Whether the licence was accepted on the command line; the report says so when not. */
    static bool licenceAccepted (const OptionParser::Options& options, CommandReport& report, const juce::String& verb);

    /** The scope the options ask for, if any; the report says so when they ask for both. */
    static bool scopeAsked (const OptionParser::Options& options, CommandReport& report,
                            std::optional<InstallScope>& scope);

    /** Work for all users needs an administrator's rights: without them the report says so, before anything is
        done. */
    static bool mayWorkFor (InstallScope scope, CommandReport& report, const juce::String& verb);

    /** Settles whom the installer acts as and finds the machine's state; false (with the report filled) when the
        installer must not go on. */
    static bool start (CommandReport& report, Discovery::Result& found);

    /** Whether a stop was asked for (Ctrl-C, SIGTERM, SIGHUP) before the command changed anything; the report then
        says so, with the exit code a shell gives a process that the signal ended. */
    static bool stopAsked (CommandReport& report);

    /** The receipt of the installation of the scope asked for (without one: the user's own, else the one for all
        users), with its folders in the report; exit 6 when there is none, 8 when there is one that cannot be read
        or that names folders root must not work in. records is where it was found. */
    static std::optional<Receipt> receiptFor (CommandReport& report, std::optional<InstallScope> asked,
                                              juce::File& records);

    /** start() and receiptFor() in one: the receipt of an installation the command may work on. */
    static std::optional<Receipt> startInstalled (const OptionParser::Options& options, CommandReport& report,
                                                  Discovery::Result& found, juce::File& records);

    CommandSteps() = delete;
};
