#pragma once

#include <cstddef>

/** The bytes the installer puts on the machine: the device archive, the plug-in bundle archive and the
    manual, with the manifest that describes what they install. Nothing is copied; the pointers must stay valid while an installation runs. */
struct Payload final
{
    const char* deviceZip = nullptr;
    size_t deviceZipSize = 0;
    const char* bundleZip = nullptr;
    size_t bundleZipSize = 0;
    const char* manual = nullptr;
    size_t manualSize = 0;
    /** manifest.json, made with the payload: every file an install puts down, with its size, mode and
        SHA-256, and the release. Null for a payload that carries none. */
    const char* manifest = nullptr;
    size_t manifestSize = 0;

    /** True when the bytes are read-only pages backed by a file: the program's own image, or a file
        mapped into memory. The system can drop such pages once they have been read and load them
        again from the file if they are read once more. */
    bool fileBacked = false;

    /** The payload compiled into the installer. */
    static Payload embedded();

    /** Hands the whole pages inside [begin, end) back to the system when the bytes are file backed;
        does nothing otherwise. Only ever frees memory, never changes what is read. */
    void releasePages (const void* begin, const void* end) const noexcept;
};
