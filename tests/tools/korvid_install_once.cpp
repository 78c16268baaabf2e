// korvid_install_once: one installation without a window, as any front end runs it: discovery (which
// finishes an install an earlier run left cut off), then the engine and the database step under the lock.
//
//   korvid_install_once --vst3 DIR --max DIR     install the embedded release into DIR and DIR
//   korvid_install_once --recover-only           discovery alone
//
// HOME decides the product data root. Exit: 0 installed, 1 failed, 5 another installation holds the lock,
// 7 the files are in place but the database step failed. The outcome's text goes to stdout.
#include "core/HomeOwner.h"
#include "install/lifecycle/Discovery.h"
#include "install/lifecycle/InstallJob.h"

#include <iostream>

int main (int argc, char** argv)
{
    juce::String vst3, max;
    bool recoverOnly = false;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);

        if (arg == "--vst3" && i + 1 < argc)
            vst3 = argv[++i];
        else if (arg == "--max" && i + 1 < argc)
            max = argv[++i];
        else if (arg == "--recover-only")
            recoverOnly = true;
        else
        {
            std::cerr << "usage: korvid_install_once (--vst3 DIR --max DIR | --recover-only)\n";
            return 2;
        }
    }

    if (const auto acting = HomeOwner::actAsHomeOwner(); acting.failed())
    {
        std::cout << acting.getErrorMessage() << std::endl;
        return 1;
    }

    const auto found = Discovery::discover();

    if (recoverOnly)
        return 0;

    InstallRequest request;
    request.dataLocation = found.dataLocation;
    request.dataPath = found.dataPath;
    request.pluginPath = vst3.isNotEmpty() ? vst3 : found.pluginPath;
    request.maxPath = max.isNotEmpty() ? max : found.maxPath;

    InstallJob run;
    const auto result = run.run (request);

    if (result.busy)
    {
        std::cout << result.files.message << std::endl;
        return 5;
    }

    if (! result.files.success)
    {
        std::cout << result.files.message << std::endl;
        return 1;
    }

    if (result.database && ! result.database->succeeded())
    {
        std::cout << result.database->userMessage() << std::endl;
        return 7;
    }

    std::cout << "installed" << std::endl;
    return 0;
}
