#include "port/port_diagnosis.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "port/port_diagnosis_texts.h"
#include "port/port_path.h"
#include "port/port_slots.h"
#include "port/port_probe.h"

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
} // namespace

std::string Describe_Open_Failure(const std::string& name, const char* port_dir, bool chinese)
{
    const Diagnosis_Texts& t = chinese ? Chinese_Diagnosis : English_Diagnosis;
    const std::string path = Port_Path(name, port_dir);
    // A slot that leads to no terminal now: nothing is in that socket.
    if (path.empty() && Is_Slot(name))
        return Fill_Diagnosis(t.no_device, name);
    if (path.empty())
        return Fill_Diagnosis(t.not_a_port, name, std::to_string(Highest_Port_Number()));
    const std::string where = name + " (" + path + ")";

    struct stat info{};
    if (stat(path.c_str(), &info) != 0)
        return Fill_Diagnosis(t.no_device, where) + (errno == ENOENT ? "" : std::string(": ") + std::strerror(errno));

    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        const int error = errno;
        if (error == EACCES || error == EPERM)
            return Fill_Diagnosis(In_Group(info.st_gid) ? t.denied_member : t.denied_not_member, where,
                        Group_Name(info.st_gid), User_Name());
        if (error == EBUSY)
            return Fill_Diagnosis(t.busy_exclusive, where);
        return where + ": " + std::strerror(error);
    }
    const bool terminal = isatty(fd) != 0;
    close(fd);
    if (!terminal)
        return Fill_Diagnosis(t.not_a_terminal, where);

    const int held = Open_Exclusive(path);
    if (held < 0)
        return Fill_Diagnosis(t.held, where);
    close(held);
    return Fill_Diagnosis(t.refused_settings, where);
}

std::string Describe_Open_Failure(const std::string& name, bool chinese)
{
    return Describe_Open_Failure(name, std::getenv("P8R5262_PORT_DIR"), chinese);
}
