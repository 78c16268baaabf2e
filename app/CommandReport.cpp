/*
 * Collects one command's outcome and writes it either as a plain outcome line or as a JSON object.
 * Commands fill the fields as they go, call set() when stopping early or describeRun() after an
 * install run, and end with finish(), whose return is the process exit code. showUsage() reports a
 * usage text as a successful result.
 */
#include "app/CommandReport.h"

#include "core/AppVar.h"
#include "core/JsonText.h"
#include "core/ProductLayout.h"
#include "core/TextValue.h"
#include "platform/StopSignal.h"

// Sets only the exit code, result and message; folders, scope, components and changed keep what
// was filled before, so a late failure still reports what was known.
void CommandReport::set (int code, const juce::String& what, const juce::String& why)
{
    exit = code;
    result = what;
    message = why;
}

// Checks the run in precedence order: busy, then a stop signal during the files step, then a files
// failure; only when the files went in is changed set.
void CommandReport::describeRun (const InstallJob::Result& run, const juce::String& done)
{
    if (run.busy)
    {
        set (CommandLine::busy, "busy", run.files.message);
    }
    else if (run.files.stoppedBy != 0)
    {
        // The exit code is derived from the signal that stopped the files step, 128 plus its
        // number.
        set (StopSignal::exitCodeFor (run.files.stoppedBy), "stopped", run.files.message);
    }
    else if (! run.files.success)
    {
        set (CommandLine::failed, "failed", run.files.message);
    }
    else
    {
        changed = true;

        // A failed database step leaves changed true with exit 7 and a result such as "installed,
        // database step failed", since the files are already in place.
        if (run.database && ! run.database->succeeded())
        {
            exit = CommandLine::databaseFailed;
            result = done + ", database step failed";
            message = run.database->userMessage();
        }
        else
        {
            result = done;
            message = "KORVID " + juce::String (AppVar::installerVersion) + " was " + done + ".";
        }

        // A stop asked for once the items were being swapped let the change finish: it is what happened.
        if (const auto signal = StopSignal::received(); signal != 0)
            message << " " << StopSignal::nameOf (signal)
                    << " came once the files were being put in place, so the installation finished first.";

        // A default-constructed File means no earlier device was removed.
        if (run.files.removedDevice != juce::File())
        {
            removed.add (ProductLayout::componentOf (ProductItem::device));
            message << " The Max for Live device was left out, so the one installed earlier was removed: "
                    << run.files.removedDevice.getFullPathName();
        }
    }
}

int CommandReport::finish (std::ostream& out, std::ostream& err) const
{
    if (json)
    {
        // The raw objects are owned by the juce::var that wraps them: folders by the property set
        // on object, object by the var passed to JsonText.
        auto* folders = new juce::DynamicObject();
        folders->setProperty ("vst3", vst3);
        // No Max folder when the device is left out.
        folders->setProperty ("max", max.isNotEmpty() ? juce::var (max) : juce::var());
        folders->setProperty ("data", data);

        auto* object = new juce::DynamicObject();
        object->setProperty ("command", command);
        object->setProperty ("result", result);
        object->setProperty ("changed", changed);
        object->setProperty ("version", AppVar::installerVersion);
        // null when no earlier release is known.
        object->setProperty ("previous", previous.isSet() ? juce::var (previous.toStringEx()) : juce::var());
        object->setProperty ("folders", juce::var (folders));
        object->setProperty ("scope", scope ? juce::var (scopeName (*scope)) : juce::var());

        // Empty lists are left out of the object rather than written as empty arrays.
        if (! components.isEmpty())
            object->setProperty ("components", components);

        if (! removed.isEmpty())
            object->setProperty ("removed", removed);

        object->setProperty ("message", message);
        object->setProperty ("exit", exit);

        if (! differences.isEmpty())
            object->setProperty ("differences", differences);

        const auto text = JsonText::toString (juce::var (object), true);
        out << text << std::endl;

        // The file receives exactly the text written to out.
        if (reportFile.isNotEmpty())
            TextValue::toFile (reportFile).replaceWithText (text);
    }
    else
    {
        out << result << std::endl;
    }

    // The reason of a failure goes to stderr, where a person running the command reads it.
    if (exit != CommandLine::done && message.isNotEmpty())
        err << message << std::endl;

    return exit;
}

// Text mode prints the usage to out and returns done; JSON mode puts it into message with result
// "usage", so a script still gets one object.
int CommandReport::showUsage (const juce::String& text, std::ostream& out, std::ostream& err)
{
    if (! json)
    {
        out << text << std::endl;
        return CommandLine::done;
    }

    set (CommandLine::done, "usage", text);
    return finish (out, err);
}
