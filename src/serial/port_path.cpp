#include "serial/port_path.h"

#include <cstdlib>

int Port_Number(const std::string& name)
{
    // At most two digits: anything longer is either above 49 or has a leading zero.
    if (name.size() < 4 || name.size() > 5 || name.compare(0, 3, "COM") != 0)
        return -1;
    int number = 0;
    for (std::size_t i = 3; i < name.size(); ++i)
    {
        const char c = name[i];
        if (c < '0' || c > '9')
            return -1;
        number = number * 10 + (c - '0');
    }
    // "COM0" is a name, "COM03" is not: the list only ever shows the short form.
    if (name.size() == 5 && name[3] == '0')
        return -1;
    return number <= 49 ? number : -1;
}

std::string Port_Path(const std::string& name, const char* port_dir)
{
    const int number = Port_Number(name);
    if (number < 0)
        return std::string();
    if (port_dir && *port_dir)
    {
        std::string path = port_dir;
        if (path.back() != '/')
            path += '/';
        return path + name;
    }
    // There is no counterpart of the "\\.\" device prefix here: every name maps to a full path.
    if (number < 16)
        return "/dev/ttyACM" + std::to_string(number);
    if (number < 32)
        return "/dev/ttyUSB" + std::to_string(number - 16);
    return "/dev/ttyS" + std::to_string(number - 32);
}

std::string Port_Path(const std::string& name)
{
    return Port_Path(name, std::getenv("P8R5262_PORT_DIR"));
}
