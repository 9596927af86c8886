#pragma once
// What an operation's end means for the command-line tool: its exit status and its message,
// in the locale's language. Shared by the single commands and the production stations.

#include <cstdint>
#include <string>

#include "protocol/results.h"

// The window's text of a result code, or the number when it has none.
std::string Message_Of(int32_t code, bool chinese);

// One of the tool's own texts in the locale's language.
inline std::string Say(bool chinese, const char* in_chinese, const char* in_english)
{
    return chinese ? in_chinese : in_english;
}
