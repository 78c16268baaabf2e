#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

/** The platform's own SHA-256, one digest at a time: libcrypto on Linux, BCrypt on Windows, CommonCrypto on macOS. */
class Sha256Digest final
{
public:
    static constexpr size_t size = 32;

    Sha256Digest();
    ~Sha256Digest();

    /** Starts a new digest; false when the platform's hash cannot be had. */
    bool begin();
    bool add (const void* bytes, size_t count);
    /** Ends the digest that begin() started and writes its size bytes. */
    bool finish (unsigned char* digest);

private:
    /** The platform's state of the hash, made once and used for every digest. */
    void* context = nullptr;

    JUCE_DECLARE_NON_COPYABLE (Sha256Digest)
};
