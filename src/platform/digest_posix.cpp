#include "platform/digest.h"

#include <openssl/evp.h>

bool Sha256(const void* bytes, size_t size, std::array<unsigned char, SHA256_BYTES>* digest)
{
    // EVP_Digest reads nothing when there is nothing to read, but wants a pointer all the same.
    static const unsigned char none = 0;
    unsigned int length = 0;
    return EVP_Digest(size ? bytes : &none, size, digest->data(), &length, EVP_sha256(), nullptr) == 1 &&
           length == SHA256_BYTES;
}
