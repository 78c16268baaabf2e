#pragma once

#include <juce_core/juce_core.h>

/** An administrator's rights: whether this process has them, and, where the platform asks the user for them
    (Windows' UAC prompt), running this program again with them. */
class Elevation final
{
public:
    /** Whether the process runs with an administrator's rights: root (also while acting for a home's owner) on
        Linux and macOS, an elevated token on Windows. */
    static bool isElevated();

    /** How a request for rights ended. */
    enum class Answer
    {
        /** The elevated program ran; its exit code is given. */
        ran,
        /** The user declined the prompt: nothing ran. */
        declined,
        /** The platform cannot ask, or the program could not be started. */
        failed
    };

    /** Where the platform can ask for rights: runs this program with args, elevated, waits for it, and gives its
        exit code in exitCode. */
    static Answer runElevated (const juce::StringArray& args, int& exitCode);

    /** Whether the user can be asked for rights from a window (Windows' UAC); elsewhere the program must be started
        with them (sudo). */
    static bool canAsk() noexcept;

    /** Names the variable that lets a test play the two answers a machine would give, which wine (always elevated)
        cannot: "standard" makes the process unelevated, "declined" also declines every prompt. Only ever takes
        rights away. */
    static constexpr const char* testVariable = "KORVID_TEST_ELEVATION";

    Elevation() = delete;
};
