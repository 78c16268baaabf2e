#pragma once

#include <juce_core/juce_core.h>

/** How the system reads the text of a path: where its root ends, what separates its parts and what a name in it
    may hold. Only the text is read; nothing is looked up. */
class PathSyntax final
{
public:
    /** What separates the parts of a path the system writes. */
    static const char* const separator;

    /** Whether a path, as a receipt or record stores it, starts at a root: "/" on Linux and macOS; a drive's root
        ("C:\\", "C:/") or a share ("\\\\server\\share") on Windows. */
    static bool isAbsolute (const juce::String& path);

    /** A path split at its root: the root, which ".." does not go above (empty on Linux and macOS, where it is the
        separator alone), and the parts below it, joined by separator. */
    struct Rooted
    {
        juce::String root;
        juce::String belowRoot;
    };

    /** A typed path, taken as the system takes it, relative to the working folder unless it starts at a root, and
        split at that root. The parts below it are as typed: "." and ".." are the caller's to resolve. */
    static Rooted split (const juce::String& path);

    /** Whether a name, one part of a path, names an entry of the folder it is joined to and nothing else. Every name
        does on Linux and macOS. */
    static bool isPlainName (const juce::String& name);

    PathSyntax() = delete;
};
