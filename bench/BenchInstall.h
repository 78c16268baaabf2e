#pragma once

#include "BenchSupport.h"
#include "core/AppPath.h"
#include "core/AppVar.h"
#include "install/engine/InstallTransaction.h"

#include <cstdio>

/** One installation of payload into fresh folders below root, as the window would ask for it, timed;
    the duration in ms, or -1 after a failure (whose message goes to stderr). */
inline double timedInstall (const juce::File& root, const Payload& payload, const InstallProgress& progress)
{
    AppVar::set (AppVar::builtCompanyName, AppVar::builtProductName);
    const auto user = root.getChildFile ("user");
    const auto max = root.getChildFile ("Max MIDI Effect");
    max.createDirectory();

    InstallRequest request;
    request.dataLocation = DataLocation::user;
    // The data folder where the engine expects it below that root, on every platform.
    request.dataPath = AppPath::getDataDirectory (user).getFullPathName();
    request.pluginPath = root.getChildFile ("VST3").getFullPathName();
    request.maxPath = max.getFullPathName();
    request.payload = payload;

    InstallTransaction installer (request);
    installer.userRoot = user;
    installer.commonRoot = root.getChildFile ("common");

    const auto start = BenchSupport::Clock::now();
    const auto outcome = installer.install (progress);
    const auto ms = BenchSupport::msSince (start);

    if (! outcome.success)
        std::fprintf (stderr, "install failed: %s\n", outcome.message.toRawUTF8());

    return outcome.success ? ms : -1.0;
}
