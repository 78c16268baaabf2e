/*
 * Computes SHA-256 through libcrypto's EVP functions, which are found by name in a library opened
 * at first use rather than linked. Crypto::get fills the function table once. Each Sha256Digest
 * makes one EVP context when built and frees it when destroyed, and every digest runs begin, add,
 * then finish on that same context.
 */
#include "platform/Sha256Digest.h"

#include <openssl/evp.h>

#include <cstring>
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

    // All six functions must be found; if any is missing, the constructor makes no context and
    // begin() returns false.
    bool isLoaded() const
    {
        return newContext != nullptr && freeContext != nullptr && sha256 != nullptr && init != nullptr
               && update != nullptr && final != nullptr;
    }

    static const Crypto& get()
    {
        // Built once on the first call, as function-local statics are; a failed load is kept and
        // not retried.
        static const Crypto crypto = load();
        return crypto;
    }

private:
    template <typename Function>
    static void find (void* library, const char* name, Function& function)
    {
        // dlsym gives nullptr for a name it cannot find, which isLoaded() then catches.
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

Sha256Digest::Sha256Digest()
    : context (Crypto::get().isLoaded() ? Crypto::get().newContext() : nullptr)
{
}

Sha256Digest::~Sha256Digest()
{
    if (context != nullptr)
        Crypto::get().freeContext (contextOf (context));
}

bool Sha256Digest::begin()
{
    // Initialising the same context again starts a fresh digest, so one context serves every file
    // in turn.
    return context != nullptr && Crypto::get().init (contextOf (context), Crypto::get().sha256(), nullptr) == 1;
}

bool Sha256Digest::add (const void* bytes, size_t count)
{
    return Crypto::get().update (contextOf (context), bytes, count) == 1;
}

bool Sha256Digest::finish (unsigned char* digest)
{
    unsigned char full[EVP_MAX_MD_SIZE];
    unsigned int length = 0;

    // The result must be exactly 32 bytes; full has room for the largest digest EVP can give, and
    // only size bytes are copied out.
    if (Crypto::get().final (contextOf (context), full, &length) != 1 || length != size)
        return false;

    std::memcpy (digest, full, size);
    return true;
}
