#pragma once
// The result codes of the operations and what each means: its kind, its text and the exit
// status of the command-line tool. One table holds them; the window's message, the
// command-line tool's message, exit status and JSON `result` are all read from it.

#include <cstdint>
#include <string>

#include "protocol/texts.h"

// The values are the codes the window's state and the JSON `result` carry.
enum class Result : int32_t
{
    None = 0, // the operation ended without a result: it failed inside
    // Successes, one per operation.
    Connect_Ok = 1, Write_Output_Ok = 2, Read_Output_Ok = 3, Read_Input_Ok = 4,
    Write_Configs_Ok = 5, Read_Configs_Ok = 6, Firmware_Update_Ok = 7, Trigger_Ok = 8,
    // Statuses, shown while an operation is under way.
    Restarting_Port = 101, Port_Restarted = 102, Verifying_Model = 103,
    // Failures: the port name, the configuration checks 1 to 9 (-4 - n), the port and the module.
    Port_Empty = -2, Port_Number = -3,
    Empty_A = -5, Range_A = -6, Empty_C = -7, Range_C = -8, Empty_L = -9, Range_L = -10,
    Empty_Clock = -11, Range_Clock = -12, Mode_Selection = -13,
    Port_Unavailable = -200, Not_Initialised = -201, Wrong_Model = -202, Reconnect_Failed = -203,
    Resend_Limit = -204,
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
    Success, // the operation did what it was asked
    Status,  // a word while it runs; never the end of an operation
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

// Only a success is success: a status that was the last word before an operation ended
// inside is not.
bool Is_Success_Result(int32_t code);
bool Is_Status_Result(int32_t code);

// The exit status of a result: a code that is no success and has no row of its own (a status
// as the last word, a number no operation gives) is a failure inside.
Exit_Status Exit_Of(int32_t code);

// The text of a code in the language, or the number when it has none.
std::string Result_Text(int32_t code, Language_Id language);
