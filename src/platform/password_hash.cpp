#include "platform/password_hash.h"

#include <cstdint>
#include <string>

#include "platform/digest.h"

namespace
{
constexpr char SEPARATOR = '$';

// A stored form taken apart; only what Parse has checked.
struct Stored_Hash
{
    uint32_t iterations = 0;
    std::array<unsigned char, PASSWORD_SALT_BYTES> salt{};
    std::array<unsigned char, PASSWORD_HASH_BYTES> hash{};
};

int Hex_Value(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    return -1;
}

// Exactly 2 * size lower-case hex digits, into `bytes`.
bool From_Hex(const std::string& hex, unsigned char* bytes, size_t size)
{
    if (hex.size() != 2 * size)
        return false;
    for (size_t i = 0; i < size; ++i)
    {
        const int high = Hex_Value(hex[2 * i]);
        const int low = Hex_Value(hex[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes[i] = static_cast<unsigned char>(high << 4 | low);
    }
    return true;
}

// Decimal digits, no sign, no leading zero, within the limits. The length is checked before
// the value so that no count of digits can overflow it.
bool Parse_Iterations(const std::string& text, uint32_t* iterations)
{
    const size_t most_digits = std::to_string(PASSWORD_HASH_MAX_ITERATIONS).size();
    if (text.empty() || text.size() > most_digits || text[0] == '0')
        return false;
    uint64_t value = 0;
    for (const char digit : text)
    {
        if (digit < '0' || digit > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(digit - '0');
    }
    if (value < PASSWORD_HASH_MIN_ITERATIONS || value > PASSWORD_HASH_MAX_ITERATIONS)
        return false;
    *iterations = static_cast<uint32_t>(value);
    return true;
}

bool Parse(const std::string& stored, Stored_Hash* parsed)
{
    std::string fields[4];
    size_t start = 0;
    for (size_t i = 0; i < 4; ++i)
    {
        const size_t end = i < 3 ? stored.find(SEPARATOR, start) : stored.size();
        if (end == std::string::npos)
            return false;
        fields[i] = stored.substr(start, end - start);
        start = end + 1;
    }
    // A fifth field shows as a separator in the hash, which From_Hex refuses.
    return fields[0] == PASSWORD_HASH_SCHEME && Parse_Iterations(fields[1], &parsed->iterations) &&
           From_Hex(fields[2], parsed->salt.data(), parsed->salt.size()) &&
           From_Hex(fields[3], parsed->hash.data(), parsed->hash.size());
}

// Every byte is looked at whatever the first difference, so the time taken tells a guesser
// nothing of how close a guess came. volatile keeps the compiler from stopping early.
bool Equal_In_Constant_Time(const unsigned char* a, const unsigned char* b, size_t size)
{
    volatile unsigned char difference = 0;
    for (size_t i = 0; i < size; ++i)
        difference = static_cast<unsigned char>(difference | (a[i] ^ b[i]));
    return difference == 0;
}
} // namespace

std::string Hash_Password(const std::string& password)
{
    if (password.empty())
        return std::string();
    std::array<unsigned char, PASSWORD_SALT_BYTES> salt{};
    std::array<unsigned char, PASSWORD_HASH_BYTES> hash{};
    if (!Random_Bytes(salt.data(), salt.size()) ||
        !Pbkdf2_Sha256(password, salt.data(), salt.size(), PASSWORD_HASH_ITERATIONS, &hash))
        return std::string();
    return std::string(PASSWORD_HASH_SCHEME) + SEPARATOR + std::to_string(PASSWORD_HASH_ITERATIONS) + SEPARATOR +
           Lower_Hex(salt.data(), salt.size()) + SEPARATOR + Lower_Hex(hash.data(), hash.size());
}

bool Password_Matches(const std::string& password, const std::string& stored)
{
    Stored_Hash parsed;
    if (password.empty() || !Parse(stored, &parsed))
        return false;
    std::array<unsigned char, PASSWORD_HASH_BYTES> hash{};
    return Pbkdf2_Sha256(password, parsed.salt.data(), parsed.salt.size(), parsed.iterations, &hash) &&
           Equal_In_Constant_Time(hash.data(), parsed.hash.data(), hash.size());
}

bool Password_Hash_Well_Formed(const std::string& stored)
{
    Stored_Hash parsed;
    return Parse(stored, &parsed);
}
