/*
 * Sha256_Hex computes the digest through Sha256 and writes its 32 bytes as 64 lower-case hex
 * digits.
 */
#include "platform/digest.h"

std::string Sha256_Hex(const void* bytes, size_t size)
{
    std::array<unsigned char, SHA256_BYTES> digest{};
    if (!Sha256(bytes, size, &digest))
        return std::string();
    return Lower_Hex(digest.data(), digest.size());
}

std::string Lower_Hex(const unsigned char* bytes, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * size);
    for (size_t i = 0; i < size; ++i)
    {
        // The high nibble comes first, so the byte 0xA7 gives "a7".
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 0x0F];
    }
    return hex;
}
