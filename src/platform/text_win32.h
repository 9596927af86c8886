#pragma once
// Windows speaks UTF-16; the program's texts and paths are UTF-8. The two conversions every
// Windows file of this folder uses. Windows only.
#include <string>

// `utf8` as UTF-16, for the W functions; empty when it is not convertible.
std::wstring Wide(const std::string& utf8);
// The first `length` UTF-16 units of `text` (-1: up to its terminating zero) as UTF-8.
std::string Utf8(const wchar_t* text, int length = -1);
