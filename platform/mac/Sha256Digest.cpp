#include "platform/Sha256Digest.h"

#include <CommonCrypto/CommonDigest.h>

#include <algorithm>

// The system's own SHA-256: macOS ships no OpenSSL to open, and CommonCrypto is part of libSystem, which every
// process has loaded already.
namespace
{
CC_SHA256_CTX* contextOf (void* context) { return static_cast<CC_SHA256_CTX*> (context); }
} // namespace

Sha256Digest::Sha256Digest()
    : context (new CC_SHA256_CTX())
{
}

Sha256Digest::~Sha256Digest() { delete contextOf (context); }

bool Sha256Digest::begin() { return CC_SHA256_Init (contextOf (context)) == 1; }

bool Sha256Digest::add (const void* bytes, size_t count)
{
    // CC_LONG is 32 bits wide.
    const auto* next = static_cast<const unsigned char*> (bytes);

    while (count > 0)
    {
        const auto part = (CC_LONG) std::min<size_t> (count, 1u << 30);

        if (CC_SHA256_Update (contextOf (context), next, part) != 1)
            return false;

        next += part;
        count -= part;
    }

    return true;
}

bool Sha256Digest::finish (unsigned char* digest) { return CC_SHA256_Final (digest, contextOf (context)) == 1; }
