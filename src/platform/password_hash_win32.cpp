/*
 * Derives the PBKDF2 key and draws the salt with Windows CNG, for password_hash.cpp to build and
 * check the stored form. Cng_Algorithm closes the HMAC provider on every return.
 */
#include "platform/password_hash.h"

#include <climits>

#include <windows.h>

#include <bcrypt.h>

namespace
{
// The HMAC provider, let go of whichever way the derivation ends.
struct Cng_Algorithm
{
    BCRYPT_ALG_HANDLE handle = nullptr;
    ~Cng_Algorithm()
    {
        if (handle)
            BCryptCloseAlgorithmProvider(handle, 0);
    }
};

bool Succeeded(NTSTATUS status)
{
    return status >= 0;
}
} // namespace

bool Pbkdf2_Sha256(const std::string& password, const void* salt, size_t salt_size, uint32_t iterations,
                   std::array<unsigned char, PASSWORD_HASH_BYTES>* key)
{
    // CNG counts in ULONG.
    if (password.size() > ULONG_MAX || salt_size > ULONG_MAX || iterations == 0)
        return false;
    Cng_Algorithm hmac;
    // BCryptDeriveKeyPBKDF2 takes its pseudo-random function as a provider opened with
    // BCRYPT_ALG_HANDLE_HMAC_FLAG; a plain SHA-256 provider would not do.
    if (!Succeeded(BCryptOpenAlgorithmProvider(&hmac.handle, BCRYPT_SHA256_ALGORITHM, nullptr,
                                               BCRYPT_ALG_HANDLE_HMAC_FLAG)))
        return false;
    // The password and salt are only read, whatever their pointer types say.
    auto* password_bytes = reinterpret_cast<PUCHAR>(const_cast<char*>(password.data()));
    auto* salt_bytes = static_cast<PUCHAR>(const_cast<void*>(salt));
    // The iteration count goes in as a 64-bit count, so beyond the zero check above no upper limit
    // is needed here.
    return Succeeded(BCryptDeriveKeyPBKDF2(hmac.handle, password_bytes, static_cast<ULONG>(password.size()), salt_bytes,
                                           static_cast<ULONG>(salt_size), iterations, key->data(),
                                           static_cast<ULONG>(key->size()), 0));
}

bool Random_Bytes(void* bytes, size_t size)
{
    // A null algorithm handle with BCRYPT_USE_SYSTEM_PREFERRED_RNG draws from the system's default
    // generator, so no provider is opened.
    return size <= ULONG_MAX && Succeeded(BCryptGenRandom(nullptr, static_cast<PUCHAR>(bytes), static_cast<ULONG>(size),
                                                          BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}
