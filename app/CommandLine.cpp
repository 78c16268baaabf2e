#include "app/CommandLine.h"

#include "core/AppVar.h"
#include "core/HomeOwner.h"
#include "core/JsonText.h"
#include "core/ProductLayout.h"
#include "core/TextValue.h"
#include "install/engine/InstallLock.h"
#include "install/engine/Receipt.h"
#include "install/lifecycle/BundleVersion.h"
#include "install/lifecycle/Discovery.h"
#include "install/lifecycle/InstallJob.h"
#include "install/lifecycle/ReceiptCheck.h"
#include "install/lifecycle/Uninstaller.h"
#include "platform/Display.h"
#include "platform/Elevation.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "platform/StopSignal.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>
#include <iostream>
#include <optional>
#include <thread>

namespace
{
/** What one command did, as the plain outcome line and as the JSON object. */
struct Report
{
    juce::String command;
    int exit = CommandLine::done;
    juce::String result;
    bool changed = false;
    Version previous;
    juce::String vst3, max, data;
    /** For whom the install is (or was) made; none before that is known. */
    std::optional<InstallScope> scope;
    /** What is (or would be) installed: "vst3", "manual" and "max"; removed says what an install took out. */
    juce::StringArray components, removed;
    juce::String message;
    /** verify's differing paths, each "missing", "changed" or "unexpected" and the full path. */
    juce::StringArray differences;
    bool json = false;
    /** Where the JSON object goes too: the window that started this run elevated reads it there. */
    juce::String reportFile;

    /** How the command ends when it stops early. */
    void set (int code, const juce::String& what, const juce::String& why)
    {
        exit = code;
        result = what;
        message = why;
    }
};

int finish (const Report& report, std::ostream& out, std::ostream& err)
{
    if (report.json)
    {
        auto* folders = new juce::DynamicObject();
        folders->setProperty ("vst3", report.vst3);
        // No Max folder when the device is left out.
        folders->setProperty ("max", report.max.isNotEmpty() ? juce::var (report.max) : juce::var());
        folders->setProperty ("data", report.data);

        auto* object = new juce::DynamicObject();
        object->setProperty ("command", report.command);
        object->setProperty ("result", report.result);
        object->setProperty ("changed", report.changed);
        object->setProperty ("version", AppVar::installerVersion);
        object->setProperty ("previous",
                             report.previous.isSet() ? juce::var (report.previous.toStringEx()) : juce::var());
        object->setProperty ("folders", juce::var (folders));
        object->setProperty ("scope", report.scope ? juce::var (scopeName (*report.scope)) : juce::var());

        if (! report.components.isEmpty())
            object->setProperty ("components", report.components);

        if (! report.removed.isEmpty())
            object->setProperty ("removed", report.removed);

        object->setProperty ("message", report.message);
        object->setProperty ("exit", report.exit);

        if (! report.differences.isEmpty())
            object->setProperty ("differences", report.differences);

        const auto text = JsonText::toString (juce::var (object), true);
        out << text << std::endl;

        if (report.reportFile.isNotEmpty())
            TextValue::toFile (report.reportFile).replaceWithText (text);
    }
    else
    {
        out << report.result << std::endl;
    }

    // The reason of a failure goes to stderr, where a person running the command reads it.
    if (report.exit != CommandLine::done && report.message.isNotEmpty())
        err << report.message << std::endl;

    return report.exit;
}

/** A command's or the whole usage, as text or as the JSON object; exits done. */
int showUsage (Report report, const juce::String& text, std::ostream& out, std::ostream& err)
{
    if (! report.json)
    {
        out << text << std::endl;
        return CommandLine::done;
    }

    report.set (CommandLine::done, "usage", text);
    return finish (report, out, err);
}

/** The options that take a value: the next argument, or the text after "=" in the same one. */
const juce::StringArray optionsWithValue{ "--vst3-folder", "--max-folder", "--data-folder", "--report" };

/** Where the command is among the arguments: the first one that is neither an option nor an option's value;
    args.size() when there is none. */
int commandIndex (const juce::StringArray& args)
{
    int i = 0;

    while (i < args.size() && args[i].startsWithChar ('-'))
        i += optionsWithValue.contains (args[i]) ? 2 : 1;

    return juce::jmin (i, args.size());
}

/** The command's options: flags, and values after the options that take one. */
struct Options
{
    juce::StringArray flags;
    juce::StringPairArray values;
    juce::String unknown;
    /** Why the options cannot be used as given (a value missing or empty); empty when they can. */
    juce::String problem;
    bool help = false;
};

bool isHelp (const juce::String& arg) { return arg == "--help" || arg == "-h"; }

Options parse (const juce::StringArray& args, const juce::StringArray& allowedFlags, const juce::StringArray& withValue)
{
    Options options;

    for (int i = 1; i < args.size(); ++i)
    {
        auto arg = args[i];
        std::optional<juce::String> value;

        // --name=value, as GNU programs take it; the value may then begin with "-".
        if (arg.startsWith ("--") && arg.containsChar ('='))
        {
            value = arg.fromFirstOccurrenceOf ("=", false, false);
            arg = arg.upToFirstOccurrenceOf ("=", false, false);
        }

        if (withValue.contains (arg))
        {
            // The next argument, unless it is missing or another option: "--vst3-folder --json" must not install
            // into a folder named --json.
            if (! value && i + 1 < args.size() && ! args[i + 1].startsWithChar ('-'))
                value = args[++i];

            if (! value || value->isEmpty())
            {
                if (options.problem.isEmpty())
                    options.problem = arg + " needs a folder (" + arg + " DIR or " + arg
                                      + "=DIR; a folder whose name begins with \"-\" only in the second form).";
            }
            else
            {
                options.values.set (arg, *value);
            }
        }
        else if (value)
        {
            if (options.unknown.isEmpty())
                options.unknown = args[i];
        }
        else if (allowedFlags.contains (arg))
            options.flags.addIfNotAlreadyThere (arg);
        else if (isHelp (arg))
            options.help = true;
        else if (options.unknown.isEmpty())
            options.unknown = arg;
    }

    return options;
}

/** Whether a stop was asked for (Ctrl-C, SIGTERM, SIGHUP) before the command changed anything; the report then
    says so, with the exit code a shell gives a process that the signal ended. */
bool stopAsked (Report& report)
{
    const auto signal = StopSignal::received();

    if (signal == 0)
        return false;

    report.changed = false;
    report.set (StopSignal::exitCodeFor (signal), "stopped",
                "Stopped by " + StopSignal::nameOf (signal) + " before anything was changed. Nothing was changed.");
    return true;
}

/** Shows the files' progress on stderr while the run goes on, when stderr is a terminal. */
InstallJob::Result runWithProgress (const InstallRequest& request, std::ostream& err)
{
    InstallJob run;

    if (! Process::errorGoesToTerminal())
        return run.run (request);

    std::atomic<bool> over{ false };
    run.start (request, [&over] { over = true; });

    while (! over)
    {
        if (run.getStage() == InstallJob::Stage::database)
            err << "\r\033[KBacking up the product database..." << std::flush;
        else if (const auto total = run.getBytesTotal(); total > 0)
            err << "\r\033[KInstalling: " << (run.getBytesWritten() * 100 / total) << " %" << std::flush;

        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }

    err << "\r\033[K" << std::flush;
    return run.finish();
}

/** Fills report from an install run's outcome; success reads as done. */
void describeRun (const InstallJob::Result& result, Report& report, const juce::String& done)
{
    if (result.busy)
    {
        report.set (CommandLine::busy, "busy", result.files.message);
    }
    else if (result.files.stoppedBy != 0)
    {
        report.set (StopSignal::exitCodeFor (result.files.stoppedBy), "stopped", result.files.message);
    }
    else if (! result.files.success)
    {
        report.set (CommandLine::failed, "failed", result.files.message);
    }
    else
    {
        report.changed = true;

        if (result.database && ! result.database->succeeded())
        {
            report.exit = CommandLine::databaseFailed;
            report.result = done + ", database step failed";
            report.message = result.database->userMessage();
        }
        else
        {
            report.result = done;
            report.message = "KORVID " + juce::String (AppVar::installerVersion) + " was " + done + ".";
        }

        // A stop asked for once the items were being swapped let the change finish: it is what happened.
        if (const auto signal = StopSignal::received(); signal != 0)
            report.message << " " << StopSignal::nameOf (signal)
                           << " came once the files were being put in place, so the installation finished first.";

        if (result.files.removedDevice != juce::File())
        {
            report.removed.add (ProductLayout::componentOf (ProductItem::device));
            report.message << " The Max for Live device was left out, so the one installed earlier was removed: "
                           << result.files.removedDevice.getFullPathName();
        }
    }
}

/** Whether the licence was accepted on the command line; the report says so when not. */
bool licenceAccepted (const Options& options, Report& report, const juce::String& verb)
{
    if (options.flags.contains ("--accept-licence"))
        return true;

    report.set (CommandLine::usage, "licence not accepted",
                "The licence agreement must be accepted to " + verb + ": add --accept-licence.");
    return false;
}

/** The scope the options ask for, if any; the report says so when they ask for both. */
bool scopeAsked (const Options& options, Report& report, std::optional<InstallScope>& scope)
{
    const auto all = options.flags.contains ("--all-users"), mine = options.flags.contains ("--current-user");

    if (all && mine)
    {
        report.set (CommandLine::usage, "usage error",
                    "--all-users and --current-user ask for two scopes: give one.\n\n"
                        + CommandLine::usageText (report.command));
        return false;
    }

    if (all || mine)
        scope = all ? InstallScope::allUsers : InstallScope::currentUser;

    return true;
}

/** Work for all users needs an administrator's rights: without them the report says so, before anything is done. */
bool mayWorkFor (InstallScope scope, Report& report, const juce::String& verb)
{
    if (scope != InstallScope::allUsers || Elevation::isElevated())
        return true;

    report.set (CommandLine::failed, "failed",
                "To " + verb
                    + " KORVID for all users, the installer needs an administrator's rights: run it as "
                      "administrator (elevated on Windows, with sudo elsewhere), or "
                    + verb + " for yourself alone with --current-user. Nothing was changed.");
    return false;
}

/** Settles whom the installer acts as and finds the machine's state; false (with the report filled) when the
    installer must not go on. */
bool start (Report& report, Discovery::Result& found)
{
    if (const auto acting = HomeOwner::actAsHomeOwner(); acting.failed())
    {
        report.set (CommandLine::failed, "failed", acting.getErrorMessage());
        return false;
    }

    found = Discovery::discover();
    report.data = found.dataPath;
    return true;
}

/** Where the receipt of a scope's installation is kept. */
juce::File recordsOf (InstallScope scope, const Report& report)
{
    return scope == InstallScope::allUsers ? AppPath::getMachineDirectory() : TextValue::toFile (report.data);
}

/** The receipt of the installation of the scope asked for (without one: the user's own, else the one for all
    users), with its folders in the report; exit 6 when there is none, 8 when there is one that cannot be read or
    that names folders root must not work in. records is where it was found. */
std::optional<Receipt> receiptFor (Report& report, std::optional<InstallScope> asked, juce::File& records)
{
    std::optional<Receipt> receipt;
    auto scope = asked.value_or (InstallScope::currentUser);

    // Anything at the user's receipt, even a link or a folder, is the user's to answer for.
    if (FileInfo info; ! asked && ! FileSystem::lookAt (Receipt::fileIn (recordsOf (scope, report)), info)
                       && FileSystem::lookAt (Receipt::fileIn (recordsOf (InstallScope::allUsers, report)), info))
        scope = InstallScope::allUsers;

    records = recordsOf (scope, report);
    report.scope = scope;

    if (const auto read = Receipt::read (records, receipt); read.failed())
    {
        report.set (CommandLine::receiptUnreadable, "receipt unreadable",
                    "The receipt " + Receipt::fileIn (records).getFullPathName()
                        + " cannot be read: " + read.getErrorMessage()
                        + ". Nothing was changed. Move it away and install again to put KORVID back in order.");
        return std::nullopt;
    }

    if (! receipt)
    {
        report.set (CommandLine::notInstalled, "not installed",
                    scope == InstallScope::allUsers
                        ? "KORVID is not installed for all users: there is no receipt in " + records.getFullPathName()
                              + "."
                        : "KORVID is not installed for this user: there is no receipt in " + report.data + ".");
        return receipt;
    }

    // A receipt this run may not work from is one that cannot be used, as the exit codes say.
    if (const auto trusted = receipt->checkFoldersForRoot(); trusted.failed())
    {
        report.set (CommandLine::receiptUnreadable, "receipt unreadable", trusted.getErrorMessage());
        return std::nullopt;
    }

    report.vst3 = receipt->vst3Folder.getFullPathName();
    report.max = receipt->hasItem (ProductItem::device) ? receipt->maxFolder.getFullPathName() : juce::String();
    report.components = receipt->components();
    report.previous = Version (receipt->version);
    return receipt;
}

/** start() and receiptFor() in one: the receipt of an installation the command may work on. */
std::optional<Receipt> startInstalled (const Options& options, Report& report, Discovery::Result& found,
                                       juce::File& records)
{
    std::optional<InstallScope> asked;

    if (! scopeAsked (options, report, asked) || ! start (report, found))
        return std::nullopt;

    return receiptFor (report, asked, records);
}

int verify (const Options& options, Report& report, std::ostream& out, std::ostream& err)
{
    Discovery::Result found;
    juce::File records;
    const auto receipt = startInstalled (options, report, found, records);

    if (! receipt)
        return finish (report, out, err);

    const auto check = ReceiptCheck::verify (*receipt);

    if (check.isIntact())
    {
        report.result = "intact";
        report.message = "Every installed file of KORVID " + receipt->version + " is as installed.";
        return finish (report, out, err);
    }

    report.exit = CommandLine::differs;
    report.result = "differs";
    juce::StringArray lines;

    for (const auto& [kind, paths] :
         { std::pair{ "missing", &check.missing }, { "changed", &check.changed }, { "unexpected", &check.unexpected } })
        for (const auto& path : *paths)
            lines.add (juce::String (kind) + " " + path);

    report.message = juce::String (lines.size()) + " installed files differ; repair puts them back.";

    // Each differing path on a line of its own; with --json they are in the object's "differences".
    if (! report.json)
        for (const auto& line : lines)
            out << line << "\n";

    report.differences = lines;
    return finish (report, out, err);
}

int repair (const Options& options, Report& report, std::ostream& out, std::ostream& err)
{
    if (! licenceAccepted (options, report, "repair"))
        return finish (report, out, err);

    const StopSignal::Scope watchingForStop;
    Discovery::Result found;
    juce::File records;
    const auto receipt = startInstalled (options, report, found, records);

    if (! receipt || ! mayWorkFor (receipt->scope, report, "repair") || stopAsked (report))
        return finish (report, out, err);

    // The embedded release goes back as an install would put it, whatever is there now.
    InstallRequest request;
    request.scope = receipt->scope;
    request.dataLocation = found.dataLocation;
    request.dataPath = found.dataPath;
    request.pluginPath = report.vst3;
    request.maxPath = report.max;
    // What was installed, no more: a device left out stays out.
    request.withMaxDevice = receipt->hasItem (ProductItem::device);
    describeRun (runWithProgress (request, err), report, "repaired");
    return finish (report, out, err);
}

/** Asks in a box of the desktop's whether to remove the product; false when the user says no. */
bool confirmRemoval()
{
    // JUCE sets up its windowing system fully (atoms, error handler) only in a standalone program.
    if (juce::JUCEApplicationBase::createInstance == nullptr)
        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };

    const juce::ScopedJuceInitialiser_GUI gui;
    int answer = 0;

    juce::NativeMessageBox::showOkCancelBox (
        juce::MessageBoxIconType::QuestionIcon, "KORVID Installer",
        "Remove KORVID (the plug-in, the Max for Live device and the manual)? The product's settings and backups stay.",
        nullptr,
        juce::ModalCallbackFunction::create (
            [&answer] (int result)
            {
                answer = result;
                juce::MessageManager::getInstance()->stopDispatchLoop();
            }));

    juce::MessageManager::getInstance()->runDispatchLoop();
    return answer != 0;
}

int uninstall (const Options& options, Report& report, std::ostream& out, std::ostream& err)
{
    // Asked before the installer settles whom it acts as: the display belongs to whoever started it.
    if (! options.flags.contains ("--yes"))
    {
        if (! CommandLine::hasDisplay() || ! confirmRemoval())
        {
            report.set (CommandLine::usage, "not confirmed", "Nothing was removed: confirm with --yes.");
            return finish (report, out, err);
        }
    }

    const StopSignal::Scope watchingForStop;
    Discovery::Result found;
    juce::File records;
    const auto receipt = startInstalled (options, report, found, records);

    if (! receipt || ! mayWorkFor (receipt->scope, report, "uninstall"))
        return finish (report, out, err);

    juce::StringArray folders{ report.vst3, report.data, records.getFullPathName() };

    if (report.max.isNotEmpty())
        folders.add (report.max);

    const InstallLock lock (folders);

    if (! lock.isHeld())
    {
        report.set (CommandLine::busy, "busy", InstallLock::busyMessage);
        return finish (report, out, err);
    }

    // Once the items are being set aside, the removal is finished or undone as a whole; a stop request waits.
    if (stopAsked (report))
        return finish (report, out, err);

    Uninstaller uninstaller;
    const auto outcome = uninstaller.uninstall (*receipt, records);

    if (! outcome.success)
    {
        report.set (CommandLine::failed, "failed", outcome.message);
        return finish (report, out, err);
    }

    report.changed = true;
    report.result = "removed";
    report.message = outcome.message;
    return finish (report, out, err);
}

int install (const Options& options, Report& report, std::ostream& out, std::ostream& err)
{
    if (options.flags.contains ("--no-max-device")
        && (options.values.containsKey ("--max-folder") || options.flags.contains ("--max-device")))
    {
        report.set (CommandLine::usage, "usage error",
                    "--no-max-device leaves the device out; --max-folder and --max-device put it in: give one.\n\n"
                        + CommandLine::usageText (report.command));
        return finish (report, out, err);
    }

    // Nothing is looked at or created before the licence is accepted.
    if (! licenceAccepted (options, report, "install"))
        return finish (report, out, err);

    // Windows' file calls would refuse or quietly change some names (a trailing dot, CON, C:name): refused as the
    // user typed them, before they are made absolute.
    for (const auto* option : { "--vst3-folder", "--max-folder" })
        if (const auto name = FileSystem::checkUsableName (options.values.getValue (option, {})); name.failed())
        {
            report.set (CommandLine::failed, "failed", name.getErrorMessage() + ". Nothing was changed.");
            return finish (report, out, err);
        }

    std::optional<InstallScope> asked;

    if (! scopeAsked (options, report, asked)
        || ! mayWorkFor (asked.value_or (InstallScope::currentUser), report, "install"))
        return finish (report, out, err);

    const StopSignal::Scope watchingForStop;
    Discovery::Result found;

    if (! start (report, found) || stopAsked (report))
        return finish (report, out, err);

    // A folder the user names is the user's own install unless it is the shared one, or all users are asked for.
    InstallRequest request;
    request.scope = found.scope;

    if (asked)
        request.scope = *asked;
    else if (const auto named = options.values.getValue ("--vst3-folder", {}); named.isNotEmpty())
        request.scope =
            TextValue::toFile (named) == Discovery::getSystemPluginFolder() && found.scope == InstallScope::allUsers
                ? InstallScope::allUsers
                : InstallScope::currentUser;

    report.scope = request.scope;
    request.dataLocation = found.dataLocation;
    request.dataPath = found.dataPath;

    // Run elevated for a user, perhaps with another account's rights: the user's own data folder, not the
    // administrator's, takes the manual and the product database.
    if (const auto forUser = options.values.getValue ("--data-folder", {}); forUser.isNotEmpty())
    {
        request.dataPath = TextValue::toFile (forUser).getFullPathName();
        AppPath::set (TextValue::toFile (request.dataPath), AppPath::dbPath.getFileName());
    }

    request.pluginPath =
        options.values.getValue ("--vst3-folder", Discovery::getPluginFolder (request.scope).getFullPathName());
    request.maxPath = options.values.getValue ("--max-folder", found.maxPath);
    // The device goes where a Max folder was named; without one, where Live's User Library is found. Everybody
    // else (any other VST3 host, Linux) gets the plug-in and the manual.
    request.withMaxDevice = ! options.flags.contains ("--no-max-device")
                            && (options.values.containsKey ("--max-folder") || options.flags.contains ("--max-device")
                                || found.withMaxDevice);

    if (! request.withMaxDevice)
        request.maxPath.clear();

    // Made absolute and normalised once, here: everything after works on the same path.
    for (auto* path : { &request.pluginPath, &request.maxPath })
        if (path->isNotEmpty())
            *path = TextValue::toFile (*path).getFullPathName();

    report.vst3 = request.pluginPath;
    report.max = request.maxPath;
    report.data = request.dataPath;
    report.components = ProductLayout::componentsOf (request.withMaxDevice);
    report.previous = BundleVersion::read (TextValue::toFile (request.pluginPath));

    if (report.previous > found.newVersion && ! options.flags.contains ("--allow-downgrade"))
    {
        report.set (CommandLine::newerInstalled, "newer release installed",
                    "Release " + report.previous.toStringEx() + " is installed, newer than "
                        + found.newVersion.toStringEx() + ". Nothing was changed; --allow-downgrade installs anyway.");
        return finish (report, out, err);
    }

    // The same release, intact in the same folders, and its database step done: nothing to do, and nothing is
    // written, not even a backup.
    if (const auto receipt = Receipt::read (request.recordFolder());
        receipt && receipt->databaseRecorded && receipt->sameInstallAs (Receipt::forInstall (request, request.payload))
        && ReceiptCheck::verify (*receipt).isIntact())
    {
        report.result = "unchanged";
        report.message = "KORVID " + receipt->version + " is installed and intact; nothing was changed.";
        return finish (report, out, err);
    }

    describeRun (runWithProgress (request, err), report, "installed");
    return finish (report, out, err);
}

/** A command: its usage line, what it does, the options it takes, and what runs it. The one table the usage, the
    parser and the dispatch read. */
struct Command
{
    const char* name;
    const char* line;
    const char* does;
    juce::StringArray flags;
    juce::StringArray withValue;
    int (*run) (const Options&, Report&, std::ostream&, std::ostream&);
};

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
      optionsWithValue,
      install },
    { "verify",
      "verify [--all-users | --current-user] [--json]",
      "Checks every installed file of KORVID against its receipt: yours, or without one, the one for all users.",
      { "--all-users", "--current-user", "--json" },
      {},
      verify },
    { "repair",
      "repair --accept-licence [--all-users | --current-user] [--json]",
      "Puts the embedded release of KORVID back as an install would.",
      { "--accept-licence", "--all-users", "--current-user", "--json" },
      {},
      repair },
    { "uninstall",
      "uninstall --yes [--all-users | --current-user] [--json]",
      "Removes what the install put in (the plug-in, the manual and the Max for Live device, if chosen); the\n"
      "product's settings and backups stay. Without --yes it asks first, in a box on the desktop.",
      { "--yes", "--all-users", "--current-user", "--json" },
      {},
      uninstall },
};

/** The program as a shell names it. */
const char* const programName = "\"KORVID Installer\"";

const char* const exitCodesText =
    "Exit codes: 0 done, 1 failed (nothing changed), 2 usage error or licence not accepted,\n"
    "3 a newer release is installed, 4 verify found differences, 5 another installation is in progress,\n"
    "6 not installed, 7 installed but the product database step failed, 8 the receipt cannot be read or used,\n"
    "129, 130, 143 stopped by SIGHUP, SIGINT or SIGTERM before the change took effect (nothing changed).";
} // namespace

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

juce::String CommandLine::usageText (const juce::String& command)
{
    for (const auto& known : commands)
        if (command == known.name)
            return juce::String ("Usage: ") + programName + " " + known.line + "\n" + known.does + "\n\n"
                   + exitCodesText;

    return usageText();
}

juce::String CommandLine::noDisplayText()
{
    return "The KORVID Installer needs a display for its window, and none was found.\n"
           "Without one, install from the command line:\n"
           "  "
           + juce::String (programName) + " install --accept-licence\n(" + programName
           + " --help lists every command).";
}

bool CommandLine::hasDisplay() { return Display::isAvailable(); }

int CommandLine::run (const juce::StringArray& args, std::ostream& out, std::ostream& err)
{
    const auto at = commandIndex (args);
    Report report;
    report.json = args.contains ("--json");

    // An empty argument is most often a variable that was not set; a command run without it would not be the
    // command that was meant.
    if (const auto empty = args.indexOf (juce::String()); empty >= 0)
    {
        const auto option = empty > 0 ? args[empty - 1] : juce::String();
        report.command = at < args.size() ? args[at] : juce::String();
        report.set (usage, "usage error",
                    (optionsWithValue.contains (option) ? option + " needs a folder, and was given an empty one."
                                                        : "Argument " + juce::String (empty + 1) + " is empty.")
                        + " Nothing was done.\n\n" + usageText (report.command));
        return finish (report, out, err);
    }

    if (at == args.size())
    {
        if (std::any_of (args.begin(), args.end(), isHelp))
        {
            report.command = "--help";
            return showUsage (report, usageText(), out, err);
        }

        if (args.contains ("--version"))
        {
            if (! report.json)
            {
                out << AppVar::installerVersion << std::endl;
                return done;
            }

            report.command = "--version";
            report.set (done, "version", "KORVID Installer " + juce::String (AppVar::installerVersion));
            return finish (report, out, err);
        }
    }

    // Options before the command count as if they followed it.
    juce::StringArray commandArgs;
    commandArgs.add (at < args.size() ? args[at] : juce::String());

    for (int i = 0; i < args.size(); ++i)
        if (i != at)
            commandArgs.add (args[i]);

    const auto command = commandArgs[0];

    for (const auto& known : commands)
    {
        if (command != known.name)
            continue;

        const auto options = parse (commandArgs, known.flags, known.withValue);
        report.command = command;
        report.json = options.flags.contains ("--json") || options.values.containsKey ("--report");
        report.reportFile = options.values.getValue ("--report", {});

        if (options.help)
            return showUsage (report, usageText (command), out, err);

        if (options.problem.isNotEmpty())
        {
            report.set (usage, "usage error", options.problem + "\n\n" + usageText (command));
            return finish (report, out, err);
        }

        if (options.unknown.isNotEmpty())
        {
            report.set (usage, "usage error", "Unknown option: " + options.unknown + "\n\n" + usageText (command));
            return finish (report, out, err);
        }

        return known.run (options, report, out, err);
    }

    auto unknown = command;

    if (at == args.size())
        for (const auto& arg : args)
            if (arg != "--json")
            {
                unknown = arg;
                break;
            }

    const auto why =
        (unknown.isEmpty() ? juce::String ("No command given.") : "Unknown command: " + unknown) + "\n\n" + usageText();

    if (! report.json)
    {
        err << why << std::endl;
        return usage;
    }

    report.command = unknown;
    report.set (usage, "usage error", why);
    return finish (report, out, err);
}

int CommandLine::run (int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    juce::StringArray args;
    int invalid = 0;

    for (int i = 1; i < argc; ++i)
    {
        const auto text = TextValue::fromUtf8 (argv[i], std::strlen (argv[i]));

        if (! text && invalid == 0)
            invalid = i;

        args.add (text ? *text : TextValue::fromUtf8Lenient (argv[i]));
    }

    if (invalid == 0)
        return run (args, out, err);

    // Read leniently, the argument would name a folder nobody typed: nothing is done with any of them.
    Report report;
    report.json = args.contains ("--json");
    const auto at = commandIndex (args);
    report.command = at < args.size() ? args[at] : juce::String();
    const auto which = invalid > 1 && optionsWithValue.contains (args[invalid - 2])
                           ? "The value of " + args[invalid - 2] + " (argument " + juce::String (invalid) + ")"
                           : "Argument " + juce::String (invalid);
    report.set (usage, "usage error",
                which + " is not valid UTF-8: " + TextValue::escapedBytes (argv[invalid], std::strlen (argv[invalid]))
                    + ". Nothing was done; give every argument as UTF-8 text.");
    return finish (report, out, err);
}
