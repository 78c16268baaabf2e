#include "platform/Sha256Digest.h"

#include "platform/windows/Win32.h"

#include <algorithm>
#include <bcrypt.h>

// Windows' own SHA-256 (BCrypt): there is no OpenSSL for mingw in Debian, and BCrypt uses the CPU's SHA
// instructions where there are some.
namespace
{
struct Context
{
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE running = nullptr;
};

Context& contextOf (void* context) { return *static_cast<Context*> (context); }
} // namespace

Sha256Digest::Sha256Digest()
    : context (new Context())
{
    // mingw-w64's headers lack the ready-made BCRYPT_SHA256_ALG_HANDLE; the provider is opened once here.
    if (! BCRYPT_SUCCESS (
            ::BCryptOpenAlgorithmProvider (&contextOf (context).algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
        contextOf (context).algorithm = nullptr;
}

Sha256Digest::~Sha256Digest()
{
    auto& state = contextOf (context);

    if (state.running != nullptr)
        ::BCryptDestroyHash (state.running);

    if (state.algorithm != nullptr)
        ::BCryptCloseAlgorithmProvider (state.algorithm, 0);

    delete &state;
}

bool Sha256Digest::begin()
{
    auto& state = contextOf (context);

    if (state.running != nullptr)
    {
        ::BCryptDestroyHash (state.running);
        state.running = nullptr;
    }

    return state.algorithm != nullptr
           && BCRYPT_SUCCESS (::BCryptCreateHash (state.algorithm, &state.running, nullptr, 0, nullptr, 0, 0));
}

bool Sha256Digest::add (const void* bytes, size_t count)
{
    // One call takes at most 4 GiB.
    auto* next = static_cast<PUCHAR> (const_cast<void*> (bytes));

    while (count > 0)
    {
        const auto part = (ULONG) std::min<size_t> (count, 1u << 30);

        if (! BCRYPT_SUCCESS (::BCryptHashData (contextOf (context).running, next, part, 0)))
            return false;

        next += part;
        count -= part;
    }

    return true;
}

bool Sha256Digest::finish (unsigned char* digest)
{
    auto& state = contextOf (context);
    const auto done = BCRYPT_SUCCESS (::BCryptFinishHash (state.running, digest, (ULONG) size, 0));
    ::BCryptDestroyHash (state.running);
    state.running = nullptr;
    return done;
}
