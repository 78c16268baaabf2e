/*
 * Runs the repair command. It first requires the licence to have been accepted and finds the
 * installation and its receipt. It stops early when the receipt's scope may not be worked on or a
 * stop has been asked for. Otherwise it installs the embedded release by the receipt's repair
 * plan, with progress shown on stderr.
 */
#include "app/RepairCommand.h"

#include "app/CommandSteps.h"
#include "app/ProgressDisplay.h"
#include "install/lifecycle/InstallPlan.h"
#include "platform/StopSignal.h"

int RepairCommand::run (const OptionParser::Options& options, CommandReport& report, std::ostream& out,
                        std::ostream& err)
{
    if (! CommandSteps::licenceAccepted (options, report, "repair"))
        return report.finish (out, err);

    const StopSignal::Scope watchingForStop;
    Discovery::Result found;
    juce::File records;
    const auto receipt = CommandSteps::startInstalled (options, report, found, records);

    if (! receipt || ! CommandSteps::mayWorkFor (receipt->scope, report, "repair") || CommandSteps::stopAsked (report))
        return report.finish (out, err);

    // The embedded release goes back as an install would put it, whatever is there now.
    const auto plan = InstallPlan::forRepair (found, *receipt);
    report.describeRun (ProgressDisplay::run (plan.getRequest(), err), "repaired");
    return report.finish (out, err);
}
