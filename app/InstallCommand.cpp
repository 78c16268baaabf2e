#include "app/InstallCommand.h"

#include "app/CommandSteps.h"
#include "app/ProgressDisplay.h"
#include "core/AppPath.h"
#include "core/ProductLayout.h"
#include "core/TextValue.h"
#include "install/lifecycle/InstallPlan.h"
#include "platform/FileSystem.h"
#include "platform/StopSignal.h"

int InstallCommand::run (const OptionParser::Options& options, CommandReport& report, std::ostream& out,
                         std::ostream& err)
{
    if (options.flags.contains ("--no-max-device")
        && (options.values.containsKey ("--max-folder") || options.flags.contains ("--max-device")))
    {
        report.set (CommandLine::usage, "usage error",
                    "--no-max-device leaves the device out; --max-folder and --max-device put it in: give one.\n\n"
                        + CommandLine::usageText (report.command));
        return report.finish (out, err);
    }

    // Nothing is looked at or created before the licence is accepted.
    if (! CommandSteps::licenceAccepted (options, report, "install"))
        return report.finish (out, err);

    // Windows' file calls would refuse or quietly change some names (a trailing dot, CON, C:name): refused as the
    // user typed them, before they are made absolute.
    for (const auto* option : { "--vst3-folder", "--max-folder" })
        if (const auto name = FileSystem::checkUsableName (options.values.getValue (option, {})); name.failed())
        {
            report.set (CommandLine::failed, "failed", name.getErrorMessage() + ". Nothing was changed.");
            return report.finish (out, err);
        }

    InstallPlan::Choices choices;

    if (! CommandSteps::scopeAsked (options, report, choices.scope)
        || ! CommandSteps::mayWorkFor (choices.scope.value_or (InstallScope::currentUser), report, "install"))
        return report.finish (out, err);

    const StopSignal::Scope watchingForStop;
    Discovery::Result found;

    if (! CommandSteps::start (report, found) || CommandSteps::stopAsked (report))
        return report.finish (out, err);

    choices.vst3Folder = options.values.getValue ("--vst3-folder", {});
    choices.maxFolder = options.values.getValue ("--max-folder", {});

    if (options.flags.contains ("--no-max-device"))
        choices.maxDevice = false;
    else if (options.flags.contains ("--max-device"))
        choices.maxDevice = true;

    // --data-folder: the window's, when it runs the install elevated for its user.
    choices.dataFolder = options.values.getValue ("--data-folder", {});

    const InstallPlan plan (found, choices);
    const auto& request = plan.getRequest();

    // The product database of that user, too.
    if (choices.dataFolder.isNotEmpty())
        AppPath::set (TextValue::toFile (request.dataPath), AppPath::dbPath.getFileName());

    report.scope = request.scope;
    report.vst3 = request.pluginPath;
    report.max = request.maxPath;
    report.data = request.dataPath;
    report.components = ProductLayout::componentsOf (request.withMaxDevice);
    const auto installed = plan.findInstalled();
    report.previous = installed.release;

    if (installed.newer && ! options.flags.contains ("--allow-downgrade"))
    {
        report.set (CommandLine::newerInstalled, "newer release installed",
                    "Release " + report.previous.toStringEx() + " is installed, newer than "
                        + found.newVersion.toStringEx() + ". Nothing was changed; --allow-downgrade installs anyway.");
        return report.finish (out, err);
    }

    // The same release, intact in the same folders, and its database step done: nothing to do.
    if (const auto receipt = plan.findUnchanged())
    {
        report.result = "unchanged";
        report.message = "KORVID " + receipt->version + " is installed and intact; nothing was changed.";
        return report.finish (out, err);
    }

    report.describeRun (ProgressDisplay::run (request, err), "installed");
    return report.finish (out, err);
}
