#pragma once
// How much room a UTF-8 text takes on a terminal, for the lines that are cut or lined up there
// (the stations' progress lines, the report's table).

#include <cstddef>
#include <string>

// The length in bytes of the UTF-8 character that begins at `at`, and its code point; a byte
// that begins none is a character of its own.
size_t Utf8_Character(const std::string& text, size_t at, char32_t* code);

// The columns a character takes on a terminal. ASCII and the Latin letters take one; anything
// else is counted as two: the Chinese texts' characters take two, and a character that some
// terminals show narrow and others wide is better counted wide, since a line counted too short
// wraps and one counted too long is only cut early.
int Terminal_Columns(char32_t code);
int Terminal_Columns(const std::string& text);
