/*
 * Holds the checks the command runners make, each returning false after filling the report with an
 * exit code and reason, so the caller only has to finish the report. start() has to run before
 * receiptFor(): it makes the installer act as the home owner and sets report.data, from which the
 * current user's receipt folder is taken. startInstalled() chains the scope check, start() and
 * receiptFor() for commands that work on an existing installation.
 */
#include "app/CommandSteps.h"

#include "core/AppPath.h"
#include "core/HomeOwner.h"
#include "core/TextValue.h"
#include "platform/Elevation.h"
#include "platform/FileSystem.h"
#include "platform/StopSignal.h"

namespace
{
/** Where the receipt of a scope's installation is kept. */
juce::File recordsOf (InstallScope scope, const CommandReport& report)
{
    // The current user's records come from report.data, so this gives the right folder only after
    // start() has set it.
    return scope == InstallScope::allUsers ? AppPath::getMachineDirectory() : TextValue::toFile (report.data);
}
} // namespace

// verb completes the message, e.g. "to install: add --accept-licence".
bool CommandSteps::licenceAccepted (const OptionParser::Options& options, CommandReport& report,
                                    const juce::String& verb)
{
    if (options.flags.contains ("--accept-licence"))
        return true;

    report.set (CommandLine::usage, "licence not accepted",
                "The licence agreement must be accepted to " + verb + ": add --accept-licence.");
    return false;
}

bool CommandSteps::scopeAsked (const OptionParser::Options& options, CommandReport& report,
                               std::optional<InstallScope>& scope)
{
    // Giving neither flag leaves scope unset, and each caller picks its own default.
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

bool CommandSteps::mayWorkFor (InstallScope scope, CommandReport& report, const juce::String& verb)
{
    // Work for the current user passes at once; work for all users passes only when the process is
    // already elevated.
    if (scope != InstallScope::allUsers || Elevation::isElevated())
        return true;

    report.set (CommandLine::failed, "failed",
                "To " + verb
                    + " KORVID for all users, the installer needs an administrator's rights: run it as "
                      "administrator (elevated on Windows, with sudo elsewhere), or "
                    + verb + " for yourself alone with --current-user. Nothing was changed.");
    return false;
}

bool CommandSteps::start (CommandReport& report, Discovery::Result& found)
{
    // Acting as the home owner comes first, so discovery runs as that user.
    if (const auto acting = HomeOwner::actAsHomeOwner(); acting.failed())
    {
        report.set (CommandLine::failed, "failed", acting.getErrorMessage());
        return false;
    }

    found = Discovery::discover();
    // Later steps take the current user's records folder from this path.
    report.data = found.dataPath;
    return true;
}

bool CommandSteps::stopAsked (CommandReport& report)
{
    const auto signal = StopSignal::received();

    if (signal == 0)
        return false;

    // changed is cleared so a stop taken here never reports a change.
    report.changed = false;
    report.set (StopSignal::exitCodeFor (signal), "stopped",
                "Stopped by " + StopSignal::nameOf (signal) + " before anything was changed. Nothing was changed.");
    return true;
}

std::optional<Receipt> CommandSteps::receiptFor (CommandReport& report, std::optional<InstallScope> asked,
                                                 juce::File& records)
{
    std::optional<Receipt> receipt;
    // With no scope asked, the user's records are used, unless nothing at all is at the user's
    // receipt path and something is at the all-users one.
    auto scope = asked.value_or (InstallScope::currentUser);

    // Anything at the user's receipt, even a link or a folder, is the user's to answer for.
    if (FileInfo info; ! asked && ! FileSystem::lookAt (Receipt::fileIn (recordsOf (scope, report)), info)
                       && FileSystem::lookAt (Receipt::fileIn (recordsOf (InstallScope::allUsers, report)), info))
        scope = InstallScope::allUsers;

    // records is set for the caller before reading, so it names where the receipt was sought even
    // when reading fails.
    records = recordsOf (scope, report);
    report.scope = scope;

    // A failed read means a receipt is there but unusable; a successful read with no receipt means
    // none exists.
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
        // The empty optional here matches the failure returns; the report's exit code, 6 rather
        // than 8, tells them apart.
        return receipt;
    }

    // A receipt this run may not work from is one that cannot be used, as the exit codes say.
    if (const auto trusted = receipt->checkFoldersForRoot(); trusted.failed())
    {
        report.set (CommandLine::receiptUnreadable, "receipt unreadable", trusted.getErrorMessage());
        return std::nullopt;
    }

    // Only a usable receipt fills the folders; the Max folder stays empty when the device is not
    // one of its items.
    report.vst3 = receipt->vst3Folder.getFullPathName();
    report.max = receipt->hasItem (ProductItem::device) ? receipt->maxFolder.getFullPathName() : juce::String();
    report.components = receipt->components();
    report.previous = Version (receipt->version);
    return receipt;
}

std::optional<Receipt> CommandSteps::startInstalled (const OptionParser::Options& options, CommandReport& report,
                                                     Discovery::Result& found, juce::File& records)
{
    std::optional<InstallScope> asked;

    // The scope check comes first, so asking for both scopes stops before start() changes whom the
    // installer acts as.
    if (! scopeAsked (options, report, asked) || ! start (report, found))
        return std::nullopt;

    return receiptFor (report, asked, records);
}
