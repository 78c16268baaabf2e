#include "platform/PathSyntax.h"

const char* const PathSyntax::separator = "/";

bool PathSyntax::isAbsolute (const juce::String& path) { return path.startsWithChar ('/'); }

PathSyntax::Rooted PathSyntax::split (const juce::String& path)
{
    // As the kernel reads a path: relative to the working folder unless it starts at the root.
    return { {},
             path.startsWithChar ('/') ? path
                                       : juce::File::getCurrentWorkingDirectory().getFullPathName() + "/" + path };
}

bool PathSyntax::isPlainName (const juce::String&) { return true; }
