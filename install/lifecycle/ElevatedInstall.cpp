/*
 * Builds the command line for an elevated run of this same program and turns that run's exit code
 * and JSON report into an InstallJob result. argumentsFor fixes the flags, naming the user's own
 * folders, and joins each flag with its value. run hands these to Elevation::runElevated, reads
 * and deletes the temporary report, and maps exit codes 0, 5 and 7 onto the files, busy and
 * database parts of the result.
 */
#include "install/lifecycle/ElevatedInstall.h"

#include "core/ProductLayout.h"
#include "core/TextValue.h"
#include "data/DatabaseStep.h"
#include "platform/Elevation.h"

juce::StringArray ElevatedInstall::argumentsFor (const InstallRequest& request, const juce::File& report)
{
    // The user agreed to the licence, and to replacing a newer release, in the window already.
    juce::StringArray args{ "install",       "--accept-licence",      "--all-users",   "--allow-downgrade",
                            "--vst3-folder", request.pluginPath,      "--data-folder", request.dataPath,
                            "--report",      report.getFullPathName() };

    if (request.withMaxDevice)
        args.addArray ({ "--max-folder", request.maxPath });
    else
        args.add ("--no-max-device");

    // Values as "--name=value": a folder whose name begins with "-" stays a value.
    juce::StringArray joined;

    // A flag followed by a non-flag becomes one argument: "--vst3-folder" then "-x" gives
    // "--vst3-folder=-x", while "--accept-licence" followed by "--all-users" stays alone.
    for (int i = 0; i < args.size(); ++i)
        if (args[i].startsWith ("--") && i + 1 < args.size() && ! args[i + 1].startsWith ("--"))
        {
            joined.add (args[i] + "=" + args[i + 1]);
            ++i;
        }
        else
        {
            joined.add (args[i]);
        }

    return joined;
}

ElevatedInstall::Outcome ElevatedInstall::run (const InstallRequest& request)
{
    Outcome outcome;
    const auto report = juce::File::createTempFile (".json");
    // Starts at 1, a code other than 0, 5 or 7, so it reads as nothing changed unless the run
    // writes it.
    int exitCode = 1;
    const auto answer = Elevation::runElevated (argumentsFor (request, report), exitCode);

    if (answer == Elevation::Answer::declined)
    {
        outcome.answer = Answer::declined;
        return outcome;
    }

    if (answer == Elevation::Answer::failed)
    {
        outcome.result.files.message = "The installer could not be started with an administrator's rights. Nothing "
                                       "was changed.";
        return outcome;
    }

    outcome.answer = Answer::ran;
    juce::var object;
    const auto text = report.loadFileAsString();
    // Deleted as soon as it is read, whether or not it parses.
    report.deleteFile();

    // Here the answer stays ran, but files.success is left false.
    if (juce::JSON::parse (text, object).failed() || object.getDynamicObject() == nullptr)
    {
        outcome.result.files.message = "The installer run with an administrator's rights ended with code "
                                       + juce::String (exitCode) + " and left no report of what it did.";
        return outcome;
    }

    const auto message = object["message"].toString();

    // The exit codes the command line documents: 0 done, 5 busy, 7 the database step failed; else nothing changed.
    outcome.result.busy = exitCode == 5;
    // Code 7 still counts the files as placed; only the database part records the failure.
    outcome.result.files.success = exitCode == 0 || exitCode == 7;
    outcome.result.files.message = outcome.result.files.success ? juce::String() : message;

    if (const auto* removed = object["removed"].getArray();
        removed != nullptr && removed->contains (ProductLayout::componentOf (ProductItem::device)))
        outcome.result.files.removedDevice =
            TextValue::toFile (message.fromLastOccurrenceOf ("removed: ", false, false).trim());

    // "The product's settings could not be updated (why)." carries its cause in brackets.
    if (exitCode == 7)
        outcome.result.database = DatabaseStep::Result{
            DatabaseStep::Outcome::notRecorded,
            message.fromFirstOccurrenceOf ("(", false, false).upToLastOccurrenceOf (")", false, false), false
        };
    else if (exitCode == 0)
        outcome.result.database = DatabaseStep::Result{ DatabaseStep::Outcome::recorded, {}, false };

    return outcome;
}
