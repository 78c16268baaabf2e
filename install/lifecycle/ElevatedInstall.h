#pragma once

#include "install/engine/InstallRequest.h"
#include "install/lifecycle/InstallJob.h"

#include <juce_core/juce_core.h>

/** An install for all users started by a window without an administrator's rights: the same program runs it,
    elevated, as one whole install (the files, the receipt, the system's entry, the database step), so it stays
    all or nothing. The user's own folders (the device's folder, the data folder with the manual and the product
    database) are named on its command line: elevated with another account's password, the program would
    otherwise find that account's. */
class ElevatedInstall final
{
public:
    enum class Answer
    {
        ran,
        declined,
        failed
    };

    struct Outcome
    {
        Answer answer = Answer::failed;
        /** How the elevated install ended, as a run in this process would say it. */
        InstallJob::Result result;
    };

    /** Runs request elevated and waits for it. */
    static Outcome run (const InstallRequest& request);

    /** The arguments the elevated program is started with; report is where it leaves its JSON object. */
    static juce::StringArray argumentsFor (const InstallRequest& request, const juce::File& report);

    ElevatedInstall() = delete;
};
