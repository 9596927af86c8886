#pragma once
// The sentences that tell why a port did not open, in both languages, for the diagnosis of
// each system (port_diagnosis_posix.cpp, port_diagnosis_win32.cpp). %1 is the port, %2 the
// group that owns the device (the highest port number for not_a_port), %3 the user.

#include <string>

struct Diagnosis_Texts
{
    const char* not_a_port;
    const char* no_device;
    const char* denied_member;
    const char* denied_not_member;
    const char* busy_exclusive;
    const char* not_a_terminal;
    const char* held;
    const char* refused_settings;
};

inline constexpr Diagnosis_Texts English_Diagnosis = {
    "\"%1\" is not a port name (COM0 to COM%2)",
    "%1: no such device",
    "%1: permission denied; the device belongs to group %2 and user %3 is a member, but not in this "
    "session yet (log in again)",
    "%1: permission denied; the device belongs to group %2 and user %3 is not a member (add it: sudo "
    "adduser %3 %2, then log in again)",
    "%1: in use by another program (exclusive mode)",
    "%1: not a serial device",
    "%1: in use by another program",
    "%1: the device refused the line settings",
};

inline constexpr Diagnosis_Texts Chinese_Diagnosis = {
    "\"%1\" 不是串口名称（COM0 至 COM%2）",
    "%1：设备不存在",
    "%1：没有访问权限；设备属于 %2 组，用户 %3 已是该组成员，但本次登录尚未生效（请重新登录）",
    "%1：没有访问权限；设备属于 %2 组，用户 %3 不是该组成员（请执行 sudo adduser %3 %2，然后重新登录）",
    "%1：被其他程序占用（独占模式）",
    "%1：不是串口设备",
    "%1：被其他程序占用",
    "%1：设备不接受串口参数设置",
};

// The sentence with its parts filled in.
inline std::string Fill_Diagnosis(const char* format, const std::string& port, const std::string& group = {},
                                  const std::string& user = {})
{
    std::string text;
    for (const char* p = format; *p; ++p)
    {
        if (p[0] == '%' && p[1] >= '1' && p[1] <= '3')
        {
            text += p[1] == '1' ? port : p[1] == '2' ? group : user;
            ++p;
        }
        else
            text += *p;
    }
    return text;
}
