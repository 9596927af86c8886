// The supervisor's password hash: the system's PBKDF2 against published vectors, the stored
// form it writes and reads, and a stored form made on Linux that the Windows build (the same
// file, under Wine) must unlock too, so that one production setup serves both systems.
#include <array>
#include <cctype>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "platform/password_hash.h"

namespace
{
// The password as UTF-8 ("主管-Supervisor 7"), spelt in bytes so that no compiler's idea of the
// source's character set can change it.
const std::string SUPERVISOR = "\xe4\xb8\xbb\xe7\xae\xa1-Supervisor 7";
// Hash_Password(SUPERVISOR) on Linux; Python's hashlib.pbkdf2_hmac derives the same hash.
const std::string STORED_SALT = "eb5d5e50d91f6d3dca839150f8bb69f5";
const std::string STORED_HASH = "262294807cadc614960c98dc595a5cc9812d5705eb516b9d59c8a7ac2bb47b8f";
const std::string STORED_ON_LINUX = "pbkdf2-sha256$600000$" + STORED_SALT + "$" + STORED_HASH;

std::string Form(const std::string& scheme, const std::string& iterations, const std::string& salt,
                 const std::string& hash)
{
    return scheme + "$" + iterations + "$" + salt + "$" + hash;
}

std::string Hex(const std::array<unsigned char, PASSWORD_HASH_BYTES>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char byte : bytes)
    {
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0F];
    }
    return hex;
}
} // namespace

TEST(Password_Hash_Test, Pbkdf2OfThePublishedVectors)
{
    // Published for 32 bytes, except the last two (40 and 16): PBKDF2's first 32 bytes are the
    // same whatever length is asked for, so those are compared as far as they go.
    const struct
    {
        std::string password;
        std::string salt;
        uint32_t iterations;
        const char* hex;
    } cases[] = {
        {"password", "salt", 1, "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
        {"password", "salt", 2, "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"},
        {"password", "salt", 4096, "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
        // Longer than a SHA-256 block of salt, and a password and salt past their first 8 bytes.
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
         "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1"},
        // NULs inside: the bytes count, not a C string's length.
        {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, "89b69d0516f829893c696226650a8687"},
    };
    for (const auto& c : cases)
    {
        std::array<unsigned char, PASSWORD_HASH_BYTES> key{};
        ASSERT_TRUE(Pbkdf2_Sha256(c.password, c.salt.data(), c.salt.size(), c.iterations, &key)) << c.iterations;
        const std::string expected = c.hex;
        EXPECT_EQ(Hex(key).substr(0, expected.size()), expected) << c.password.size() << " " << c.iterations;
    }
}

TEST(Password_Hash_Test, AHashUnlocksWithItsPasswordOnly)
{
    const std::string stored = Hash_Password("supervisor");
    EXPECT_TRUE(Password_Hash_Well_Formed(stored)) << stored;
    EXPECT_EQ(stored.rfind("pbkdf2-sha256$" + std::to_string(PASSWORD_HASH_ITERATIONS) + "$", 0), 0u) << stored;
    EXPECT_TRUE(Password_Matches("supervisor", stored));
    for (const char* wrong : {"Supervisor", "supervisor ", "superviso", ""})
        EXPECT_FALSE(Password_Matches(wrong, stored)) << "'" << wrong << "'";

    // A fresh salt each time: two setups with one password do not show that they share it.
    const std::string again = Hash_Password("supervisor");
    EXPECT_NE(again, stored);
    EXPECT_NE(again.substr(0, again.rfind('$')), stored.substr(0, stored.rfind('$')));
    EXPECT_TRUE(Password_Matches("supervisor", again));

    // An empty password locks nothing.
    EXPECT_EQ(Hash_Password(""), "");
}

TEST(Password_Hash_Test, ASetupMadeOnLinuxUnlocksOnEitherSystem)
{
    ASSERT_TRUE(Password_Hash_Well_Formed(STORED_ON_LINUX));
    EXPECT_TRUE(Password_Matches(SUPERVISOR, STORED_ON_LINUX));
    // The same text in another encoding (GBK, the Chinese Windows code page) is another
    // password: the hash is of the UTF-8 bytes.
    EXPECT_FALSE(Password_Matches("\xd6\xf7\xb9\xdc-Supervisor 7", STORED_ON_LINUX));
    // The whole hash is compared: a difference in its first or last digit is found.
    std::string first = STORED_HASH;
    first[0] = first[0] == '0' ? '1' : '0';
    std::string last = STORED_HASH;
    last.back() = last.back() == '0' ? '1' : '0';
    EXPECT_FALSE(Password_Matches(SUPERVISOR, Form("pbkdf2-sha256", "600000", STORED_SALT, first)));
    EXPECT_FALSE(Password_Matches(SUPERVISOR, Form("pbkdf2-sha256", "600000", STORED_SALT, last)));
}

TEST(Password_Hash_Test, OnlyAWellFormedStoredFormIsRead)
{
    const std::string S = STORED_SALT;
    const std::string H = STORED_HASH;
    const std::string scheme = "pbkdf2-sha256";
    auto upper = [](std::string text) {
        for (char& c : text)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return text;
    };
    const struct
    {
        const char* name;
        std::string stored;
        bool well_formed;
    } cases[] = {
        {"as stored", STORED_ON_LINUX, true},
        {"fewest iterations", Form(scheme, "100000", S, H), true},
        {"most iterations", Form(scheme, "1000000", S, H), true},

        {"nothing", "", false},
        {"the scheme alone", scheme, false},
        {"no hash", scheme + "$600000$" + S, false},
        {"a field more", STORED_ON_LINUX + "$00", false},
        {"a separator more", STORED_ON_LINUX + "$", false},
        {"a line end", STORED_ON_LINUX + "\n", false},
        {"a leading space", " " + STORED_ON_LINUX, false},
        {"a NUL after", STORED_ON_LINUX + std::string(1, '\0'), false},
        {"the scheme in capitals", Form("PBKDF2-SHA256", "600000", S, H), false},
        {"another scheme", Form("pbkdf2-sha1", "600000", S, H), false},

        {"no iterations", Form(scheme, "", S, H), false},
        {"too few iterations", Form(scheme, "99999", S, H), false},
        {"too many iterations", Form(scheme, "1000001", S, H), false},
        {"zero iterations", Form(scheme, "0", S, H), false},
        {"a leading zero", Form(scheme, "0600000", S, H), false},
        {"a sign", Form(scheme, "+600000", S, H), false},
        {"negative", Form(scheme, "-600000", S, H), false},
        {"spaces around", Form(scheme, " 600000 ", S, H), false},
        {"an exponent", Form(scheme, "6e5", S, H), false},
        {"a fraction", Form(scheme, "600000.0", S, H), false},
        // Past 32 and 64 bits: a count that wrapped would come out small and pass.
        {"2^32 + 600000", Form(scheme, "4295567296", S, H), false},
        {"far past 2^64", Form(scheme, "18446744073709551616600000", S, H), false},

        {"no salt", Form(scheme, "600000", "", H), false},
        {"a salt byte short", Form(scheme, "600000", S.substr(2), H), false},
        {"a salt byte over", Form(scheme, "600000", S + "00", H), false},
        {"an odd salt digit", Form(scheme, "600000", S + "0", H), false},
        {"the salt in capitals", Form(scheme, "600000", upper(S), H), false},
        {"not hex in the salt", Form(scheme, "600000", "g" + S.substr(1), H), false},
        {"no hash", Form(scheme, "600000", S, ""), false},
        {"a hash byte short", Form(scheme, "600000", S, H.substr(2)), false},
        {"a hash byte over", Form(scheme, "600000", S, H + "00"), false},
        {"the hash in capitals", Form(scheme, "600000", S, upper(H)), false},
        {"not hex in the hash", Form(scheme, "600000", S, H.substr(1) + "z"), false},
        {"salt and hash swapped", Form(scheme, "600000", H, S), false},
    };
    for (const auto& c : cases)
    {
        bool well_formed = !c.well_formed;
        EXPECT_NO_THROW(well_formed = Password_Hash_Well_Formed(c.stored)) << c.name;
        EXPECT_EQ(well_formed, c.well_formed) << c.name;
        // With the right password all the same: what is refused is the form.
        if (!c.well_formed)
        {
            bool matches = true;
            EXPECT_NO_THROW(matches = Password_Matches(SUPERVISOR, c.stored)) << c.name;
            EXPECT_FALSE(matches) << c.name;
        }
    }
}
