#include "protocol/results.h"

#include <string>

namespace
{
using K = Result_Kind;
using T = Text_Id;

constexpr Result_Row Rows[] = {
    {Result::Connect_Ok, K::Success, T::Msg_Connect_Ok, Exit_Success},
    {Result::Write_Output_Ok, K::Success, T::Msg_Write_Output_Ok, Exit_Success},
    {Result::Read_Output_Ok, K::Success, T::Msg_Read_Output_Ok, Exit_Success},
    {Result::Read_Input_Ok, K::Success, T::Msg_Read_Input_Ok, Exit_Success},
    {Result::Write_Configs_Ok, K::Success, T::Msg_Write_Configs_Ok, Exit_Success},
    {Result::Read_Configs_Ok, K::Success, T::Msg_Read_Configs_Ok, Exit_Success},
    {Result::Firmware_Update_Ok, K::Success, T::Msg_Firmware_Update_Ok, Exit_Success},
    {Result::Trigger_Ok, K::Success, T::Msg_Trigger_Ok, Exit_Success},
    // A status as the last word: the operation ended without its result.
    {Result::Restarting_Port, K::Status, T::Status_Restarting_Port, Exit_Internal},
    {Result::Port_Restarted, K::Status, T::Status_Port_Restarted, Exit_Internal},
    {Result::Verifying_Model, K::Status, T::Status_Verifying_Model, Exit_Internal},
    {Result::Port_Empty, K::Failure, T::Err_Port_Empty, Exit_Port},
    {Result::Port_Number, K::Failure, T::Err_Port_Number, Exit_Port},
    {Result::Empty_A, K::Failure, T::Err_Empty_A, Exit_Usage},
    {Result::Range_A, K::Failure, T::Err_Range_A, Exit_Usage},
    {Result::Empty_C, K::Failure, T::Err_Empty_C, Exit_Usage},
    {Result::Range_C, K::Failure, T::Err_Range_C, Exit_Usage},
    {Result::Empty_L, K::Failure, T::Err_Empty_L, Exit_Usage},
    {Result::Range_L, K::Failure, T::Err_Range_L, Exit_Usage},
    {Result::Empty_Clock, K::Failure, T::Err_Empty_Clock, Exit_Usage},
    {Result::Range_Clock, K::Failure, T::Err_Range_Clock, Exit_Usage},
    {Result::Mode_Selection, K::Failure, T::Err_Mode_Selection, Exit_Usage},
    {Result::Port_Unavailable, K::Failure, T::Err_Port_Unavailable, Exit_Port},
    {Result::Not_Initialised, K::Failure, T::Err_Not_Initialised, Exit_Refused},
    {Result::Wrong_Model, K::Failure, T::Err_Wrong_Model, Exit_Refused},
    {Result::Reconnect_Failed, K::Failure, T::Err_Reconnect, Exit_Refused},
    {Result::Resend_Limit, K::Failure, T::Err_Resend_Limit, Exit_No_Answer},
};
} // namespace

const Result_Row* Result_Info(int32_t code)
{
    for (const Result_Row& row : Rows)
        if (Code(row.result) == code)
            return &row;
    return nullptr;
}

bool Is_Success_Result(int32_t code)
{
    const Result_Row* row = Result_Info(code);
    return row && row->kind == Result_Kind::Success;
}

bool Is_Status_Result(int32_t code)
{
    const Result_Row* row = Result_Info(code);
    return row && row->kind == Result_Kind::Status;
}

Exit_Status Exit_Of(int32_t code)
{
    const Result_Row* row = Result_Info(code);
    return row ? row->exit_status : Exit_Internal;
}

std::string Result_Text(int32_t code, Language_Id language)
{
    const Result_Row* row = Result_Info(code);
    return row ? Text(row->text, language) : std::to_string(code);
}
