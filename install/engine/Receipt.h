#pragma once

#include "core/InstallScope.h"
#include "core/ProductLayout.h"
#include "install/engine/InstallRequest.h"
#include "install/engine/Payload.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/** What an installation put on the machine: the release, the three destinations, when, and every file with its
    size, mode and SHA-256. Written into the product data root when an install commits; verify and uninstall work
    from it. The files come from the payload's manifest, so an install hashes nothing. */
class Receipt final
{
public:
    /** One installed file. path is relative to its item's own location: "Contents/..." inside the bundle folder,
        empty for the device and the manual, which are single files. */
    struct File
    {
        ProductItem item = ProductItem::bundle;
        juce::String path;
        juce::int64 size = 0;
        /** The permission bits the installer gave the file (0644, 0755). */
        int mode = 0;
        /** Lower-case hex. */
        juce::String sha256;

        bool operator== (const File& other) const;
    };

    juce::String version;
    /** For whom the install was made; a receipt without one is the user's own. */
    InstallScope scope = InstallScope::currentUser;
    /** The copy of the installer kept where Apps & features runs it to uninstall; none where the platform keeps
        none (Linux, macOS). */
    juce::File uninstaller;
    /** maxFolder is none when the device was left out. */
    juce::File vst3Folder, maxFolder, dataRoot;
    juce::Time time;
    std::vector<File> files;
    /** Whether the product database step completed for this install: the folders are recorded in its settings.
        Until then an install of the same release still has that step to do. */
    bool databaseRecorded = false;

    /** Whether both describe the same release in the same folders, file for file; the time does not count. With
        a receipt that verifies, an install of the same request would change nothing. */
    bool sameInstallAs (const Receipt& other) const;

    /** Whether the install put in that item (the bundle, the device or the manual): some file of it is listed. */
    bool hasItem (ProductItem item) const;

    /** What the install put in, by the names the command line uses: "vst3", "manual" and, when the Max for Live
        device was chosen, "max". */
    juce::StringArray components() const;

    /** Where an item lives: the bundle folder, the device file, the manual file or the kept uninstaller. */
    juce::File itemFile (ProductItem item) const;

    /** Where one of the receipt's files lives. */
    juce::File fileOf (const File& file) const;

    /** The receipt's file in a data root. */
    static juce::File fileIn (const juce::File& dataRoot);

    /** Writes the receipt durably: a temporary file, flushed, renamed over the old receipt, and the folder flushed.
        An old receipt stays as it was when this fails. */
    juce::Result write (const juce::File& dataRoot) const;

    /** Reads the receipt in dataRoot into receipt: nothing and ok when there is none. Fails, with receipt empty,
        when the file there cannot be trusted as one (a link, not a plain file, too large, not UTF-8, not a
        receipt), saying which of these it is. */
    static juce::Result read (const juce::File& dataRoot, std::optional<Receipt>& receipt);

    /** The receipt in dataRoot, for callers that need not say why there is none: nothing when there is none or
        when it cannot be trusted. */
    static std::optional<Receipt> read (const juce::File& dataRoot);

    /** The receipt as the JSON object it is written as, and back; fromVar fails, with the reason, for an object
        that is not a whole receipt. */
    juce::var toVar() const;
    static juce::Result fromVar (const juce::var& json, std::optional<Receipt>& receipt);

    /** Run for another user's home, a receipt is that user's to write: fails on the first of its folders root must
        not work in (anything outside the home but the system plug-in folder), with a refusal that names it. */
    juce::Result checkFoldersForRoot() const;

    /** Removes the receipt in dataRoot durably; none there is fine. */
    static juce::Result remove (const juce::File& dataRoot);

    /** After the product database step of an install of request succeeded: the receipt that install left in
        dataRoot says so, durably. Nothing is written when the receipt there is another install's. */
    static juce::Result noteDatabaseRecorded (const juce::File& dataRoot, const InstallRequest& request);

    /** The receipt an install of request with payload leaves: the request's folders, the time now, and the
        release and files of the payload's manifest; no files and no version when the payload has no readable
        manifest. */
    static Receipt forInstall (const InstallRequest& request, const Payload& payload);

    static constexpr const char* fileName = "receipt.json";
    /** Far above what three items' files take. */
    static constexpr juce::int64 maxSize = 1024 * 1024;
};
