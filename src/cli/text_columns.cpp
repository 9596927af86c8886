/*
 * Decodes UTF-8 one character at a time and adds up each character's terminal width.
 */
#include "cli/text_columns.h"

size_t Utf8_Character(const std::string& text, size_t at, char32_t* code)
{
    const auto byte = static_cast<unsigned char>(text[at]);
    const size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 1;
    // A sequence cut short by the end of the text gives U+FFFD and moves on one byte.
    if (at + length > text.size())
    {
        *code = 0xFFFD;
        return 1;
    }
    // The lead byte keeps its low 7-minus-length bits: 0xE4 starts a 3-byte character with 0x04.
    char32_t value = length == 1 ? byte : byte & (0x7F >> length);
    for (size_t i = 1; i < length; ++i)
        value = (value << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    *code = value;
    return length;
}

int Terminal_Columns(char32_t code)
{
    return code < 0x300 ? 1 : 2;
}

int Terminal_Columns(const std::string& text)
{
    int columns = 0;
    char32_t code = 0;
    for (size_t at = 0; at < text.size();)
    {
        at += Utf8_Character(text, at, &code);
        columns += Terminal_Columns(code);
    }
    return columns;
}
