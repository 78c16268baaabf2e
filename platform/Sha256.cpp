#include "platform/Sha256.h"

#include "platform/FileDescriptor.h"

#include <openssl/evp.h>

#include <cerrno>

namespace
{
EVP_MD_CTX* contextOf (void* context) { return static_cast<EVP_MD_CTX*> (context); }
} // namespace

Sha256::Sha256()
    : context (EVP_MD_CTX_new())
    , buffer (1024 * 1024)
{
}

Sha256::~Sha256() { EVP_MD_CTX_free (contextOf (context)); }

std::string Sha256::hash (int fd)
{
    auto* digestContext = contextOf (context);

    if (digestContext == nullptr || EVP_DigestInit_ex (digestContext, EVP_sha256(), nullptr) != 1)
        return {};

    // Read once, front to back: the kernel reads ahead further.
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

        if (EVP_DigestUpdate (digestContext, buffer.data(), (size_t) got) != 1)
            return {};
    }

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;

    if (EVP_DigestFinal_ex (digestContext, digest, &length) != 1)
        return {};

    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    text.reserve (length * 2);

    for (unsigned int i = 0; i < length; ++i)
    {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 15];
    }

    return text;
}
