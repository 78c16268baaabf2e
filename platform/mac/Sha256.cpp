#include "platform/Sha256.h"

#include "platform/FileDescriptor.h"

#include <CommonCrypto/CommonDigest.h>

#include <cerrno>

// The system's own SHA-256: macOS ships no OpenSSL to open, and CommonCrypto is part of libSystem, which every
// process has loaded already.
namespace
{
CC_SHA256_CTX* contextOf (void* context) { return static_cast<CC_SHA256_CTX*> (context); }
} // namespace

Sha256::Sha256()
    : context (new CC_SHA256_CTX())
    , buffer (1024 * 1024)
{
}

Sha256::~Sha256() { delete contextOf (context); }

std::string Sha256::hash (int fd)
{
    auto* digestContext = contextOf (context);

    if (CC_SHA256_Init (digestContext) != 1)
        return {};

    FileDescriptor::willReadOnce (fd);

    for (;;)
    {
        const auto got = FileDescriptor::read (fd, buffer.data(), buffer.size());

        if (got < 0 && errno == EINTR)
            continue;

        if (got < 0)
            return {};

        if (got == 0)
            break;

        // CC_LONG is 32 bits wide; one read never passes the buffer's size.
        if (CC_SHA256_Update (digestContext, buffer.data(), (CC_LONG) got) != 1)
            return {};
    }

    unsigned char digest[CC_SHA256_DIGEST_LENGTH];

    if (CC_SHA256_Final (digest, digestContext) != 1)
        return {};

    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    text.reserve (sizeof (digest) * 2);

    for (const auto byte : digest)
    {
        text += hex[byte >> 4];
        text += hex[byte & 15];
    }

    return text;
}
