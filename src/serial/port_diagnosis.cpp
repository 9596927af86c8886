/*
 * Explains why a named port could not be opened by probing it step by step and returning one
 * English sentence for the first probe that fails: the name gives a path, the path exists, it
 * opens, it is a terminal, and it can be opened exclusively. When every probe passes, the
 * remaining explanation is that the device refused the line settings.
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
// failing or empty getgroups counts as not a member, and a second call returning fewer entries
// limits the scan to those.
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

std::string Describe_Open_Failure(const std::string& name, const char* port_dir)
{
    const std::string path = Port_Path(name, port_dir);
    if (path.empty())
        return "\"" + name + "\" is not a port name (COM0 to COM49)";
    const std::string where = name + " (" + path + ")";

    struct stat info{};
    // Only ENOENT is reported bare; any other stat failure appends its strerror wording.
    if (stat(path.c_str(), &info) != 0)
        return where + ": no such device" + (errno == ENOENT ? "" : std::string(": ") + std::strerror(errno));

    // O_NOCTTY keeps the device from becoming the controlling terminal and O_NONBLOCK keeps the
    // open from waiting on the line; the descriptor is only a probe and is closed at once.
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        const int error = errno;
        if (error == EACCES || error == EPERM)
        {
            const std::string group = Group_Name(info.st_gid);
            return where + ": permission denied; the device belongs to group " + group +
                   (In_Group(info.st_gid)
                        ? " and user " + User_Name() +
                              " is a member, but not in this session yet (log in again)"
                        : " and user " + User_Name() + " is not a member (add it: sudo adduser " +
                              User_Name() + " " + group + ", then log in again)");
        }
        if (error == EBUSY)
            return where + ": in use by another program (exclusive mode)";
        return where + ": " + std::strerror(error);
    }
    const bool terminal = isatty(fd) != 0;
    close(fd);
    if (!terminal)
        return where + ": not a serial device";

    // A negative result is read as another program holding the port; otherwise the descriptor is
    // closed again.
    const int held = Open_Exclusive(path);
    if (held < 0)
        return where + ": in use by another program";
    close(held);
    return where + ": the device refused the line settings";
}

std::string Describe_Open_Failure(const std::string& name)
{
    return Describe_Open_Failure(name, std::getenv("P8R5262_PORT_DIR"));
}
