/*
 * Derives the PBKDF2 key and draws the salt with OpenSSL's libcrypto on POSIX, for
 * password_hash.cpp to build and check the stored form.
 */
#include "platform/password_hash.h"

#include <climits>

#include <openssl/evp.h>
#include <openssl/rand.h>

bool Pbkdf2_Sha256(const std::string& password, const void* salt, size_t salt_size, uint32_t iterations,
                   std::array<unsigned char, PASSWORD_HASH_BYTES>* key)
{
    // OpenSSL counts in int; the limits keep a stored form well inside, this keeps a caller's.
    if (password.size() > INT_MAX || salt_size > INT_MAX || iterations == 0 || iterations > INT_MAX)
        return false;
    return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                             static_cast<const unsigned char*>(salt), static_cast<int>(salt_size),
                             static_cast<int>(iterations), EVP_sha256(), static_cast<int>(key->size()),
                             key->data()) == 1;
}

bool Random_Bytes(void* bytes, size_t size)
{
    // RAND_bytes counts in int, so a larger request is refused before the cast rather than cut
    // short; only a return of 1 is success.
    return size <= INT_MAX && RAND_bytes(static_cast<unsigned char*>(bytes), static_cast<int>(size)) == 1;
}
