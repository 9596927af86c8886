/*
 * Gives every result code and every engine log message its Chinese and English wording.
 * Result_Message maps a numeric code to a file-local text pair, or null when the code has no
 * message. Engine_Message maps an Engine_Text value to its pair. Both return addresses of objects
 * with static storage, so callers may keep the pointer or reference and pick a language later with
 * Text_Pair::In.
 */
#include "engine/engine_texts.h"

namespace
{
// These pairs have internal linkage and live for the whole program, which is what lets
// Result_Message hand out their addresses.
const Text_Pair Msg_Connect_Ok = {"连接模块成功",
    "Connect Module successful"};
const Text_Pair Msg_Write_Output_Ok = {"写入输出成功",
    "Write Output successful"};
const Text_Pair Msg_Read_Output_Ok = {"读取输出成功",
    "Read Output successful"};
const Text_Pair Msg_Read_Input_Ok = {"读取输入成功",
    "Read Input successful"};
const Text_Pair Msg_Write_Configs_Ok = {"写入配置成功",
    "Write Configs successful"};
const Text_Pair Msg_Read_Configs_Ok = {"读取配置成功",
    "Read Configs successful"};
const Text_Pair Msg_Firmware_Update_Ok = {"固件升级成功",
    "Firmware Update successful"};
const Text_Pair Msg_Trigger_Ok = {"手动触发成功",
    "Manual Trigger successful"};
const Text_Pair Status_Restarting_Port = {"重启串口..",
    "Restart serial port..."};
const Text_Pair Status_Port_Restarted = {"重启串口成功...",
    "Restart serial port successful..."};
const Text_Pair Status_Verifying_Model = {"核验模块型号..",
    "Verification module model..."};
const Text_Pair Err_Port_Empty = {"串口号不能为空",
    "Serial port cannot be empty "};
const Text_Pair Err_Port_Number = {"串口号不正确，请重新获取串口号",
    "The serial port number is error. Obtain the serial port number again"};
// Codes -5 to -13 are the host's parameter checks 1 to 9, numbered as -4 - n: check 1 gives -5
// (empty A) and check 9 gives -13 (mode selection).
const Text_Pair Err_Empty_A = {"延时时间A内容为空",
    "The delay time A content is empty"};
const Text_Pair Err_Range_A = {"延时时间A范围设置不正确，正确范围(0-999)",
    "The delay time A range is set incorrectly, the correct range (0-999)"};
const Text_Pair Err_Empty_C = {"延时时间C内容为空",
    "The delay time C content is empty"};
const Text_Pair Err_Range_C = {"延时时间C范围设置不正确，正确范围(0-999)",
    "The delay time C range is set incorrectly, the correct range (0-999)"};
const Text_Pair Err_Empty_L = {"循环次数L内容为空",
    "The loop number L content is empty"};
const Text_Pair Err_Range_L = {"循环次数L范围设置不正确，正确范围(0-9999)",
    "The range of cycle times L is set incorrectly, the correct range (0-9999)"};
const Text_Pair Err_Empty_Clock = {"时钟校准内容为空",
    "The clock calibration content is empty"};
const Text_Pair Err_Range_Clock = {"时钟校准范围设置不正确，正确范围(0-100)",
    "The clock calibration range is set incorrectly, the correct range (0-100)"};
const Text_Pair Err_Mode_Selection = {"延时模式选择错误，请选择具体的延时选项",
    "Selecting delay mode failed, please select specific delay option"};
const Text_Pair Err_Port_Unavailable = {"串口不存在，或者被占用",
    "Serial port does not exist or is occupied"};
const Text_Pair Err_Not_Initialised = {"模块未初始化，请通过上位机写入延时配置或者手动设置延时模式",
    "The module is not initialized, please write the delay configuration through the host computer or manually set the delay mode"};
const Text_Pair Err_Wrong_Model = {"该模块不是P8R5262模块，请勿继续操作",
    "This module is not a P8R5262 module, please do not continue to operate"};
const Text_Pair Err_Reconnect = {"重新连接串口失败，请检查通讯线是否断开",
    "Failed to reconnect the serial port, please check whether the communication line is disconnected"};
const Text_Pair Err_Resend_Limit = {"写入数据超出限制次数",
    "The number of resent data exceeds the limit"};
} // namespace

// Looks the code up in one switch. Any code not listed, such as 0, -1 or -4, returns null, so a
// caller must test the pointer before it calls In.
const Text_Pair* Result_Message(int32_t code)
{
    switch (code)
    {
    // Positive codes 1 to 8 report an operation that succeeded.
    case 1: return &Msg_Connect_Ok;
    case 2: return &Msg_Write_Output_Ok;
    case 3: return &Msg_Read_Output_Ok;
    case 4: return &Msg_Read_Input_Ok;
    case 5: return &Msg_Write_Configs_Ok;
    case 6: return &Msg_Read_Configs_Ok;
    case 7: return &Msg_Firmware_Update_Ok;
    case 8: return &Msg_Trigger_Ok;
    // Codes 101 to 103 are status shown while an operation is still running, not an outcome.
    case 101: return &Status_Restarting_Port;
    case 102: return &Status_Port_Restarted;
    case 103: return &Status_Verifying_Model;
    case -2: return &Err_Port_Empty;
    case -3: return &Err_Port_Number;
    case -5: return &Err_Empty_A;
    case -6: return &Err_Range_A;
    case -7: return &Err_Empty_C;
    case -8: return &Err_Range_C;
    case -9: return &Err_Empty_L;
    case -10: return &Err_Range_L;
    case -11: return &Err_Empty_Clock;
    case -12: return &Err_Range_Clock;
    case -13: return &Err_Mode_Selection;
    // Codes from -200 down report failures found while talking to the port or the module, rather
    // than in the entered parameters.
    case -200: return &Err_Port_Unavailable;
    case -201: return &Err_Not_Initialised;
    case -202: return &Err_Wrong_Model;
    case -203: return &Err_Reconnect;
    case -204: return &Err_Resend_Limit;
    default: return nullptr;
    }
}

// Each pair is a function-local static, built once on the first call, so the returned reference
// stays valid after the call.
const Text_Pair& Engine_Message(Engine_Text text)
{
    static const Text_Pair read_configs = {"读取配置", "Read Configs"};
    static const Text_Pair write_configs = {"写入配置", "Write Configs"};
    static const Text_Pair reading_configs = {"读取模块配置...", "Read module configuration...."};
    static const Text_Pair writing_configs = {"写入模块配置...", "Write module configuration..."};
    static const Text_Pair firmware_update = {"固件升级", "Firmware Update"};
    static const Text_Pair writing_firmware = {"固件写入中...", "Firmware writing..."};
    switch (text)
    {
    case Engine_Text::Read_Configs: return read_configs;
    case Engine_Text::Write_Configs: return write_configs;
    case Engine_Text::Reading_Configs: return reading_configs;
    case Engine_Text::Writing_Configs: return writing_configs;
    case Engine_Text::Firmware_Update: return firmware_update;
    case Engine_Text::Writing_Firmware: return writing_firmware;
    }
    // Reached only for a value outside the listed enumerators. It falls back to the read-configs
    // text, the same row Engine_Text_Of falls back to.
    return read_configs;
}
