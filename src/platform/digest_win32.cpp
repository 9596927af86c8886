#include "platform/digest.h"

#include <algorithm>
#include <climits>

#include <windows.h>

#include <bcrypt.h>

namespace
{
// The provider and the hash, let go of whichever way the digest ends.
struct Cng_Hash
{
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    ~Cng_Hash()
    {
        if (hash)
            BCryptDestroyHash(hash);
        if (algorithm)
            BCryptCloseAlgorithmProvider(algorithm, 0);
    }
};

bool Succeeded(NTSTATUS status)
{
    return status >= 0;
}
} // namespace

bool Sha256(const void* bytes, size_t size, std::array<unsigned char, SHA256_BYTES>* digest)
{
    Cng_Hash cng;
    // No buffer for the hash object: the system keeps it (Windows 7 and later).
    if (!Succeeded(BCryptOpenAlgorithmProvider(&cng.algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) ||
        !Succeeded(BCryptCreateHash(cng.algorithm, &cng.hash, nullptr, 0, nullptr, 0, 0)))
        return false;
    // CNG takes a ULONG count at a time; the input is only read, whatever its pointer type says.
    auto* next = static_cast<unsigned char*>(const_cast<void*>(bytes));
    while (size > 0)
    {
        const ULONG part = static_cast<ULONG>(std::min<size_t>(size, ULONG_MAX));
        if (!Succeeded(BCryptHashData(cng.hash, next, part, 0)))
            return false;
        next += part;
        size -= part;
    }
    return Succeeded(BCryptFinishHash(cng.hash, digest->data(), static_cast<ULONG>(digest->size()), 0));
}
