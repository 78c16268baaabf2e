/*
 * Runs the verify command. It finds the installed receipt and checks the files it lists. It then
 * reports either "intact", or "differs" with its own exit code and one line for each missing,
 * changed or unexpected path.
 */
#include "app/VerifyCommand.h"

#include "app/CommandSteps.h"
#include "install/lifecycle/ReceiptCheck.h"

int VerifyCommand::run (const OptionParser::Options& options, CommandReport& report, std::ostream& out,
                        std::ostream& err)
{
    Discovery::Result found;
    juce::File records;
    const auto receipt = CommandSteps::startInstalled (options, report, found, records);

    if (! receipt)
        return report.finish (out, err);

    const auto check = ReceiptCheck::verify (*receipt);

    if (check.isIntact())
    {
        report.result = "intact";
        report.message = "Every installed file of KORVID " + receipt->version + " is as installed.";
        return report.finish (out, err);
    }

    report.exit = CommandLine::differs;
    report.result = "differs";
    juce::StringArray lines;

    // Lines are grouped by kind in this fixed order; e.g. two missing files and one changed file
    // give two "missing" lines and then one "changed" line.
    for (const auto& [kind, paths] :
         { std::pair{ "missing", &check.missing }, { "changed", &check.changed }, { "unexpected", &check.unexpected } })
        for (const auto& path : *paths)
            lines.add (juce::String (kind) + " " + path);

    // The count covers all three kinds together.
    report.message = juce::String (lines.size()) + " installed files differ; repair puts them back.";

    // Each differing path on a line of its own; with --json they are in the object's "differences".
    if (! report.json)
        for (const auto& line : lines)
            out << line << "\n";

    report.differences = lines;
    return report.finish (out, err);
}
