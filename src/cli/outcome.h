#pragma once
// What an operation's end means for the command-line tool: its exit status and its message,
// in the locale's language. Shared by the single commands and the production stations.

#include <cstdint>
#include <string>

enum Exit_Status
{
    Exit_Success = 0,
    Exit_Internal = 1,
    Exit_Usage = 2,
    Exit_Port = 3,
    Exit_No_Answer = 4,
    Exit_Refused = 5,
    Exit_Not_Saved = 6,
    Exit_Verify_Failed = 7,
    Exit_Stopped = 130, // as a shell reports a program that Ctrl+C ended
};

// The exit status of an engine result code (only a success result is success).
int Exit_Of(int32_t code);

// The window's text of a result code, or the number when it has none.
std::string Message_Of(int32_t code, bool chinese);

// One of the tool's own texts in the locale's language.
inline std::string Say(bool chinese, const char* in_chinese, const char* in_english)
{
    return chinese ? in_chinese : in_english;
}
