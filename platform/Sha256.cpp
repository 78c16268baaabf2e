#include "platform/Sha256.h"

#include "platform/FileDescriptor.h"

#include <openssl/evp.h>

#include <cerrno>
#include <dlfcn.h>

namespace
{
/** libcrypto, opened the first time a hash is asked for. Linked as usual, it would be loaded, relocated and
    initialised at every start of the window, which never hashes: a few milliseconds before anything shows. */
struct Crypto
{
    decltype (&EVP_MD_CTX_new) newContext = nullptr;
    decltype (&EVP_MD_CTX_free) freeContext = nullptr;
    decltype (&EVP_sha256) sha256 = nullptr;
    decltype (&EVP_DigestInit_ex) init = nullptr;
    decltype (&EVP_DigestUpdate) update = nullptr;
    decltype (&EVP_DigestFinal_ex) final = nullptr;

    bool isLoaded() const
    {
        return newContext != nullptr && freeContext != nullptr && sha256 != nullptr && init != nullptr
               && update != nullptr && final != nullptr;
    }

    static const Crypto& get()
    {
        static const Crypto crypto = load();
        return crypto;
    }

private:
    template <typename Function>
    static void find (void* library, const char* name, Function& function)
    {
        function = reinterpret_cast<Function> (dlsym (library, name));
    }

    static Crypto load()
    {
        Crypto crypto;

        // Never closed: the hashes of the whole run use it.
        auto* library = dlopen (KORVID_LIBCRYPTO, RTLD_NOW | RTLD_LOCAL);

        if (library == nullptr)
            return crypto;

        find (library, "EVP_MD_CTX_new", crypto.newContext);
        find (library, "EVP_MD_CTX_free", crypto.freeContext);
        find (library, "EVP_sha256", crypto.sha256);
        find (library, "EVP_DigestInit_ex", crypto.init);
        find (library, "EVP_DigestUpdate", crypto.update);
        find (library, "EVP_DigestFinal_ex", crypto.final);
        return crypto;
    }
};

EVP_MD_CTX* contextOf (void* context) { return static_cast<EVP_MD_CTX*> (context); }
} // namespace

Sha256::Sha256()
    : context (Crypto::get().isLoaded() ? Crypto::get().newContext() : nullptr)
    , buffer (1024 * 1024)
{
}

Sha256::~Sha256()
{
    if (context != nullptr)
        Crypto::get().freeContext (contextOf (context));
}

std::string Sha256::hash (int fd)
{
    const auto& crypto = Crypto::get();
    auto* digestContext = contextOf (context);

    if (digestContext == nullptr || crypto.init (digestContext, crypto.sha256(), nullptr) != 1)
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

        if (crypto.update (digestContext, buffer.data(), (size_t) got) != 1)
            return {};
    }

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;

    if (crypto.final (digestContext, digest, &length) != 1)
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
