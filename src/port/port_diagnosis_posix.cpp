/*
 * Finds why a port failed to open by repeating the opening steps one at a time and stopping at the
 * first that fails: resolving the name, stat, a plain open, the terminal test, then the exclusive
 * open. Each step that passes is undone before the next, so nothing stays open. The form without a
 * port directory first asks whether another process's run holds the same device.
 */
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

#include "port/port_claims.h"
#include "port/port_path.h"
#include "protocol/texts.h"
#include "port/port_slots.h"
#include "port/port_probe.h"

namespace
{
std::string Group_Name(gid_t gid)
{
    // Falls back to the numeric id when the group has no entry, so the sentence can still name it.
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
    // A first call with zero only counts the supplementary groups and a second fills them; the
    // effective group is checked first because it need not be in that list.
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

std::string Describe_Open_Failure(const std::string& name, const char* port_dir, Language_Id language)
{
    const std::string path = Port_Path(name, port_dir);
    // A slot that leads to no terminal now: nothing is in that socket, or what it leads to is
    // no serial device, which is never opened (not even to say so).
    if (path.empty() && Is_Slot(name))
    {
        if (const std::string other = Slot_Non_Terminal(name); !other.empty())
            return Say(language, Text_Id::Port_Not_A_Terminal, {name + " (" + other + ")"});
        return Say(language, Text_Id::Port_No_Device, {name});
    }
    if (path.empty())
        return Say(language, Text_Id::Port_Not_A_Port, {name, std::to_string(Highest_Port_Number())});
    const std::string where = name + " (" + path + ")";

    struct stat info{};
    // stat also gives the owning group for the permission sentence below; only errors other than
    // ENOENT append the system's words.
    if (stat(path.c_str(), &info) != 0)
        return Say(language, Text_Id::Port_No_Device, {where}) + (errno == ENOENT ? "" : std::string(": ") + std::strerror(errno));

    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        // Saved at once, before the calls below can change errno.
        const int error = errno;
        if (error == EACCES || error == EPERM)
            return Say(language, In_Group(info.st_gid) ? Text_Id::Port_Denied_Member : Text_Id::Port_Denied_Not_Member, {where,
                        Group_Name(info.st_gid), User_Name()});
        if (error == EBUSY)
            return Say(language, Text_Id::Port_Busy_Exclusive, {where});
        return where + ": " + std::strerror(error);
    }
    const bool terminal = isatty(fd) != 0;
    close(fd);
    if (!terminal)
        return Say(language, Text_Id::Port_Not_A_Terminal, {where});

    // The plain open and the terminal test passed, so a failing exclusive open means another
    // holder (flock or exclusive mode); when it opens too, only the line settings remain.
    const int held = Open_Exclusive(path);
    if (held < 0)
        return Say(language, Text_Id::Port_Held, {where});
    close(held);
    return Say(language, Text_Id::Port_Refused_Settings, {where});
}

std::string Describe_Open_Failure(const std::string& name, Language_Id language)
{
    // Another process's production run holds where it leads: a command of its own would cut in.
    if (std::string held = Held_By_Another_Run(name, language); !held.empty())
        return held;
    return Describe_Open_Failure(name, std::getenv("P8R5262_PORT_DIR"), language);
}
