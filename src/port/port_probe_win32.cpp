#include "port/port_probe.h"

#include "platform/text_win32.h"
#include "port/port_path.h"

#include <windows.h>

std::vector<std::string> Probe_Ports(const char* /*port_dir*/)
{
    std::vector<std::string> names;
    for (int number = 0; number < 50; ++number)
    {
        const std::string name = "COM" + std::to_string(number);
        // Share mode 0, as Open asks: a port another program holds fails here and is left out.
        const HANDLE device = CreateFileW(Wide(Port_Path(name)).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                          OPEN_EXISTING, 0, nullptr);
        if (device == INVALID_HANDLE_VALUE)
            continue;
        CloseHandle(device);
        names.push_back(name);
    }
    return names;
}

std::vector<std::string> Probe_Ports()
{
    return Probe_Ports(nullptr);
}

bool Device_Present(const std::string& device)
{
    // The device is a port name ("COM5"): its path needs no lookup.
    const std::string path = Port_Path(device);
    if (path.empty())
        return false;
    const HANDLE handle =
        CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle != INVALID_HANDLE_VALUE)
    {
        CloseHandle(handle);
        return true;
    }
    // Held by another program (or by this one) is there all the same.
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}
