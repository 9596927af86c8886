#pragma once
// What an operation's end means for the command-line tool: its exit status and its message,
// in the locale's language. Shared by the single commands and the production stations.

#include <cstdint>
#include <optional>
#include <string>

#include "cli/json_line.h"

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

// What one outcome object holds.
struct Outcome_Members
{
    std::string command;
    std::string port;
    Json module = Json::object();   // a station's module: the device its slot led to, its count
    std::optional<int32_t> result; // none when the operation ended without one (stopped, failed inside)
    std::string message;
    int exit_status = 0;
    Json extra = Json::object();    // what the command found or took
};

// An outcome as the one JSON object the tool prints for it, its members in the order scripts
// have always read: command, port, the module's members, result, message, exit_status, then
// the extra ones. An extra member that is there already keeps its place with the new value.
Json Outcome_Json(const Outcome_Members& members);

// A duration as the module lines and the record give it: seconds, to the tenth.
double Tenths(double seconds);

// One of the tool's own texts in the locale's language.
inline std::string Say(bool chinese, const char* in_chinese, const char* in_english)
{
    return chinese ? in_chinese : in_english;
}
