/*
 * Runs the uninstall command. Without --yes it asks in a desktop box, and refuses when there is no
 * display or the answer is no. It then finds the installation and locks every folder that belongs
 * to it. Before starting, it checks once more for a stop request, then hands the receipt to
 * Uninstaller and fills in the report from the outcome.
 */
#include "app/UninstallCommand.h"

#include "app/CommandSteps.h"
#include "install/engine/InstallLock.h"
#include "install/lifecycle/Uninstaller.h"
#include "platform/StopSignal.h"

#include <juce_gui_basics/juce_gui_basics.h>

bool UninstallCommand::confirmRemoval()
{
    // JUCE sets up its windowing system fully (atoms, error handler) only in a standalone program.
    if (juce::JUCEApplicationBase::createInstance == nullptr)
        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };

    // The initialiser sets up JUCE's GUI side only for as long as this call lasts.
    const juce::ScopedJuceInitialiser_GUI gui;
    int answer = 0;

    // The box does not block. Its callback stores the button pressed and stops the dispatch loop,
    // and without that stop runDispatchLoop below would never return.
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
    // OK gives 1, while Cancel or closing the box gives 0, so only OK confirms.
    return answer != 0;
}

int UninstallCommand::run (const OptionParser::Options& options, CommandReport& report, std::ostream& out,
                           std::ostream& err)
{
    // Asked before the installer settles whom it acts as: the display belongs to whoever started it.
    if (! options.flags.contains ("--yes"))
    {
        if (! CommandLine::hasDisplay() || ! confirmRemoval())
        {
            report.set (CommandLine::usage, "not confirmed", "Nothing was removed: confirm with --yes.");
            return report.finish (out, err);
        }
    }

    const StopSignal::Scope watchingForStop;
    Discovery::Result found;
    juce::File records;
    const auto receipt = CommandSteps::startInstalled (options, report, found, records);

    if (! receipt || ! CommandSteps::mayWorkFor (receipt->scope, report, "uninstall"))
        return report.finish (out, err);

    // The lock covers the plug-in, data and records folders, and the Max folder only when the
    // report names one.
    juce::StringArray folders{ report.vst3, report.data, records.getFullPathName() };

    if (report.max.isNotEmpty())
        folders.add (report.max);

    const InstallLock lock (folders);

    if (! lock.isHeld())
    {
        // If another process holds the lock, the result is "busy". Any other reason for not
        // getting the lock is a failure, reported with its cause.
        if (lock.isHeldByAnother())
            report.set (CommandLine::busy, "busy", InstallLock::busyMessage);
        else
            report.set (CommandLine::failed, "failed", lock.whyNotHeld());

        return report.finish (out, err);
    }

    // Once the items are being set aside, the removal is finished or undone as a whole; a stop request waits.
    if (CommandSteps::stopAsked (report))
        return report.finish (out, err);

    Uninstaller uninstaller;
    const auto outcome = uninstaller.uninstall (*receipt, records);

    if (! outcome.success)
    {
        report.set (CommandLine::failed, "failed", outcome.message);
        return report.finish (out, err);
    }

    report.changed = true;
    report.result = "removed";
    report.message = outcome.message;
    return report.finish (out, err);
}
