#include "window/language.h"

#include "protocol/internal_failure.h"
#include "platform/platform.h"
#include "engine/engine_texts.h"
#include "protocol/delay_modes.h"

namespace
{
wxString Pick(bool english, const char* chinese, const char* english_text)
{
    return wxString::FromUTF8(english ? english_text : chinese);
}

// The texts the command-line tool shares.
wxString Pick(bool english, const Text_Pair& text)
{
    return wxString::FromUTF8(text.In(!english));
}
} // namespace

Language::Language()
try
{
    Load_Language();
}
P8_INTERNAL_FAILURE

Language::~Language() = default;

void Language::Load_Language()
try
{
    const bool chinese = System_Locale_Is_Chinese();
    Set_Language(!chinese);
    language_code = chinese ? 0 : 1;
}
P8_INTERNAL_FAILURE

void Language::Set_Language(bool english)
try
{
    title = Pick(english, "澄岭P8R5262调试配置工具",
                  "Vornelt P8R5262 Debugging Configuration Tool");
    caption_hint = Pick(english, "提示",
                  "Hint");
    caption_error = Pick(english, "错误",
                  "Error");
    menu_intro = Pick(english, "程序介绍",
                  "Program Introduction");
    menu_macro = Pick(english, "宏配置(&Z)",
                  "Macro Configuration");
    msg_connect_ok = Pick(english, *Result_Message(1));
    msg_write_output_ok = Pick(english, *Result_Message(2));
    msg_read_output_ok = Pick(english, *Result_Message(3));
    msg_read_input_ok = Pick(english, *Result_Message(4));
    msg_write_configs_ok = Pick(english, *Result_Message(5));
    msg_read_configs_ok = Pick(english, *Result_Message(6));
    msg_firmware_update_ok = Pick(english, *Result_Message(7));
    msg_trigger_ok = Pick(english, *Result_Message(8));
    err_port_number = Pick(english, *Result_Message(-3));
    err_port_empty = Pick(english, *Result_Message(-2));
    err_port_unavailable = Pick(english, *Result_Message(-200));
    err_range_a = Pick(english, *Result_Message(-6));
    err_range_c = Pick(english, *Result_Message(-8));
    err_range_l = Pick(english, *Result_Message(-10));
    err_empty_a = Pick(english, *Result_Message(-5));
    err_empty_c = Pick(english, *Result_Message(-7));
    err_empty_l = Pick(english, *Result_Message(-9));
    err_mode_selection = Pick(english, *Result_Message(-13));
    err_not_initialised = Pick(english, *Result_Message(-201));
    err_resend_limit = Pick(english, *Result_Message(-204));
    err_range_clock = Pick(english, *Result_Message(-12));
    err_empty_clock = Pick(english, *Result_Message(-11));
    err_wrong_model = Pick(english, *Result_Message(-202));
    err_reconnect = Pick(english, *Result_Message(-203));
    ask_firmware_update = Pick(english, "程序将进行固件升级。升级过程中，\r\n请勿断开模块通讯线和电源。\r\n是否继续执行?",
                  "The program will undergo a firmware upgrade. \r\nPlease do not disconnect the module communication line and power supply. \r\nDo you want to continue?");
    ask_not_admin = Pick(english, "模块未以管理员运行，可能会导致程序运行不正常。若想继续，请选择“是”。\r\n若想以管理员运行，请选择“否”，退出程序并右键单击该程序，选择以管理员权限运行",
                  "The module is not run as an administrator, which may cause the program to run abnormally. If you want to continue, please select \"Yes\". \r\nIf you want to run as an administrator, please select \"No\", exit the program, right-click the program, and select Run as administrator");
    menu_help = Pick(english, "帮助(&H)",
                  "Help(&H)");
    group_configs = Pick(english, "配置修改",
                  "Configs Modify");
    label_serial_port = Pick(english, "串口号",
                  "Serial Port");
    label_input_polarity = Pick(english, "输入极性",
                  "Input Polarity");
    label_output_polarity = Pick(english, "输出极性",
                  "Output Polarity");
    label_delay_mode = Pick(english, "延时模式",
                  "Delay Mode");
    label_delay_a = Pick(english, "延时时间A",
                  "Delay A");
    label_delay_c = Pick(english, "延时时间C",
                  "Delay C");
    label_loop_l = Pick(english, "循环次数L",
                  "Loop L");
    label_clock_calibration = Pick(english, "时钟校准",
                  "Clock Calibration");
    button_connect = Pick(english, "连接模块",
                  "Connect Module");
    button_write_configs = Pick(english, Engine_Message(Engine_Text::Write_Configs));
    button_read_configs = Pick(english, Engine_Message(Engine_Text::Read_Configs));
    group_io = Pick(english, "输入输出读写",
                  "IO Write/Read");
    button_read_output = Pick(english, "读取输出",
                  "Read Output");
    button_write_output = Pick(english, "写入输出",
                  "Write Output");
    button_read_input = Pick(english, "读取输入",
                  "Read Input");
    button_trigger = Pick(english, "手动触发",
                  "Trigger");
    group_firmware = Pick(english, Engine_Message(Engine_Text::Firmware_Update));
    button_standard_firmware = Pick(english, "标准固件",
                  "Standard\r\nFirmware");
    button_quick_firmware = Pick(english, "速调固件",
                  "Quick\r\nFirmware");
    button_custom_firmware = Pick(english, "定制固件",
                  "Custom\r\nFirmware");
    group_log = Pick(english, "日志",
                  "Log");
    tree_root = Pick(english, "延时模式选项",
                  "Delay Template Configuration");
    input_polarity_choices[0] = Pick(english, "输入正常，上电不触发",
                  "Input normal,no extra trigger upon power up");
    input_polarity_choices[1] = Pick(english, "输入反相，上电不触发",
                  "Input inverted,no extra trigger upon power up");
    input_polarity_choices[2] = Pick(english, "输入正常，上电额外触发一次",
                  "Input normal,trigger once upon power up");
    input_polarity_choices[3] = Pick(english, "输入反相，上电额外触发一次",
                  "Input inverted,trigger once upon power up");
    output_polarity_choices[0] = Pick(english, "输出正常，上电输出断开",
                  "Output normal,break upon power up");
    output_polarity_choices[1] = Pick(english, "输出反相，上电输出接通",
                  "Output inverted,make upon power up");
    output_polarity_choices[2] = Pick(english, "输出正常，上电输出接通",
                  "Output normal,make upon power up");
    output_polarity_choices[3] = Pick(english, "输出反相，上电输出断开",
                  "Output inverted,break upon power up");
    time_base_choices[0] = Pick(english, "10 毫秒",
                  "10 ms");
    time_base_choices[1] = Pick(english, "100 毫秒",
                  "100 ms");
    time_base_choices[2] = Pick(english, "1 秒",
                  "1 s");
    time_base_choices[3] = Pick(english, "10 秒",
                  "10 s");
    time_base_choices[4] = Pick(english, "1 分钟",
                  "1 min");
    time_base_choices[5] = Pick(english, "10 分钟",
                  "10 min");
    time_base_choices[6] = Pick(english, "1 小时",
                  "1 h");
    time_base_choices[7] = Pick(english, "10 小时",
                  "10 h");
    status_restarting_port = Pick(english, *Result_Message(101));
    status_port_restarted = Pick(english, *Result_Message(102));
    status_verifying_model = Pick(english, *Result_Message(103));
    status_reading_configs = Pick(english, Engine_Message(Engine_Text::Reading_Configs));
    status_writing_configs = Pick(english, Engine_Message(Engine_Text::Writing_Configs));
    status_writing_firmware = Pick(english, Engine_Message(Engine_Text::Writing_Firmware));
    label_website = Pick(english, "官网地址：",
                  "Website:");
    intro_text = Pick(english, "    本工具为P8R5262专用串口调试和配置工具，可修改模块配置、读取输入和写入输出。具体的使用，请前往官网下载P8R5262模块的说明书以获得更多信息。 ",
                  "    This tool for P8R5262 special serial debugging and configuration tool, can modify module configuration, read input and write output. For specific usage, please go to the official website to download the instruction of P8R5262 module for more information. ");
    custom_firmware_title = Pick(english, "定制固件",
                  "Custom Firmware");
    label_version = Pick(english, "版本号",
                  "Version");
    button_update = Pick(english, "升级",
                  "Update");
    button_cancel = Pick(english, "取消",
                  "Cancel");
    text_none = Pick(english, "无",
                  "None");
    // mode_texts: filled from the delay-mode catalogue table.
    for (int i = 0; i < Delay_Mode_Count(); ++i)
        mode_texts[i] = Pick(english, Delay_Mode_Text(i, false), Delay_Mode_Text(i, true));
}
P8_INTERNAL_FAILURE
