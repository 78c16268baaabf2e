#pragma once

#include "install/InstallRequest.h"
#include "install/Payload.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/** What an installation put on the machine: the release, the three destinations, when, and every file with its
    size, mode and SHA-256. Written into the product data root when an install commits; verify and uninstall work
    from it. The files come from the payload's manifest, so an install hashes nothing. */
class Receipt final
{
public:
    /** One installed file. item is "bundle", "device" or "manual"; path is relative to the item's own location:
        "Contents/..." inside the bundle folder, empty for the device and the manual, which are single files. */
    struct File
    {
        juce::String item;
        juce::String path;
        juce::int64 size = 0;
        /** The permission bits the installer gave the file (0644, 0755). */
        int mode = 0;
        /** Lower-case hex. */
        juce::String sha256;

        bool operator== (const File& other) const;
    };

    juce::String version;
    juce::File vst3Folder, maxFolder, dataRoot;
    juce::Time time;
    std::vector<File> files;

    /** Whether both describe the same release in the same folders, file for file; the time does not count. With
        a receipt that verifies, an install of the same request would change nothing. */
    bool sameInstallAs (const Receipt& other) const;

    /** Where an item lives: the bundle folder, the device file or the manual file; none for an unknown item. */
    juce::File itemFile (const juce::String& item) const;

    /** Where one of the receipt's files lives. */
    juce::File fileOf (const File& file) const;

    /** The receipt's file in a data root. */
    static juce::File fileIn (const juce::File& dataRoot);

    /** Writes the receipt durably: a temporary file, flushed, renamed over the old receipt, and the folder flushed.
        An old receipt stays as it was when this fails. */
    juce::Result write (const juce::File& dataRoot) const;

    /** The receipt in dataRoot; nothing when there is none, or when it is a link, too large, not UTF-8 or not a
        receipt. */
    static std::optional<Receipt> read (const juce::File& dataRoot);

    /** Removes the receipt in dataRoot durably; none there is fine. */
    static juce::Result remove (const juce::File& dataRoot);

    /** The receipt an install of request with payload leaves: the request's folders, the time now, and the
        release and files of the payload's manifest; no files and no version when the payload has no readable
        manifest. */
    static Receipt forInstall (const InstallRequest& request, const Payload& payload);

    static constexpr const char* fileName = "receipt.json";
    /** Far above what three items' files take. */
    static constexpr juce::int64 maxSize = 1024 * 1024;
};
