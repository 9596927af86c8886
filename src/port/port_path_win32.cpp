#include "port/port_path.h"

#include "port/port_slots.h"

int Highest_Port_Number()
{
    return 255;
}

std::string Port_Path(const std::string& name, const char* /*port_dir*/)
{
    // A slot leads to whatever port is at its location now.
    if (Is_Slot(name))
    {
        const std::string port = Resolve_Slot(name);
        return Port_Number(port) < 0 ? std::string() : "\\\\.\\" + port;
    }
    if (Port_Number(name) < 0)
        return std::string();
    // From COM10 on only the device namespace knows a port. COM1-COM9 would be found by their
    // reserved names too, but COM0 is no reserved name: CreateFile would open a file of that
    // name in the working folder. The device namespace reaches every port and nothing else.
    return "\\\\.\\" + name;
}

std::string Port_Path(const std::string& name)
{
    return Port_Path(name, nullptr);
}
