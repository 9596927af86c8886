#include "protocol/texts.h"

#include <cstddef>

#include "protocol/delay_modes.h"

namespace
{
struct Text_Row
{
    Text_Id id;
    const char* text[LANGUAGE_COUNT]; // one column per Language_Id, in its order
};

// Chinese, then English. Texts are kept exactly as worded, irregular blanks and "\r\n" line
// breaks included; the tests compare them byte for byte.
constexpr Text_Row Catalogue[] = {
    {Text_Id::Title,
     {"澄岭P8R5262调试配置工具",
      "Vornelt P8R5262 Debugging Configuration Tool"}},
    {Text_Id::Caption_Hint,
     {"提示",
      "Hint"}},
    {Text_Id::Caption_Error,
     {"错误",
      "Error"}},
    {Text_Id::Menu_Intro,
     {"程序介绍",
      "Program Introduction"}},
    {Text_Id::Menu_Macro,
     {"宏配置(&Z)",
      "Macro Configuration"}},
    {Text_Id::Msg_Connect_Ok,
     {"连接模块成功",
      "Connect Module successful"}},
    {Text_Id::Msg_Write_Output_Ok,
     {"写入输出成功",
      "Write Output successful"}},
    {Text_Id::Msg_Read_Output_Ok,
     {"读取输出成功",
      "Read Output successful"}},
    {Text_Id::Msg_Read_Input_Ok,
     {"读取输入成功",
      "Read Input successful"}},
    {Text_Id::Msg_Write_Configs_Ok,
     {"写入配置成功",
      "Write Configs successful"}},
    {Text_Id::Msg_Read_Configs_Ok,
     {"读取配置成功",
      "Read Configs successful"}},
    {Text_Id::Msg_Firmware_Update_Ok,
     {"固件升级成功",
      "Firmware Update successful"}},
    {Text_Id::Msg_Trigger_Ok,
     {"手动触发成功",
      "Manual Trigger successful"}},
    {Text_Id::Err_Port_Number,
     {"串口号不正确，请重新获取串口号",
      "The serial port number is error. Obtain the serial port number again"}},
    {Text_Id::Err_Port_Empty,
     {"串口号不能为空",
      "Serial port cannot be empty "}},
    {Text_Id::Err_Port_Unavailable,
     {"串口不存在，或者被占用",
      "Serial port does not exist or is occupied"}},
    {Text_Id::Err_Range_A,
     {"延时时间A范围设置不正确，正确范围(0-999)",
      "The delay time A range is set incorrectly, the correct range (0-999)"}},
    {Text_Id::Err_Range_C,
     {"延时时间C范围设置不正确，正确范围(0-999)",
      "The delay time C range is set incorrectly, the correct range (0-999)"}},
    {Text_Id::Err_Range_L,
     {"循环次数L范围设置不正确，正确范围(0-9999)",
      "The range of cycle times L is set incorrectly, the correct range (0-9999)"}},
    {Text_Id::Err_Empty_A,
     {"延时时间A内容为空",
      "The delay time A content is empty"}},
    {Text_Id::Err_Empty_C,
     {"延时时间C内容为空",
      "The delay time C content is empty"}},
    {Text_Id::Err_Empty_L,
     {"循环次数L内容为空",
      "The loop number L content is empty"}},
    {Text_Id::Err_Mode_Selection,
     {"延时模式选择错误，请选择具体的延时选项",
      "Selecting delay mode failed, please select specific delay option"}},
    {Text_Id::Err_Not_Initialised,
     {"模块未初始化，请通过上位机写入延时配置或者手动设置延时模式",
      "The module is not initialized, please write the delay configuration through the host computer or manually set the delay mode"}},
    {Text_Id::Err_Resend_Limit,
     {"写入数据超出限制次数",
      "The number of resent data exceeds the limit"}},
    {Text_Id::Err_Range_Clock,
     {"时钟校准范围设置不正确，正确范围(0-100)",
      "The clock calibration range is set incorrectly, the correct range (0-100)"}},
    {Text_Id::Err_Empty_Clock,
     {"时钟校准内容为空",
      "The clock calibration content is empty"}},
    {Text_Id::Err_Wrong_Model,
     {"该模块不是P8R5262模块，请勿继续操作",
      "This module is not a P8R5262 module, please do not continue to operate"}},
    {Text_Id::Err_Reconnect,
     {"重新连接串口失败，请检查通讯线是否断开",
      "Failed to reconnect the serial port, please check whether the communication line is disconnected"}},
    {Text_Id::Ask_Firmware_Update,
     {"程序将进行固件升级。升级过程中，\r\n请勿断开模块通讯线和电源。\r\n是否继续执行?",
      "The program will undergo a firmware upgrade. \r\nPlease do not disconnect the module communication line and power supply. \r\nDo you want to continue?"}},
    {Text_Id::Ask_Not_Admin,
     {"模块未以管理员运行，可能会导致程序运行不正常。若想继续，请选择“是”。\r\n若想以管理员运行，请选择“否”，退出程序并右键单击该程序，选择以管理员权限运行",
      "The module is not run as an administrator, which may cause the program to run abnormally. If you want to continue, please select \"Yes\". \r\nIf you want to run as an administrator, please select \"No\", exit the program, right-click the program, and select Run as administrator"}},
    {Text_Id::Menu_Help,
     {"帮助(&H)",
      "Help(&H)"}},
    {Text_Id::Group_Configs,
     {"配置修改",
      "Configs Modify"}},
    {Text_Id::Label_Serial_Port,
     {"串口号",
      "Serial Port"}},
    {Text_Id::Label_Input_Polarity,
     {"输入极性",
      "Input Polarity"}},
    {Text_Id::Label_Output_Polarity,
     {"输出极性",
      "Output Polarity"}},
    {Text_Id::Label_Delay_Mode,
     {"延时模式",
      "Delay Mode"}},
    {Text_Id::Label_Delay_A,
     {"延时时间A",
      "Delay A"}},
    {Text_Id::Label_Delay_C,
     {"延时时间C",
      "Delay C"}},
    {Text_Id::Label_Loop_L,
     {"循环次数L",
      "Loop L"}},
    {Text_Id::Label_Clock_Calibration,
     {"时钟校准",
      "Clock Calibration"}},
    {Text_Id::Button_Connect,
     {"连接模块",
      "Connect Module"}},
    {Text_Id::Button_Write_Configs,
     {"写入配置",
      "Write Configs"}},
    {Text_Id::Button_Read_Configs,
     {"读取配置",
      "Read Configs"}},
    {Text_Id::Group_Io,
     {"输入输出读写",
      "IO Write/Read"}},
    {Text_Id::Button_Read_Output,
     {"读取输出",
      "Read Output"}},
    {Text_Id::Button_Write_Output,
     {"写入输出",
      "Write Output"}},
    {Text_Id::Button_Read_Input,
     {"读取输入",
      "Read Input"}},
    {Text_Id::Button_Trigger,
     {"手动触发",
      "Trigger"}},
    {Text_Id::Group_Firmware,
     {"固件升级",
      "Firmware Update"}},
    {Text_Id::Button_Standard_Firmware,
     {"标准固件",
      "Standard\r\nFirmware"}},
    {Text_Id::Button_Quick_Firmware,
     {"速调固件",
      "Quick\r\nFirmware"}},
    {Text_Id::Button_Custom_Firmware,
     {"定制固件",
      "Custom\r\nFirmware"}},
    {Text_Id::Group_Log,
     {"日志",
      "Log"}},
    {Text_Id::Tree_Root,
     {"延时模式选项",
      "Delay Template Configuration"}},
    {Text_Id::Input_Polarity_0,
     {"输入正常，上电不触发",
      "Input normal,no extra trigger upon power up"}},
    {Text_Id::Input_Polarity_1,
     {"输入反相，上电不触发",
      "Input inverted,no extra trigger upon power up"}},
    {Text_Id::Input_Polarity_2,
     {"输入正常，上电额外触发一次",
      "Input normal,trigger once upon power up"}},
    {Text_Id::Input_Polarity_3,
     {"输入反相，上电额外触发一次",
      "Input inverted,trigger once upon power up"}},
    {Text_Id::Output_Polarity_0,
     {"输出正常，上电输出断开",
      "Output normal,break upon power up"}},
    {Text_Id::Output_Polarity_1,
     {"输出反相，上电输出接通",
      "Output inverted,make upon power up"}},
    {Text_Id::Output_Polarity_2,
     {"输出正常，上电输出接通",
      "Output normal,make upon power up"}},
    {Text_Id::Output_Polarity_3,
     {"输出反相，上电输出断开",
      "Output inverted,break upon power up"}},
    {Text_Id::Time_Base_0,
     {"10 毫秒",
      "10 ms"}},
    {Text_Id::Time_Base_1,
     {"100 毫秒",
      "100 ms"}},
    {Text_Id::Time_Base_2,
     {"1 秒",
      "1 s"}},
    {Text_Id::Time_Base_3,
     {"10 秒",
      "10 s"}},
    {Text_Id::Time_Base_4,
     {"1 分钟",
      "1 min"}},
    {Text_Id::Time_Base_5,
     {"10 分钟",
      "10 min"}},
    {Text_Id::Time_Base_6,
     {"1 小时",
      "1 h"}},
    {Text_Id::Time_Base_7,
     {"10 小时",
      "10 h"}},
    {Text_Id::Status_Restarting_Port,
     {"重启串口..",
      "Restart serial port..."}},
    {Text_Id::Status_Port_Restarted,
     {"重启串口成功...",
      "Restart serial port successful..."}},
    {Text_Id::Status_Verifying_Model,
     {"核验模块型号..",
      "Verification module model..."}},
    {Text_Id::Status_Reading_Configs,
     {"读取模块配置...",
      "Read module configuration...."}},
    {Text_Id::Status_Writing_Configs,
     {"写入模块配置...",
      "Write module configuration..."}},
    {Text_Id::Status_Writing_Firmware,
     {"固件写入中...",
      "Firmware writing..."}},
    {Text_Id::Label_Website,
     {"官网地址：",
      "Website:"}},
    {Text_Id::Intro_Text,
     {"    本工具为P8R5262专用串口调试和配置工具，可修改模块配置、读取输入和写入输出。具体的使用，请前往官网下载P8R5262模块的说明书以获得更多信息。 ",
      "    This tool for P8R5262 special serial debugging and configuration tool, can modify module configuration, read input and write output. For specific usage, please go to the official website to download the instruction of P8R5262 module for more information. "}},
    {Text_Id::Custom_Firmware_Title,
     {"定制固件",
      "Custom Firmware"}},
    {Text_Id::Label_Version,
     {"版本号",
      "Version"}},
    {Text_Id::Button_Update,
     {"升级",
      "Update"}},
    {Text_Id::Button_Cancel,
     {"取消",
      "Cancel"}},
    {Text_Id::Text_None,
     {"无",
      "None"}},
    {Text_Id::Port_Not_A_Port,
     {"\"%1\" 不是串口名称（COM0 至 COM%2）",
      "\"%1\" is not a port name (COM0 to COM%2)"}},
    {Text_Id::Port_No_Device,
     {"%1：设备不存在",
      "%1: no such device"}},
    {Text_Id::Port_Denied_Member,
     {"%1：没有访问权限；设备属于 %2 组，用户 %3 已是该组成员，但本次登录尚未生效（请重新登录）",
      "%1: permission denied; the device belongs to group %2 and user %3 is a member, but not in this "
    "session yet (log in again)"}},
    {Text_Id::Port_Denied_Not_Member,
     {"%1：没有访问权限；设备属于 %2 组，用户 %3 不是该组成员（请执行 sudo adduser %3 %2，然后重新登录）",
      "%1: permission denied; the device belongs to group %2 and user %3 is not a member (add it: sudo "
    "adduser %3 %2, then log in again)"}},
    {Text_Id::Port_Busy_Exclusive,
     {"%1：被其他程序占用（独占模式）",
      "%1: in use by another program (exclusive mode)"}},
    {Text_Id::Port_Not_A_Terminal,
     {"%1：不是串口设备",
      "%1: not a serial device"}},
    {Text_Id::Port_Held,
     {"%1：被其他程序占用",
      "%1: in use by another program"}},
    {Text_Id::Port_Refused_Settings,
     {"%1：设备不接受串口参数设置",
      "%1: the device refused the line settings"}},
};

constexpr bool Catalogue_In_Order()
{
    for (std::size_t i = 0; i < sizeof(Catalogue) / sizeof(Catalogue[0]); ++i)
        if (static_cast<std::size_t>(Catalogue[i].id) != i)
            return false;
    return true;
}
static_assert(sizeof(Catalogue) / sizeof(Catalogue[0]) == static_cast<std::size_t>(Text_Id::Count),
              "every text has a row");
static_assert(Catalogue_In_Order(), "the rows stand in the order of Text_Id");

// The delay-mode catalogue's labels, in its item order (Chinese, then English). Kept exactly as
// worded, irregular blanks included (two blanks in 1101 and 1301, none after "--" in some
// Chinese captions and in "30--"/"31--"); do not tidy them.
constexpr const char* Mode_Labels[][LANGUAGE_COUNT] = {
    // 0: group 0
    {"0--- 开关功能",
     "0--- Switching Function"},
    // 1: group 1
    {"1--- 延时断开",
     "1--- Delay-Then-Break"},
    // 2: group 2
    {"2--- 延时通断",
     "2--- Delay-Make-Then-Break"},
    // 3: group 3
    {"3--- 循环延时",
     "3--- Cyclic Delay"},
    // 4: group 4
    {"4--- 计数延时",
     "4--- Counting Delay"},
    // 5: 0000
    {"0000 点动，信号为高电平则输出接通，信号为低电平则输出断开",
     "0000 Jog. The output makes when the signal is high-level and breaks when the signal is low-level"},
    // 6: 0001
    {"0001 上电永远接通并保持下去",
     "0001 The output makes upon power-up and stays made forever"},
    // 7: 0100
    {"0100 上升沿自锁，上升沿来临时输出接通，上升沿再次来临则输出断开",
     "0100 Self-locking toggle on rising edge. The output makes when rising edge comes, and breaks when rising edge comes again"},
    // 8: 0101
    {"0101 任意边沿自锁，任意边沿来临时输出接通，任意边沿再次来临则输出断开",
     "0101 Self-locking toggle on any edge. The output makes on when any edge comes, and breaks when any edge comes again"},
    // 9: 0200
    {"0200 作为串口或USB继电器上电断开，串口和USB均可直接读写输入和继电器",
     "0200 Function as a serial- or USB controlled relay. The serial port and USB may directly read and write the input and output"},
    // 10: subgroup 10
    {"10-- 上升沿触发接通",
     "10-- Trigger on rising edge, and make"},
    // 11: subgroup 11
    {"11-- 上升沿触发接通",
     "11-- Trigger on rising edge, and make"},
    // 12: subgroup 12
    {"12-- 任意边沿触发接通",
     "12-- Trigger on any edge, and make"},
    // 13: subgroup 13
    {"13-- 任意边沿触发接通",
     "13-- Trigger on any edge, and make"},
    // 14: 1000
    {"--00 延时A断开，重复上升沿无效",
     "--00 Delay for A, then break; repeating rising edges are ignored"},
    // 15: 1001
    {"--01 延时A-C随机时间断开，重复上升沿无效",
     "--01 Delay for a random period between A-C, then break; repeating rising edges are ignored"},
    // 16: 1002
    {"--02 延时A断开，并在A+C时间内重复上升沿无效",
     "--02 Delay for A, then break; repeating rising edges within A+C are ignored"},
    // 17: 1003
    {"--03 延时A断开，重复上升沿则延时时间叠加",
     "--03 Delay for A, then break; on repeating rising edges, extends the delay time"},
    // 18: 1004
    {"--04 延时A断开，重复上升沿则延时时间叠加，上限为C",
     "--04 Delay for A, then break; on repeating rising edges, extends the delay time with an upper limit of C"},
    // 19: 1005
    {"--05 延时A断开，重复上升沿则延时时间重置",
     "--05 Delay for A, then break; on repeating rising edges, reset the delay time"},
    // 20: 1006
    {"--06 延时A断开，重复上升沿则延时停止并断开输出",
     "--06 Delay for A, then break; on repeating rising edges, stop the delay and break"},
    // 21: 1007
    {"--07 延时A断开，重复上升沿则延时停止并接通输出",
     "--07 Delay for A, then break; on repeating rising edges, stop the delay and make"},
    // 22: 1008
    {"--08 延时A断开，重复上升沿则自锁切换暂停/继续延时",
     "--08 Delay for A, then break; on repeating rising edges, toggle between pause and continue"},
    // 23: 1009
    {"--09 延时A断开，持续高电平则暂停直到高电平撤去",
     "--09 Delay for A, then break; on sustained high-level, pause until the high-level is removed"},
    // 24: 1010
    {"--10 延时A断开，持续高电平则延时时间重置",
     "--10 Delay for A, then break; on sustained high-level, reset the delay time"},
    // 25: 1011
    {"--11 延时A断开，若高电平在延时中撤去则延时停止并断开输出",
     "--11 Delay for A, then break; on removal of the high-level during the delay, stop the delay and break"},
    // 26: 1012
    {"--12 延时A断开，若高电平在任何时候撤去则延时停止并接通输出",
     "--12 Delay for A, then break; on removal of the high-level at any time, stop the delay and make"},
    // 27: 1100
    {"--00 下降沿来临后延时A断开，重复上升沿无效",
     "--00 After falling edge, delay for A, then break; repeating rising edges are ignored"},
    // 28: 1101
    {"--01 下降沿来临后延时A-C随机时间断开，重复上升沿无效",
     "--01 After falling edge, delay for A-C at random time,  then break; repeating rising edges are ignored"},
    // 29: 1102
    {"--02 下降沿来临后延时A断开，并在A+C内重复上升沿无效",
     "--02 After falling edge, delay for A, then break; repeating rising edges within A+C are ignored"},
    // 30: 1103
    {"--03 下降沿来临后延时A断开，重复上升沿则延时时间叠加",
     "--03 After falling edge, delay for A, then break; on repeating rising edges, extends the delay time"},
    // 31: 1104
    {"--04 下降沿来临后延时A断开，重复上升沿则延时时间叠加，上限为C",
     "--04 After falling edge, delay for A, then break; on repeating rising edges, extends the delay time with an upper limit of C"},
    // 32: 1105
    {"--05 下降沿来临后延时A断开，重复上升沿则延时时间重置",
     "--05 After falling edge, delay for A, then break; on repeating rising edges, reset the delay time"},
    // 33: 1106
    {"--06 下降沿来临后延时A断开，重复上升沿则延时停止并断开输出",
     "--06 After falling edge, delay for A, then break; on repeating rising edges, stop the delay and break"},
    // 34: 1107
    {"--07 下降沿来临后延时A断开，重复上升沿则延时停止并接通输出",
     "--07 After falling edge, delay for A, then break; on repeating rising edges, stop the delay and make"},
    // 35: 1108
    {"--08 下降沿来临后延时A断开，重复上升沿则自锁切换暂停/继续延时",
     "--08 After falling edge, delay for A, then break; on repeating rising edges, toggle between pause and continue"},
    // 36: 1200
    {"--00 延时A断开，重复任意边沿无效",
     "--00 Delay for A, then break; repeating any edges are ignored"},
    // 37: 1201
    {"--01 延时A-C随机时间断开，重复任意边沿无效",
     "--01 Delay for a random period between A-C, then break; repeating any edges are ignored"},
    // 38: 1202
    {"--02 延时A断开，并在A+C内重复任意边沿无效",
     "--02 Delay for A, then break; repeating any edges within A+C are ignored"},
    // 39: 1203
    {"--03 延时A断开，重复任意边沿则延时时间叠加",
     "--03 Delay for A, then break; on repeating any edges, extends the delay time"},
    // 40: 1204
    {"--04 延时A断开，重复任意边沿则延时时间叠加，上限为C",
     "--04 Delay for A, then break; on repeating any edges, extends the delay time with an upper limit of C"},
    // 41: 1205
    {"--05 延时A断开，重复任意边沿则延时时间重置",
     "--05 Delay for A, then break; on repeating any edges, reset the delay time"},
    // 42: 1206
    {"--06 延时A断开，重复任意边沿则延时停止并断开输出",
     "--06 Delay for A, then break; on repeating any edges, stop the delay and break"},
    // 43: 1207
    {"--07 延时A断开，重复任意边沿则延时停止并接通输出",
     "--07 Delay for A, then break; on repeating any edges, stop the delay and make"},
    // 44: 1208
    {"--08 延时A断开，重复任意边沿则自锁切换暂停/继续延时",
     "--08 Delay for A, then break; on repeating any edges, toggle between pause and continue"},
    // 45: 1300
    {"--00 再有任意边沿后延时A断开，重复任意边沿无效",
     "--00 After any edge, delay for A, then break; repeating any edges are ignored"},
    // 46: 1301
    {"--01 再有任意边沿后延时A-C随机时间断开，重复任意边沿无效",
     "--01 After any edge, delay for A-C at random time,  then break; repeating any edges are ignored"},
    // 47: 1302
    {"--02 再有任意边沿后延时A断开，并在A+C内重复任意边沿无效",
     "--02 After any edge, delay for A, then break; repeating any edges within A+C are ignored"},
    // 48: 1303
    {"--03 再有任意边沿后延时A断开，重复任意边沿则延时时间叠加",
     "--03 After any edge, delay for A, then break; on repeating any edges, extends the delay time"},
    // 49: 1304
    {"--04 再有任意边沿后延时A断开，重复任意边沿则延时时间叠加，上限为C",
     "--04 After any edge, delay for A, then break; on repeating any edges, extends the delay time with an upper limit of C"},
    // 50: 1305
    {"--05 再有任意边沿后延时A断开，重复任意边沿则延时时间重置",
     "--05 After any edge, delay for A, then break; on repeating any edges, reset the delay time"},
    // 51: 1306
    {"--06 再有任意边沿后延时A断开，重复任意边沿则延时停止并断开输出",
     "--06 After any edge, delay for A, then break; on repeating any edges, stop the delay and break"},
    // 52: 1307
    {"--07 再有任意边沿后延时A断开，重复任意边沿则延时停止并接通输出",
     "--07 After any edge, delay for A, then break; on repeating any edges, stop the delay and make"},
    // 53: 1308
    {"--08 再有任意边沿后延时A断开，重复任意边沿则自锁切换暂停/继续延时",
     "--08 After any edge, delay for A, then break; on repeating any edges, toggle between pause and continue"},
    // 54: subgroup 20
    {"20--上升沿触发断开",
     "20-- Trigger on rising edge, and break"},
    // 55: subgroup 21
    {"21--上升沿触发断开",
     "21-- Trigger on rising edge, and break"},
    // 56: subgroup 22
    {"22--任意边沿触发断开",
     "22-- Trigger on any edge, and break"},
    // 57: subgroup 23
    {"23--任意边沿触发断开",
     "23-- Trigger on any edge, and break"},
    // 58: subgroup 24
    {"24--上升沿触发，延时A接通",
     "24-- Trigger on rising edge, delay for A, then make"},
    // 59: subgroup 25
    {"25--接通前，上升沿触发断开，延时A接通",
     "25-- Before make, trigger on rising edge, and break; delay for A, then make"},
    // 60: 2000
    {"--00 延时A接通，再延时C断开，重复上升沿无效",
     "--00 Delay for A, then make; delay for C, then break; repeating rising edges are ignored"},
    // 61: 2001
    {"--01 延时A-C随机时间接通，再延时A-C随机时间断开，重复上升沿无效",
     "--01 Delay for a random period between A-C, then make; delay for a random period between A-C, then break; repeating rising edges are ignored"},
    // 62: 2002
    {"--02 延时A接通，再延时C断开，重复上升沿则延时序列重置",
     "--02 Delay for A, then make; delay for C, then break; on repeating rising edges, reset the delay sequence"},
    // 63: 2003
    {"--03 延时A接通，再延时C断开，重复上升沿则延时停止并断开输出",
     "--03 Delay for A, then make; delay for C, then break; on repeating rising edges, stop the delay and break"},
    // 64: 2004
    {"--04 延时A接通，再延时C断开，重复上升沿则延时停止并接通输出",
     "--04 Delay for A, then make; delay for C, then break; on repeating rising edges, stop the delay and make"},
    // 65: 2005
    {"--05 延时A接通，再延时C断开，重复上升沿则自锁切换暂停/继续延时",
     "--05 Delay for A, then make; delay for C, then break; on repeating rising edges, toggle between pause and continue"},
    // 66: 2006
    {"--06 延时A接通，再延时C断开，持续高电平则暂停直到高电平撤去",
     "--06 Delay for A, then make; delay for C, then break; on sustaining high-level, pause until it is removed"},
    // 67: 2007
    {"--07 延时A断开，延时A接通，再延时C断开，持续高电平则延时时间重置",
     "--07 Delay for A, then make; delay for C, then break; on sustaining high-level, reset the delay time"},
    // 68: 2008
    {"--08 延时A接通，再延时C断开，若高电平在接通前撤去则延时停止并断开输出",
     "--08 Delay for A, then make; delay for C, then break; remove the high-level before makes, stop the delay and break"},
    // 69: 2009
    {"--09 延时A接通，再延时C断开，若高电平在延时中撤去则延时停止并断开输出",
     "--09 Delay for A, then make; delay for C, then break; remove the high-level during the delay, stop the delay and break"},
    // 70: 2010
    {"--10 延时A接通，再延时C断开，若高电平在任何时候撤去则延时停止并接通输出",
     "--10 Delay for A, then make; delay for C, then break; remove the high-level at any time, stop the delay and make"},
    // 71: 2100
    {"--00 下降沿来临后延时A接通，再延时C断开，重复上升沿无效",
     "--00 After falling edge, delay for A, then make; delay for C, then break; repeating rising edges are ignored"},
    // 72: 2101
    {"--01 下降沿来临后延时A-C随机时间接通，再延时A-C随机时间断开，重复上升沿无效",
     "--01 After falling edge, delay for a random period between A-C, then make; delay for a random period between A-C, then break; repeating rising edges are ignored"},
    // 73: 2102
    {"--02 下降沿来临后延时A接通，再延时C断开，重复上升沿则延时序列重置",
     "--02 After falling edge, delay for A, then make; delay for C, then break; on repeating rising edges, reset the delay sequence"},
    // 74: 2103
    {"--03 下降沿来临后延时A接通，再延时C断开，重复上升沿则延时停止并断开输出",
     "--03 After falling edge, delay for A, then make; delay for C, then break; on repeating rising edges, stop the delay and break"},
    // 75: 2104
    {"--04 下降沿来临后延时A接通，再延时C断开，重复上升沿则延时停止并接通输出",
     "--04 After falling edge, delay for A, then make; delay for C, then break; on repeating rising edges, stop the delay and make"},
    // 76: 2105
    {"--05 下降沿来临后延时A接通，再延时C断开，重复上升沿则自锁切换暂停/继续延时",
     "--05 After falling edge, delay for A, then make; delay for C, then break; on repeating rising edges, toggle between pause and continue"},
    // 77: 2200
    {"--00 延时A接通，再延时C断开，重复任意边沿无效",
     "--00 Delay for A, then make; delay for C, then break; repeating any edges are ignored"},
    // 78: 2201
    {"--01 延时A-C随机时间接通，再延时A-C随机时间断开，重复任意边沿无效",
     "--01 Delay for a random period between A-C, then make; delay for a random period between A-C, then break; repeating any edges are ignored"},
    // 79: 2202
    {"--02 延时A接通，再延时C断开，重复任意边沿则延时序列重置",
     "--02 Delay for A, then make; delay for C, then break; on repeating any edges, reset the delay sequence"},
    // 80: 2203
    {"--03 延时A接通，再延时C断开，重复任意边沿则延时停止并断开输出",
     "--03 Delay for A, then make; delay for C, then break; on repeating any edges, stop the delay and break"},
    // 81: 2204
    {"--04 延时A接通，再延时C断开，重复任意边沿则延时停止并接通输出",
     "--04 Delay for A, then make; delay for C, then break; on repeating any edges, stop the delay and make"},
    // 82: 2205
    {"--05 延时A接通，再延时C断开，重复任意边沿则自锁切换暂停/继续延时",
     "--05 Delay for A, then make; delay for C, then break; on repeating any edges, toggle between pause and continue"},
    // 83: 2300
    {"--00 再有任意边沿后延时A接通，再延时C断开，重复任意边沿无效",
     "--00 After any edge, delay for A, then make; delay for C, then break; repeating any edges are ignored"},
    // 84: 2301
    {"--01 再有任意边沿后延时A-C随机时间接通，再延时A-C随机时间断开，重复任意边沿无效",
     "--01 After any edge, delay for a random period between A-C, then make; delay for a random period between A-C, then break; repeating any edges are ignored"},
    // 85: 2302
    {"--02 再有任意边沿后延时A接通，再延时C断开，重复任意边沿则延时序列重置",
     "--02 After any edge, delay for A, then make; delay for C, then break; reset the delay sequence"},
    // 86: 2303
    {"--03 再有任意边沿后延时A接通，再延时C断开，重复任意边沿则延时停止并断开输出",
     "--03 After any edge, delay for A, then make; delay for C, then break; on repeating any edges, stop the delay and break"},
    // 87: 2304
    {"--04 再有任意边沿后延时A接通，再延时C断开，重复任意边沿则延时停止并接通输出",
     "--04 After any edge, delay for A, then make; delay for C, then break; on repeating any edges, stop the delay and make"},
    // 88: 2305
    {"--05 再有任意边沿后延时A接通，再延时C断开，重复任意边沿则自锁切换暂停/继续延时",
     "--05 After any edge, delay for A, then make; delay for C, then break; on repeating any edges, toggle between pause and continue"},
    // 89: 2400
    {"--00 在接通后若是低电平则延时C断开，否则维持接通",
     "--00 If it is low-level, delay for C, then break; otherwise it keeps on"},
    // 90: 2401
    {"--01 在接通后若是高电平则延时C断开，否则维持接通",
     "--01 If it is high-level, delay for C, then break; otherwise break"},
    // 91: 2500
    {"--00 若高电平撤去则延时时间重置且保持断开，接通后，下降沿触发接通，延时C断开，若低电平撤去则延时时间重置且保持接通",
     "--00 Remove the high-level, reset the delay time and break. After make, trigger on falling edge, and make; delay for C, then break; remove the low-level, reset the delay time and break"},
    // 92: 2501
    {"--01 若高电平撤去则延时时间重置且保持断开，接通后，上升沿触发接通，延时C断开，若高电平撤去则延时时间重置且保持接通",
     "--01 Remove the high-level, reset the delay time and break. After make, trigger on rising edge, and make; delay for C, then break; remove the high-level, reset the delay time and make"},
    // 93: 2502
    {"--02 若高电平撤去则延时时间重置且保持断开，接通后，延时C断开，重复任意边沿无效",
     "--02 Remove the high-level, reset the delay time and remain broken. After make, delay for C, then break; repeating any edges are ignored"},
    // 94: subgroup 30
    {"30--上升沿触发",
     "30--Trigger on rising edge"},
    // 95: subgroup 31
    {"31--任意边沿触发",
     "31--Trigger on any edge"},
    // 96: 3000
    {"--00 接通并延时A，断开并延时C，共循环L次，重复上升沿无效",
     "--00 Delay for A, then make; break and delay for C, with cycle of L times, repeating rising edges are ignored"},
    // 97: 3001
    {"--01 接通并延时A-C随机时间，断开并延时A-C随机时间，共循环L次，重复上升沿无效",
     "--01 Delays for A-C for a random period, break and delay for A-C for a random period, for a total of L times, repeating rising edges are ignored"},
    // 98: 3002
    {"--02 接通并延时A，断开并延时C，共循环L次，重复上升沿则叠加次数",
     "--02 Make and delay for A, break and delay for C, for a total of L times. Repeating the rising edges will superimpose the number of times"},
    // 99: 3003
    {"--03 接通并延时A，断开并延时C，共循环L次，重复上升沿则重置次数",
     "--03 Make and delay for A, break and delay for C, for a total of L times. Repeating the rising edges will reset the number of times"},
    // 100: 3004
    {"--04 接通并延时A，断开并延时C，共循环L次，重复上升沿则延时停止并断开输出",
     "--04 Make and delay for A, break and delay for C, for a total of L times. Repeating the rising edges will stop the delay and break the output"},
    // 101: 3005
    {"--05 接通并延时A，断开并延时C，共循环L次，重复上升沿则延时停止并接通输出",
     "--05 Make and delay for A, break and delay for C, for a total of L times. Repeating the rising edges will stop the delay and make the output"},
    // 102: 3006
    {"--06 接通并延时A，断开并延时C，共循环L次，重复上升沿则切换暂停/继续延时",
     "--06 Make and delay for A, break and delay for C, for a total of L times. Repeating the rising edges will toggle between pause and continue to delay"},
    // 103: 3007
    {"--07 接通并延时A，断开并延时C，共循环L次，持续高电平则暂停延时",
     "--07 Make and delay for A, break and delay for C, for a total of L times. Sustaining high-level will pause the delay"},
    // 104: 3008
    {"--08 接通并延时A，断开并延时C，共循环L次，若高电平在延时中撤去则延时停止并断开输出",
     "--08 Make and delay for A, break and delay for C, for a total of L times. If the high-level is removed during the delay, the delay will stop the output will be broke"},
    // 105: 3009
    {"--09 接通并延时A，断开并延时C，共循环L次，若高电平在任何时候撤去则延时停止并接通输出",
     "--09 Make and delay for A, break and delay for C, for a total of L times. Remove the high-level at any time to stop the delay and the make the output"},
    // 106: 3010
    {"--10 接通并延时A，断开并延时C，共循环L次，若高电平在延时A时撤去则当前延时A完成后结束延时并断开输出，若高电平在延时C时撤去则立即结束延时",
     "--10 Make and delay for A, break and delay for C, for a total of L times. If the high level is removed at delay a, the delay will end and the output will be disconnected after the current delay a is completed. If the high level is removed at delay C, the delay will end immediately"},
    // 107: 3100
    {"--00 接通并延时A，断开并延时C，共循环L次，重复任意边沿无效",
     "--00 Make and delay for A, break and delay for C, for a total of L times. Repeating any edges are ignored"},
    // 108: 3101
    {"--01 接通并延时A-C随机时间，断开并延时A-C随机时间，共循环L次，重复任意边沿无效",
     "--01 Make and delay for A-C for a random period, break and delay for A-C for a random period, for a total of L times. Repeating any edges are ignored"},
    // 109: 3102
    {"--02 接通并延时A，断开并延时C，共循环L次，重复任意边沿则叠加次数",
     "--02 Make and delay for A, break and delay for C, for a total of L times. Repeating any edges will superimpose the number of times"},
    // 110: 3103
    {"--03 接通并延时A，断开并延时C，共循环L次，重复任意边沿则重置次数",
     "--03 Make and delay for A, break and delay for C, for a total of L times. Repeating any edges will superimpose the number of times"},
    // 111: 3104
    {"--04 接通并延时A，断开并延时C，共循环L次，重复任意边沿则延时停止并断开输出",
     "--04 Make and delay for A, break and delay for C, for a total of L times. Repeating any edges will stop the delay and break the output"},
    // 112: 3105
    {"--05 接通并延时A，断开并延时C，共循环L次，重复任意边沿则延时停止并接通输出",
     "--05 Make and delay for A, break and delay for C, for a total of L times. Repeating any edges will stop the delay and make the output"},
    // 113: 3106
    {"--06 接通并延时A，断开并延时C，共循环L次，重复任意边沿则切换暂停/继续延时",
     "--06 Make and delay for A, break and delay for C, for a total of L times. Repeating any edges will toggle between pause and continue to delay"},
    // 114: 4000
    {"4000 每检测到L个上升沿触发接通，延时A断开，延时期间上升沿无效",
     "4000 Every L triggering on rising edges are detected, delay for A, then break, the rising edge is ignored during the delay"},
    // 115: 4001
    {"4001 每检测到在时段C内来临L个上升沿则触发接通，延时A断开，延时期间上升沿无效；下一个时段C是从不在上一个时段C内的第一个上升沿时开始计算的",
     "4001 Every L triggering on rising edges are detected in period C, delay for A, then break, the rising edge is ignored during the delay; the next time period C is counted from the first rising edge that is not within the previous time period C"},
    // 116: 4100
    {"4100 每检测到L个任意边沿触发接通，延时A断开，延时期间任意边沿无效",
     "4100 Every L triggering on any edges are detected, delay for A, then break, any edge is ignored during the delay"},
    // 117: 4101
    {"4101 每检测到在时段C内来临L个任意边沿则触发接通，延时A断开，延时期间任意边沿无效；下一个时段C是从不在上一个时段C内的第一个任意边沿时开始计算的",
     "4101 Every time L any edges are detected in time period C to trigger on, delay A to break, and any edge is ignored during the delay; the next time period C is counted from the first any edge that is not within the previous time period C"},
    // 118: 4200
    {"4200 上升沿触发接通，延时A断开，重复上升沿无效，在每个C时间段内可触发L次；下一个时段C是从不在上一个时段C内的第一次触发时开始计算的",
     "4200 Trigger on rising edge, delay for A, then break. Repeating rising edges are ignored, and it can be triggered L times in each period C. The next time period C is counted from the first trigger that is not within the previous time period C"},
    // 119: 4201
    {"4201 上升沿触发接通，下降沿来临后延时A断开，重复上升沿无效，在每个C时间段内可触发L次；下一个时段C是从不在上一个时段C内的第一次触发时开始计算的",
     "4201 Trigger on rising edge, after the falling edge comes, delay for A, then break. Repeating rising edges are ignored and it can be triggered L times in each period C. The next time period C is counted from the first trigger that is not within the previous time period C"},
    // 120: 4300
    {"4300 任意边沿触发接通，延时A断开，重复任意边沿无效，在每个C时间段内可触发L次；下一个时段C是从不在上一个时段C内的第一次触发时开始计算的",
     "4300 Trigger on any edge, delay for A, then break. Repeating any edges are ignored and it can be triggered L times in each period C. The next time period C is counted from the first trigger that is not within the previous time period C"},
    // 121: 4301
    {"4301 任意边沿触发接通，再有任意边沿后延时A断开，重复任意边沿无效，在每个C时间段内可触发L次；下一个时段C是从不在上一个时段C内的第一次触发时开始计算的",
     "4301 Trigger on any edge, after there is any edge, delay for A, then break. Repeating any edges are ignored and it may be triggered L times in each period C. The next time period C is counted from the first trigger that is not within the previous time period C"},
};
static_assert(sizeof(Mode_Labels) / sizeof(Mode_Labels[0]) == DELAY_MODE_ITEM_COUNT,
              "a label for every item of the delay-mode catalogue");
} // namespace

const char* Text(Text_Id id, Language_Id language)
{
    const int row = static_cast<int>(id);
    const int column = static_cast<int>(language);
    if (row < 0 || row >= static_cast<int>(Text_Id::Count) || column < 0 || column >= LANGUAGE_COUNT)
        return "";
    return Catalogue[row].text[column];
}

std::string Fill(const std::string& pattern, std::initializer_list<std::string> parts)
{
    std::string text;
    for (std::size_t i = 0; i < pattern.size(); ++i)
    {
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        if (pattern[i] == '%' && next >= '1' && next <= '9')
        {
            const std::size_t part = static_cast<std::size_t>(next - '1');
            if (part < parts.size())
                text += *(parts.begin() + part);
            ++i;
        }
        else
            text += pattern[i];
    }
    return text;
}

std::string Say(Language_Id language, Text_Id id, std::initializer_list<std::string> parts)
{
    return Fill(Text(id, language), parts);
}

const char* Delay_Mode_Label(int index, Language_Id language)
{
    const int column = static_cast<int>(language);
    if (index < 0 || index >= DELAY_MODE_ITEM_COUNT || column < 0 || column >= LANGUAGE_COUNT)
        return nullptr;
    return Mode_Labels[index][column];
}
