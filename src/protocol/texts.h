#pragma once
// Every text the user reads, in every language: one catalogue keyed by Text_Id, with a column
// per language, and the labels of the delay-mode catalogue keyed by their item index. The
// window (window/language), the engine's results and log lines, the port diagnosis and the
// command-line tool all take their words from here, so no text is written twice and a
// language is one more column.

#include <initializer_list>
#include <string>

// The interface languages, in the order of the catalogue's columns. The values are those of
// Language::language_code.
enum class Language_Id : int
{
    Chinese = 0,
    English = 1,
};
constexpr int LANGUAGE_COUNT = 2;

// The language for a system locale that is (or is not) Chinese.
constexpr Language_Id Language_For_Locale(bool chinese)
{
    return chinese ? Language_Id::Chinese : Language_Id::English;
}

enum class Text_Id : int
{
    Title,
    Caption_Hint,
    Caption_Error,
    Menu_Intro,
    Menu_Macro,
    Msg_Connect_Ok,
    Msg_Write_Output_Ok,
    Msg_Read_Output_Ok,
    Msg_Read_Input_Ok,
    Msg_Write_Configs_Ok,
    Msg_Read_Configs_Ok,
    Msg_Firmware_Update_Ok,
    Msg_Trigger_Ok,
    Err_Port_Number,
    Err_Port_Empty,
    Err_Port_Unavailable,
    Err_Range_A,
    Err_Range_C,
    Err_Range_L,
    Err_Empty_A,
    Err_Empty_C,
    Err_Empty_L,
    Err_Mode_Selection,
    Err_Not_Initialised,
    Err_Resend_Limit,
    Err_Range_Clock,
    Err_Empty_Clock,
    Err_Wrong_Model,
    Err_Reconnect,
    Ask_Firmware_Update,
    Ask_Not_Admin,
    Menu_Help,
    Group_Configs,
    Label_Serial_Port,
    Label_Input_Polarity,
    Label_Output_Polarity,
    Label_Delay_Mode,
    Label_Delay_A,
    Label_Delay_C,
    Label_Loop_L,
    Label_Clock_Calibration,
    Button_Connect,
    Button_Write_Configs,
    Button_Read_Configs,
    Group_Io,
    Button_Read_Output,
    Button_Write_Output,
    Button_Read_Input,
    Button_Trigger,
    Group_Firmware,
    Button_Standard_Firmware,
    Button_Quick_Firmware,
    Button_Custom_Firmware,
    Group_Log,
    Tree_Root,
    Input_Polarity_0,
    Input_Polarity_1,
    Input_Polarity_2,
    Input_Polarity_3,
    Output_Polarity_0,
    Output_Polarity_1,
    Output_Polarity_2,
    Output_Polarity_3,
    Time_Base_0,
    Time_Base_1,
    Time_Base_2,
    Time_Base_3,
    Time_Base_4,
    Time_Base_5,
    Time_Base_6,
    Time_Base_7,
    Status_Restarting_Port,
    Status_Port_Restarted,
    Status_Verifying_Model,
    Status_Reading_Configs,
    Status_Writing_Configs,
    Status_Writing_Firmware,
    Label_Website,
    Intro_Text,
    Custom_Firmware_Title,
    Label_Version,
    Button_Update,
    Button_Cancel,
    Text_None,
    Port_Not_A_Port,
    Port_No_Device,
    Port_Denied_Member,
    Port_Denied_Not_Member,
    Port_Busy_Exclusive,
    Port_Not_A_Terminal,
    Port_Held,
    Port_Refused_Settings,
    Count, // not a text
};

// The text in the language, UTF-8.
const char* Text(Text_Id id, Language_Id language);

// The text with %1 to %9 replaced by the parts in order (a part not given is empty).
std::string Say(Language_Id language, Text_Id id, std::initializer_list<std::string> parts = {});

// The pattern with %1 to %9 replaced by the parts in order (a part not given is empty); any
// other character, a lone % included, is kept.
std::string Fill(const std::string& pattern, std::initializer_list<std::string> parts);

// The label of the delay-mode catalogue's item `index` (see delay_modes.h), UTF-8; null for an
// index outside it.
const char* Delay_Mode_Label(int index, Language_Id language);
