/*
 * Explains a failed port opening in English or Chinese. The probes run in order (port name, stat,
 * open, isatty, exclusive open), and the first that fails picks a sentence from the chosen
 * Diagnosis_Texts table, which Fill completes with the port's name and path, the device's group
 * and the user. When all probes pass, the sentence says the device refused the line settings.
 */
#include "serial/port_diagnosis.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "serial/port_path.h"
#include "serial/port_probe.h"

namespace
{
std::string Group_Name(gid_t gid)
{
    if (const group* entry = getgrgid(gid))
        return entry->gr_name;
    return "gid " + std::to_string(gid);
}

std::string User_Name()
{
    if (const passwd* entry = getpwuid(geteuid()))
        return entry->pw_name;
    return "uid " + std::to_string(geteuid());
}

// True when the group is the process's effective group or one of its supplementary groups; a
// failing or empty getgroups counts as not a member.
bool In_Group(gid_t gid)
{
    if (getegid() == gid)
        return true;
    const int count = getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const int got = getgroups(count, groups.data());
    for (int i = 0; i < got; ++i)
        if (groups[static_cast<size_t>(i)] == gid)
            return true;
    return false;
}
// The sentences in both languages; a printf-like %1, %2, %3 stands for the parts filled in.
struct Diagnosis_Texts
{
    // Both tables are initialized positionally, so their sentences must follow this member order.
    const char* not_a_port;
    const char* no_device;
    const char* denied_member;
    const char* denied_not_member;
    const char* busy_exclusive;
    const char* not_a_terminal;
    const char* held;
    const char* refused_settings;
};

constexpr Diagnosis_Texts English_Texts = {
    "\"%1\" is not a port name (COM0 to COM49)",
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

constexpr Diagnosis_Texts Chinese_Texts = {
    "\"%1\" 不是串口名称（COM0 至 COM49）",
    "%1：设备不存在",
    "%1：没有访问权限；设备属于 %2 组，用户 %3 已是该组成员，但本次登录尚未生效（请重新登录）",
    "%1：没有访问权限；设备属于 %2 组，用户 %3 不是该组成员（请执行 sudo adduser %3 %2，然后重新登录）",
    "%1：被其他程序占用（独占模式）",
    "%1：不是串口设备",
    "%1：被其他程序占用",
    "%1：设备不接受串口参数设置",
};

// Only %1 to %3 are replaced, by a, b and c; any other % is copied. b and c default to empty, so a
// %2 with only a given reads as nothing.
std::string Fill(const char* format, const std::string& a, const std::string& b = {}, const std::string& c = {})
{
    std::string text;
    for (const char* p = format; *p; ++p)
    {
        if (p[0] == '%' && p[1] >= '1' && p[1] <= '3')
        {
            // The adduser sentence uses %2 and %3 twice each, and every use takes the same part.
            text += p[1] == '1' ? a : p[1] == '2' ? b : c;
            ++p;
        }
        else
            text += *p;
    }
    return text;
}
} // namespace

std::string Describe_Open_Failure(const std::string& name, const char* port_dir, bool chinese)
{
    const Diagnosis_Texts& t = chinese ? Chinese_Texts : English_Texts;
    const std::string path = Port_Path(name, port_dir);
    if (path.empty())
        return Fill(t.not_a_port, name);
    const std::string where = name + " (" + path + ")";

    struct stat info{};
    if (stat(path.c_str(), &info) != 0)
        return Fill(t.no_device, where) + (errno == ENOENT ? "" : std::string(": ") + std::strerror(errno));

    // O_NOCTTY keeps the device from becoming the controlling terminal and O_NONBLOCK keeps the
    // open from waiting on the line; the descriptor only probes and is closed at once.
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        const int error = errno;
        if (error == EACCES || error == EPERM)
            return Fill(In_Group(info.st_gid) ? t.denied_member : t.denied_not_member, where,
                        Group_Name(info.st_gid), User_Name());
        if (error == EBUSY)
            return Fill(t.busy_exclusive, where);
        return where + ": " + std::strerror(error);
    }
    const bool terminal = isatty(fd) != 0;
    close(fd);
    if (!terminal)
        return Fill(t.not_a_terminal, where);

    // A negative result is read as another program holding the port; a descriptor is closed again
    // at once.
    const int held = Open_Exclusive(path);
    if (held < 0)
        return Fill(t.held, where);
    close(held);
    return Fill(t.refused_settings, where);
}

std::string Describe_Open_Failure(const std::string& name, bool chinese)
{
    // getenv gives null when P8R5262_PORT_DIR is unset, and that null goes to Port_Path as it is.
    return Describe_Open_Failure(name, std::getenv("P8R5262_PORT_DIR"), chinese);
}
