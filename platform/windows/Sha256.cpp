#include "platform/Sha256.h"

#include "platform/FileDescriptor.h"
#include "platform/windows/Win32.h"

#include <bcrypt.h>
#include <cerrno>

// Windows' own SHA-256 (BCrypt): there is no OpenSSL for mingw in Debian, and BCrypt uses the CPU's SHA
// instructions where there are some.
Sha256::Sha256()
    : context (nullptr)
    , buffer (1024 * 1024)
{
    // mingw-w64's headers lack the ready-made BCRYPT_SHA256_ALG_HANDLE; the provider is opened once here.
    BCRYPT_ALG_HANDLE algorithm = nullptr;

    if (BCRYPT_SUCCESS (::BCryptOpenAlgorithmProvider (&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
        context = algorithm;
}

Sha256::~Sha256()
{
    if (context != nullptr)
        ::BCryptCloseAlgorithmProvider (context, 0);
}

std::string Sha256::hash (int fd)
{
    BCRYPT_HASH_HANDLE digestContext = nullptr;

    if (context == nullptr
        || ! BCRYPT_SUCCESS (::BCryptCreateHash (context, &digestContext, nullptr, 0, nullptr, 0, 0)))
        return {};

    bool ok = true;

    for (;;)
    {
        const auto got = FileDescriptor::read (fd, buffer.data(), buffer.size());

        if (got < 0 && errno == EINTR)
            continue;

        if (got < 0)
        {
            ok = false;
            break;
        }

        if (got == 0)
            break;

        if (! BCRYPT_SUCCESS (::BCryptHashData (digestContext, buffer.data(), (ULONG) got, 0)))
        {
            ok = false;
            break;
        }
    }

    unsigned char digest[32];
    ok = ok && BCRYPT_SUCCESS (::BCryptFinishHash (digestContext, digest, sizeof (digest), 0));
    ::BCryptDestroyHash (digestContext);

    if (! ok)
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
