#pragma once
// SHA-256, for what a record says was written to every module (a configuration, a firmware
// image): an auditor compares it with the file that was meant. The system's own implementation
// (digest_posix.cpp: OpenSSL's libcrypto; digest_win32.cpp: CNG), not one of ours.

#include <array>
#include <cstddef>
#include <string>

constexpr size_t SHA256_BYTES = 32;

// The digest of `size` bytes at `bytes` (null when size is 0); false when the system could not
// compute it.
bool Sha256(const void* bytes, size_t size, std::array<unsigned char, SHA256_BYTES>* digest);

// The same as 64 lower-case hex digits, as records and `sha256sum` write it; empty when the
// system could not compute it.
std::string Sha256_Hex(const void* bytes, size_t size);

// `size` bytes as 2 * size lower-case hex digits: the one form digests and stored password
// hashes take in text.
std::string Lower_Hex(const unsigned char* bytes, size_t size);
