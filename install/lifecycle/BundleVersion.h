#pragma once

#include "core/Version.h"
#include "platform/BundleLayout.h"

#include <juce_core/juce_core.h>

/** The release of the product already installed, as its plug-in bundle describes itself. */
class BundleVersion final
{
public:
    /** The version that the bundle Korvid.vst3 in vst3Folder names in this platform's description of itself
        (BundleLayout): Contents/Resources/moduleinfo.json on Linux and Windows, Contents/Info.plist on macOS. An
        unset version when there is no bundle or its description cannot be read: malformed, a missing key, text
        that is not valid UTF-8, a file larger than maxDescriptionSize, or anything but a plain file there (a link
        included). */
    static Version read (const juce::File& vst3Folder);

    /** The same from the description given, whatever the platform. */
    static Version read (const juce::File& vst3Folder, BundleLayout::Description description);

    /** The version that a moduleinfo.json names: the module's "Version", else the "Version" of its first
        "Audio Module Class". Unset for text that is not a JSON object, nests deeper than a description does, holds
        a number of more than 18 digits or an exponent of more than 9, or names no version. */
    static Version fromModuleInfo (const juce::String& text);

    /** The same for the bytes of a description file: unset for bytes that are not valid UTF-8. */
    static Version fromModuleInfo (const void* data, size_t size);

    /** The version that an XML property list's text names, read as read() does. */
    static Version fromPropertyList (const juce::String& text);

    /** The same for the bytes of a description file: unset for a binary property list and for bytes that are
        not valid UTF-8. */
    static Version fromPropertyList (const void* data, size_t size);

    /** A real bundle description is a few kilobytes; anything far larger is not one. */
    static constexpr juce::int64 maxDescriptionSize = 256 * 1024;
};
