#pragma once
// The texts an operation's outcome is told in, in both languages: the message of every result
// code and the lines an operation writes to the log. Shared by the window (window/language) and
// the command-line tool, so the two never word a result differently.

#include <cstdint>

#include "engine/engine_host.h"

struct Text_Pair
{
    const char* chinese;
    const char* english;
    const char* In(bool in_chinese) const { return in_chinese ? chinese : english; }
};

// The message of a result code; null for a code that has none.
const Text_Pair* Result_Message(int32_t code);

const Text_Pair& Engine_Message(Engine_Text text);
