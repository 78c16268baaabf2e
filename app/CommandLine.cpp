/*
 * Turns the installer's command-line arguments into one of four commands and an exit code. The one
 * table of commands feeds the usage texts, the option parsing and the dispatch, so a new row
 * appears in all three. The argc/argv run first checks that each argument is UTF-8 and then hands
 * the list to the other run. That run refuses empty arguments and answers --help and --version
 * given without a command. It then moves the command to the front, parses the options against that
 * row's flags and valued options, and calls the row's run function.
 */
#include "app/CommandLine.h"

#include "app/CommandReport.h"
#include "app/InstallCommand.h"
#include "app/OptionParser.h"
#include "app/RepairCommand.h"
#include "app/UninstallCommand.h"
#include "app/VerifyCommand.h"
#include "core/AppVar.h"
#include "core/TextValue.h"
#include "platform/Display.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace
{
/** A command: its usage line, what it does, the options it takes, and what runs it. The one table the usage, the
    parser and the dispatch read. */
struct Command
{
    // Compared exactly, case included, with the command found in the arguments.
    const char* name;
    // Listed in the whole usage and, followed by does, in the command's own usage; it may span
    // several lines.
    const char* line;
    const char* does;
    // The value-less options this command accepts, given with withValue to OptionParser::parse.
    juce::StringArray flags;
    // Options that take the argument after them; install accepts every one in
    // OptionParser::optionsWithValue(), the other commands none.
    juce::StringArray withValue;
    // Called only once the options parsed with no help request, no problem and no unknown option;
    // its return is the process exit code.
    int (*run) (const OptionParser::Options&, CommandReport&, std::ostream&, std::ostream&);
};

// Row order is the order the commands are listed in the whole usage.
const Command commands[] = {
    { "install",
      "install --accept-licence [--all-users | --current-user] [--vst3-folder DIR]\n"
      "          [--max-folder DIR | --max-device | --no-max-device] [--allow-downgrade] [--json]",
      "Installs the embedded release of KORVID; changes nothing when it is installed and intact.\n"
      "The VST3 plug-in and the manual always go in. The Max for Live device goes into --max-folder, or, without\n"
      "it, into Ableton Live's User Library when that is found (--max-device: or fail); --no-max-device leaves it\n"
      "out, and removes one an earlier install put in.\n"
      "--all-users puts the plug-in into the shared VST3 folder, for every user (an administrator's rights needed);\n"
      "--current-user into your own. Without either: for all users when run as administrator, else for you.",
      { "--accept-licence", "--all-users", "--current-user", "--allow-downgrade", "--json", "--max-device",
        "--no-max-device" },
      // --data-folder and --report: the window's, when it runs the install elevated for its user.
      OptionParser::optionsWithValue(),
      InstallCommand::run },
    { "verify",
      "verify [--all-users | --current-user] [--json]",
      "Checks every installed file of KORVID against its receipt: yours, or without one, the one for all users.",
      { "--all-users", "--current-user", "--json" },
      {},
      VerifyCommand::run },
    { "repair",
      "repair --accept-licence [--all-users | --current-user] [--json]",
      "Puts the embedded release of KORVID back as an install would.",
      { "--accept-licence", "--all-users", "--current-user", "--json" },
      {},
      RepairCommand::run },
    { "uninstall",
      "uninstall --yes [--all-users | --current-user] [--json]",
      "Removes what the install put in (the plug-in, the manual and the Max for Live device, if chosen); the\n"
      "product's settings and backups stay. Without --yes it asks first, in a box on the desktop.",
      { "--yes", "--all-users", "--current-user", "--json" },
      {},
      UninstallCommand::run },
};

/** The program as a shell names it. */
const char* const programName = "\"KORVID Installer\"";

// Appended to every usage text; the numbers follow CommandLine::Exit, and 129, 130 and 143 are 128
// plus the numbers of SIGHUP, SIGINT and SIGTERM.
const char* const exitCodesText =
    "Exit codes: 0 done, 1 failed (nothing changed), 2 usage error or licence not accepted,\n"
    "3 a newer release is installed, 4 verify found differences, 5 another installation is in progress,\n"
    "6 not installed, 7 installed but the product database step failed, 8 the receipt cannot be read or used,\n"
    "129, 130, 143 stopped by SIGHUP, SIGINT or SIGTERM before the change took effect (nothing changed).";
} // namespace

// The program line, then one indented usage line per table row, then the help and version options,
// then the exit codes.
juce::String CommandLine::usageText()
{
    juce::String text = juce::String ("Usage: ") + programName
                        + " [COMMAND [OPTIONS]]\n"
                          "With no command, the installer opens its window.\n"
                          "\n"
                          "Commands:\n";

    for (const auto& command : commands)
        text << "  " << command.line << "\n";

    return text + "  --help, --version\n\n" + exitCodesText;
}

// An empty or unmatched name falls back to the whole usage, so the error paths can pass
// report.command even when no command was found.
juce::String CommandLine::usageText (const juce::String& command)
{
    for (const auto& known : commands)
        if (command == known.name)
            return juce::String ("Usage: ") + programName + " " + known.line + "\n" + known.does + "\n\n"
                   + exitCodesText;

    return usageText();
}

// Uses the quoted program name so the suggested line can be pasted into a shell.
juce::String CommandLine::noDisplayText()
{
    return "The KORVID Installer needs a display for its window, and none was found.\n"
           "Without one, install from the command line:\n"
           "  "
           + juce::String (programName) + " install --accept-licence\n(" + programName
           + " --help lists every command).";
}

bool CommandLine::hasDisplay() { return Display::isAvailable(); }

// at equals args.size() when no command is present, which the checks below rely on.
int CommandLine::run (const juce::StringArray& args, std::ostream& out, std::ostream& err)
{
    const auto at = OptionParser::commandIndex (args);
    CommandReport report;
    // Read from the raw arguments so that even the earliest errors come out as JSON; set again
    // from the parsed options once the command is known.
    report.json = args.contains ("--json");

    // An empty argument is most often a variable that was not set; a command run without it would not be the
    // command that was meant.
    if (const auto empty = args.indexOf (juce::String()); empty >= 0)
    {
        // For args install, --vst3-folder, "" the empty one is at 2 and option is --vst3-folder,
        // so the message says that option needs a folder; otherwise it reads "Argument 3 is
        // empty", counting from 1 as argv does.
        const auto option = empty > 0 ? args[empty - 1] : juce::String();
        report.command = at < args.size() ? args[at] : juce::String();
        report.set (usage, "usage error",
                    (OptionParser::optionsWithValue().contains (option)
                         ? option + " needs a folder, and was given an empty one."
                         : "Argument " + juce::String (empty + 1) + " is empty.")
                        + " Nothing was done.\n\n" + usageText (report.command));
        return report.finish (out, err);
    }

    // Only without a command do --help and --version act on the whole program; after a command,
    // help is left to that command's parse.
    if (at == args.size())
    {
        // Any argument OptionParser::isHelp accepts shows the whole usage and exits done.
        if (std::any_of (args.begin(), args.end(), OptionParser::isHelp))
        {
            report.command = "--help";
            return report.showUsage (usageText(), out, err);
        }

        if (args.contains ("--version"))
        {
            if (! report.json)
            {
                // Without JSON the version is printed bare, with no outcome line, so a script can
                // read it directly.
                out << AppVar::installerVersion << std::endl;
                return done;
            }

            report.command = "--version";
            report.set (done, "version", "KORVID Installer " + juce::String (AppVar::installerVersion));
            return report.finish (out, err);
        }
    }

    // Options before the command count as if they followed it.
    juce::StringArray commandArgs;
    // Slot 0 holds the command or an empty string; an empty name matches no row and falls through
    // to the unknown-command report. For args --json, verify this gives verify, --json.
    commandArgs.add (at < args.size() ? args[at] : juce::String());

    for (int i = 0; i < args.size(); ++i)
        if (i != at)
            commandArgs.add (args[i]);

    const auto command = commandArgs[0];

    for (const auto& known : commands)
    {
        if (command != known.name)
            continue;

        const auto options = OptionParser::parse (commandArgs, known.flags, known.withValue);
        report.command = command;
        // Asking for a report file implies JSON, since the file receives the same object as
        // stdout.
        report.json = options.flags.contains ("--json") || options.values.containsKey ("--report");
        // Empty when --report is absent, and finish then writes no file.
        report.reportFile = options.values.getValue ("--report", {});

        // Help asked for after the command shows only that command's usage.
        if (options.help)
            return report.showUsage (usageText (command), out, err);

        // A parse problem is reported before an unknown option, so only one of them reaches the
        // message.
        if (options.problem.isNotEmpty())
        {
            report.set (usage, "usage error", options.problem + "\n\n" + usageText (command));
            return report.finish (out, err);
        }

        if (options.unknown.isNotEmpty())
        {
            report.set (usage, "usage error", "Unknown option: " + options.unknown + "\n\n" + usageText (command));
            return report.finish (out, err);
        }

        // From here the command fills the report and returns its own exit code.
        return known.run (options, report, out, err);
    }

    // No row matched; the message names the command, or, when there was none, the first argument
    // below.
    auto unknown = command;

    // Without a command the first argument other than --json is named; if only --json was given,
    // or nothing, unknown stays empty and the message is "No command given."
    if (at == args.size())
        for (const auto& arg : args)
            if (arg != "--json")
            {
                unknown = arg;
                break;
            }

    const auto why =
        (unknown.isEmpty() ? juce::String ("No command given.") : "Unknown command: " + unknown) + "\n\n" + usageText();

    // Without JSON the reason goes only to err, with no outcome line on out.
    if (! report.json)
    {
        err << why << std::endl;
        return usage;
    }

    report.command = unknown;
    report.set (usage, "usage error", why);
    return report.finish (out, err);
}

// invalid keeps the argv index (from 1) of the first argument that is not strict UTF-8, or 0 when
// every one is.
int CommandLine::run (int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    juce::StringArray args;
    int invalid = 0;

    for (int i = 1; i < argc; ++i)
    {
        const auto text = TextValue::fromUtf8 (argv[i], std::strlen (argv[i]));

        if (! text && invalid == 0)
            invalid = i;

        // Adding a lenient reading keeps args aligned with argv, so args[i - 1] is argv[i] and
        // --json and the command can still be found for the report.
        args.add (text ? *text : TextValue::fromUtf8Lenient (argv[i]));
    }

    if (invalid == 0)
        return run (args, out, err);

    // Read leniently, the argument would name a folder nobody typed: nothing is done with any of them.
    CommandReport report;
    report.json = args.contains ("--json");
    const auto at = OptionParser::commandIndex (args);
    report.command = at < args.size() ? args[at] : juce::String();
    // For argv install, --max-folder, <bad> invalid is 3 and args[1] is --max-folder, so the
    // message names that option's value rather than just argument 3.
    const auto which = invalid > 1 && OptionParser::optionsWithValue().contains (args[invalid - 2])
                           ? "The value of " + args[invalid - 2] + " (argument " + juce::String (invalid) + ")"
                           : "Argument " + juce::String (invalid);
    // The bytes are shown escaped, not as the lenient text, so the message shows exactly what was
    // passed.
    report.set (usage, "usage error",
                which + " is not valid UTF-8: " + TextValue::escapedBytes (argv[invalid], std::strlen (argv[invalid]))
                    + ". Nothing was done; give every argument as UTF-8 text.");
    return report.finish (out, err);
}
