#pragma once

#include <juce_core/juce_core.h>

#include <string>

/** Paths as Windows' wide-character calls take them: UTF-16, absolute, normalised, and in the \\?\ form that lifts
    the MAX_PATH limit of 260 characters. The engine's paths are UTF-8 throughout. */
class WidePath final
{
public:
    static std::wstring fromUtf8 (const char* text);
    static std::string toUtf8 (const wchar_t* text, size_t length);
    static std::string toUtf8 (const std::wstring& text) { return toUtf8 (text.data(), text.size()); }

    /** The path (UTF-8, / or \ as separators) made absolute and normalised, with the \\?\ prefix: "." goes and ".."
        takes away the name before it, as Windows itself reads a path. A relative path is taken from the current
        folder. Empty when the path is empty or cannot be made whole. */
    static std::wstring forSystem (const char* path);
    static std::wstring forSystem (const juce::File& path);

    /** A name or a relative path below a folder given in the form forSystem() makes; an absolute path is taken as it
        is, as openat does. */
    static std::wstring below (const std::wstring& folder, const char* name);

    /** The path as a user reads it: without the \\?\ prefix. */
    static std::wstring shown (const std::wstring& systemPath);

    /** The folder that holds path; path itself for a root. */
    static std::wstring parentOf (const std::wstring& systemPath);

    /** Whether the last name of the path starts with a dot: a name the engine means to be hidden, which Windows
        hides only through the hidden attribute. */
    static bool isHiddenName (const std::wstring& systemPath);

    WidePath() = delete;
};
