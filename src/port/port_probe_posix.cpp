#include "port/port_probe.h"

#include "port/port_path.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

int Open_Exclusive(const std::string& path)
{
    if (path.empty())
        return -1;
    // O_NONBLOCK: a port without carrier opens at once, and every later read and write is short.
    int fd;
    do
        fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        close(fd);
        return -1;
    }
    // Exclusive mode set by another program: for an unprivileged user the open above would
    // already have failed; as root it succeeds, so ask. Not a terminal: the query fails.
    int exclusive = 0;
    if (ioctl(fd, TIOCGEXCL, &exclusive) != 0 || exclusive != 0)
    {
        close(fd);
        return -1;
    }
    return fd;
}

std::vector<std::string> Probe_Ports(const char* port_dir)
{
    std::vector<std::string> names;
    for (int number = 0; number < 50; ++number)
    {
        const std::string name = "COM" + std::to_string(number);
        const int fd = Open_Exclusive(Port_Path(name, port_dir));
        if (fd < 0)
            continue;
        close(fd);
        names.push_back(name);
    }
    return names;
}

std::vector<std::string> Probe_Ports()
{
    return Probe_Ports(std::getenv("P8R5262_PORT_DIR"));
}

bool Device_Present(const std::string& device)
{
    struct stat status;
    return !device.empty() && stat(device.c_str(), &status) == 0;
}
