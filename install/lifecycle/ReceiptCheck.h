#pragma once

#include "install/engine/Receipt.h"

#include <juce_core/juce_core.h>

/** Compares what stands on the disk with a receipt: every listed file is read and hashed (SHA-256, platform/Sha256:
    OpenSSL's libcrypto, Windows' BCrypt or macOS's CommonCrypto), nothing is followed through a link, and the bundle
    folder is searched for what the receipt does not list. */
class ReceiptCheck final
{
public:
    /** The differing paths, full, each list in the receipt's order (unexpected ones in name order). */
    struct Result
    {
        /** Listed files that are not there. */
        juce::StringArray missing;
        /** Listed files whose size, mode or SHA-256 differ, or that are no plain file (a link, a folder). */
        juce::StringArray changed;
        /** Entries inside the bundle folder that the receipt does not list: files, links, and folders that hold
            no listed file. */
        juce::StringArray unexpected;

        bool isIntact() const noexcept { return missing.isEmpty() && changed.isEmpty() && unexpected.isEmpty(); }
    };

    static Result verify (const Receipt& receipt);

    /** The SHA-256 of the plain file at path, opened without following a link at its own name, as lower-case hex;
        empty when it cannot be read. */
    static juce::String sha256Of (const juce::File& path);

    ReceiptCheck() = delete;
};
