#include "platform/PathSyntax.h"

const char* const PathSyntax::separator = "\\";

bool PathSyntax::isAbsolute (const juce::String& path)
{
    const auto isSeparator = [] (juce::juce_wchar c) { return c == '\\' || c == '/'; };
    return (path.length() >= 3 && juce::CharacterFunctions::isLetter (path[0]) && path[1] == ':'
            && isSeparator (path[2]))
           || (path.length() >= 3 && isSeparator (path[0]) && isSeparator (path[1]) && ! isSeparator (path[2]));
}

PathSyntax::Rooted PathSyntax::split (const juce::String& path)
{
    // As Windows reads a path: either separator, a drive's root or a share as the root that ".." stops at,
    // relative to the working folder otherwise (a path starting at "\\" lies on the working folder's drive).
    auto text = path.replaceCharacter ('/', '\\');
    const auto working = juce::File::getCurrentWorkingDirectory().getFullPathName();

    if (! isAbsolute (text))
        text = text.startsWithChar ('\\') ? working.substring (0, 2) + text : working + "\\" + text;

    if (text.startsWith ("\\\\"))
    {
        // \\server\share: both names belong to the root.
        const auto parts = juce::StringArray::fromTokens (text.substring (2), "\\", "");
        const auto root = "\\\\" + parts[0] + "\\" + parts[1];
        return { root, parts.size() > 2 ? text.substring (root.length()) : juce::String() };
    }

    return { text.substring (0, 2).toUpperCase(), text.substring (2) };
}

bool PathSyntax::isPlainName (const juce::String& name)
{
    // "C:x" names a drive's working folder and "name:x" a stream of the file "name".
    return ! name.containsChar (':');
}
