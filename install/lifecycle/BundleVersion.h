#pragma once

#include "core/Version.h"

#include <juce_core/juce_core.h>

/** The release of the product already installed, as its plug-in bundle describes itself. */
class BundleVersion final
{
public:
    /** The version in Contents/Info.plist of the bundle Korvid.vst3 in vst3Folder: the
        CFBundleShortVersionString, else the CFBundleVersion. An unset version when there is no
        bundle or its description cannot be read: a binary or malformed property list, a missing
        key, text that is not valid UTF-8, a file larger than maxDescriptionSize, or anything but a plain file
        there. */
    static Version read (const juce::File& vst3Folder);

    /** The version that an XML property list's text names, read as read() does. */
    static Version fromPropertyList (const juce::String& text);

    /** The same for the bytes of a description file: unset for a binary property list and for bytes that are
        not valid UTF-8. */
    static Version fromPropertyList (const void* data, size_t size);

    /** A real bundle description is a few kilobytes; anything far larger is not one. */
    static constexpr juce::int64 maxDescriptionSize = 256 * 1024;
};
