#include "port/port_path.h"

#include <cstdlib>

#include "port/port_slots.h"

int Highest_Port_Number()
{
    return 49;
}

std::string Port_Path(const std::string& name, const char* port_dir)
{
    // A slot leads to whatever terminal is in its socket now.
    if (Is_Slot(name))
        return Resolve_Slot(name);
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
