#pragma once

#include <juce_core/juce_core.h>

/** Hidden files a writer fills before it renames them into place, named prefix + pid + "-" + random hex
    + suffix. The pid in the name tells a file of a running process, which is never touched, from one that
    a killed process left behind. */
class ScratchFile final
{
public:
    /** Creates a new, empty file of this process in folder, exclusively: never one that already exists, and
        gives it in created. */
    static juce::Result create (const juce::File& folder, const juce::String& prefix, const juce::String& suffix,
                                juce::File& created);

    /** Removes the files in folder of exactly the scratch shape (with one of the extra endings, if any)
        that are plain files of this user and whose process is gone. */
    static void removeLeftovers (const juce::File& folder, const juce::String& prefix, const juce::String& suffix,
                                 const juce::StringArray& extraEndings = {});

    /** Removes plain files of this user in folder matching wildcard and isOldShape that were last written
        longer ago than age: the scratch files of releases that did not name their process. */
    static void removeOlderThan (const juce::File& folder, const juce::String& wildcard,
                                 const std::function<bool (const juce::String&)>& isOldShape, juce::RelativeTime age);

    /** Whether name is exactly prefix + pid + "-" + hex + suffix; gives the pid. */
    static bool parse (const juce::String& name, const juce::String& prefix, const juce::String& suffix, int& pid);

    /** Whether no process with that pid exists any more. */
    static bool isProcessGone (int pid);

    ScratchFile() = delete;
};
