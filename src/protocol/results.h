#pragma once
// The result codes of the operations and what each means: its kind, its text and the exit
// status of the command-line tool. One table (protocol/results.def) holds them; the window's
// message, the command-line tool's message, exit status and JSON `result` are all read from it.

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/texts.h"

// The values are the codes the window's state and the JSON `result` carry (protocol/results.def).
enum class Result : int32_t
{
    None = 0, // no result: nothing to report yet, or, as an operation's end, it failed inside
#define P8_RESULT(name, code, ...) name = code,
#include "protocol/results.def"
#undef P8_RESULT
};

constexpr int32_t Code(Result result)
{
    return static_cast<int32_t>(result);
}

// The configuration check number `check` (1 to 9) failed.
constexpr Result Check_Failure(int check)
{
    return static_cast<Result>(-4 - check);
}

enum class Result_Kind
{
    Success,
    Status,
    Failure,
};

// How the command-line tool ends: its exit status.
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

struct Result_Row
{
    Result result;
    Result_Kind kind;
    Text_Id text;
    Exit_Status exit_status;
};

// The row of a code; null for a code no operation gives.
const Result_Row* Result_Info(int32_t code);
// Every row, in the table's order.
std::vector<Result_Row> All_Results();

// Only a success is success: a status that was the last word before an operation ended
// inside is not.
bool Is_Success_Result(int32_t code);
bool Is_Status_Result(int32_t code);

// The exit status of a result: a code that is no success and has no row of its own (a status
// as the last word, a number no operation gives) is a failure inside.
Exit_Status Exit_Of(int32_t code);

// The text of a code in the language, or the number when it has none.
std::string Result_Text(int32_t code, Language_Id language);
