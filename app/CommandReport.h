#pragma once

#include "app/CommandLine.h"
#include "core/InstallScope.h"
#include "core/Version.h"
#include "install/lifecycle/InstallJob.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <ostream>

/** What one command did, as the plain outcome line and as the JSON object. */
struct CommandReport final
{
    juce::String command;
    int exit = CommandLine::done;
    juce::String result;
    bool changed = false;
    Version previous;
    juce::String vst3, max, data;
    /** For whom the install is (or was) made; none before that is known. */
    std::optional<InstallScope> scope;
    /** What is (or would be) installed: "vst3", "manual" and "max"; removed says what an install took out. */
    juce::StringArray components, removed;
    juce::String message;
    /** verify's differing paths, each "missing", "changed" or "unexpected" and the full path. */
    juce::StringArray differences;
    bool json = false;
    /** Where the JSON object goes too: the window that started this run elevated reads it there. */
    juce::String reportFile;

    /** How the command ends when it stops early. */
    void set (int code, const juce::String& what, const juce::String& why);

    /** Fills the report from an install run's outcome; success reads as done. */
    void describeRun (const InstallJob::Result& run, const juce::String& done);

    /** Writes the report (the outcome line, or the JSON object) to out and the reason of a failure to err; returns
        the exit code. */
    int finish (std::ostream& out, std::ostream& err) const;

    /** A command's or the whole usage, as text or as the JSON object; exits done. */
    int showUsage (const juce::String& text, std::ostream& out, std::ostream& err);
};
