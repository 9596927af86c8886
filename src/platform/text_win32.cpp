/*
 * Converts between UTF-8 and Windows UTF-16 in two passes: the first call asks for the size, the
 * second fills a buffer of exactly that size; a size of zero or less gives an empty string.
 */
#include "platform/text_win32.h"

#include <windows.h>

std::wstring Wide(const std::string& utf8)
{
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    if (size <= 0)
        return std::wstring();
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &wide[0], size);
    wide.pop_back(); // the terminating zero
    return wide;
}

std::string Utf8(const wchar_t* text, int length)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return std::string();
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, &bytes[0], size, nullptr, nullptr);
    // Only a length of -1 makes the count include the terminating zero.
    if (length < 0)
        bytes.pop_back(); // the terminating zero
    return bytes;
}
