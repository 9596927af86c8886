#include "platform/digest.h"

std::string Sha256_Hex(const void* bytes, size_t size)
{
    std::array<unsigned char, SHA256_BYTES> digest{};
    if (!Sha256(bytes, size, &digest))
        return std::string();
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * digest.size());
    for (const unsigned char byte : digest)
    {
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0F];
    }
    return hex;
}
