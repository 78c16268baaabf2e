#pragma once

#include <juce_core/juce_core.h>

/** Folders whose entries survive a power cut: a new folder counts only once its parent has been flushed,
    and a name placed in a folder only once that folder has. */
class DurableFolder final
{
public:
    /** Creates folder with its missing parents, each made durable in its own parent before the next level
        is made inside it. An existing folder is left as it is. */
    static juce::Result create (const juce::File& folder);

    /** Flushes a folder's entries to the disk. */
    static juce::Result sync (const juce::File& folder);

    DurableFolder() = delete;
};
