#pragma once
// The supervisor's password as a production setup holds it: never the password, only a salted,
// slow PBKDF2-HMAC-SHA256 of it, so that a copied setup does not give the password away and a
// guess costs as much as an unlock. The system's own implementation derives and draws the salt
// (password_hash_posix.cpp: OpenSSL's libcrypto; password_hash_win32.cpp: CNG); the stored form
// and the comparison are shared (password_hash.cpp), so a setup made on one system unlocks on
// the other.
//
// The stored form, one line of ASCII:
//     pbkdf2-sha256$<iterations>$<salt>$<hash>
// iterations in decimal without a sign or leading zero; salt (16 bytes) and hash (32 bytes) in
// lower-case hex, as Sha256_Hex writes a digest. The password is its UTF-8 bytes on both
// systems.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

constexpr const char* PASSWORD_HASH_SCHEME = "pbkdf2-sha256";
constexpr size_t PASSWORD_SALT_BYTES = 16;
constexpr size_t PASSWORD_HASH_BYTES = 32;
// OWASP's figure for PBKDF2-HMAC-SHA256: slow for a guesser, not for a supervisor. One hash
// (or one unlock) takes 0.14 s on the 2-core build machine with OpenSSL 3.0, up to 0.3 s while
// other builds run, and about 1 s under Wine 8, whose CNG is its own, slower code.
constexpr uint32_t PASSWORD_HASH_ITERATIONS = 600000;
// A stored hash outside these is refused: fewer would make a setup cheap to guess from, more
// would make an unlock wait: the most is about a second's check on the slowest system the
// program runs on (Wine), and room for the default to grow.
constexpr uint32_t PASSWORD_HASH_MIN_ITERATIONS = 100000;
constexpr uint32_t PASSWORD_HASH_MAX_ITERATIONS = 1000000;

// The stored form of `password` with a fresh salt and PASSWORD_HASH_ITERATIONS; empty when the
// system could not draw the salt or derive, and for an empty password, which locks nothing.
std::string Hash_Password(const std::string& password);

// Whether `password` is the one `stored` was made from. False for an empty password and for a
// stored form that is not well-formed; the hashes are compared in constant time.
bool Password_Matches(const std::string& password, const std::string& stored);

// Whether `stored` is a stored form this program reads: the scheme above, iterations within
// the limits, salt and hash of their sizes in lower-case hex, nothing before or after.
bool Password_Hash_Well_Formed(const std::string& stored);

// The system's parts, below the stored form (tests check them against published vectors).
// PBKDF2-HMAC-SHA256 of the password's bytes, a 32-byte key; false when the system could not
// derive it.
bool Pbkdf2_Sha256(const std::string& password, const void* salt, size_t salt_size, uint32_t iterations,
                   std::array<unsigned char, PASSWORD_HASH_BYTES>* key);
// `size` bytes from the system's cryptographic random source; false when it gave none.
bool Random_Bytes(void* bytes, size_t size);
