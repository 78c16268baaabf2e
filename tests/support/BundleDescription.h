#pragma once

#include "platform/BundleLayout.h"

#include <juce_core/juce_core.h>

/** An installed release as the platform's bundle describes itself: Contents/Resources/moduleinfo.json on Linux and
    Windows, Contents/Info.plist on macOS. */
struct BundleDescription
{
    /** The description's file inside the bundle folder. */
    static juce::File in (const juce::File& bundle)
    {
        return bundle.getChildFile (BundleLayout::descriptionPath (BundleLayout::description()));
    }

    /** Writes a description of the given release into the bundle folder, with the folders above it. */
    static bool write (const juce::File& bundle, const juce::String& version)
    {
        const auto file = in (bundle);

        if (! file.getParentDirectory().createDirectory())
            return false;

        if (BundleLayout::description() == BundleLayout::Description::propertyList)
            return file.replaceWithText ("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                                         "<key>CFBundleShortVersionString</key><string>"
                                         + version + "</string></dict></plist>");

        return file.replaceWithText ("{\"Name\": \"Korvid\", \"Version\": \"" + version
                                     + "\", \"Factory Info\": {\"Vendor\": \"Tollbergworks\"}, \"Classes\": []}\n");
    }
};
