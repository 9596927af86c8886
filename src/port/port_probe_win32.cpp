#include "port/port_probe.h"

#include "port/port_path.h"

#include <windows.h>

std::vector<std::string> Probe_Ports(const char* /*port_dir*/)
{
    std::vector<std::string> names;
    for (int number = 0; number < 50; ++number)
    {
        const std::string name = "COM" + std::to_string(number);
        const std::string path = Port_Path(name);
        // Port paths are plain ASCII.
        const std::wstring wide(path.begin(), path.end());
        // Share mode 0, as Open asks: a port another program holds fails here and is left out.
        const HANDLE device = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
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

bool Port_Present(const std::string& name)
{
    const std::string path = Port_Path(name);
    if (path.empty())
        return false;
    const std::wstring wide(path.begin(), path.end());
    const HANDLE device = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    if (device != INVALID_HANDLE_VALUE)
    {
        CloseHandle(device);
        return true;
    }
    // Held by another program (or by this one) is there all the same.
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}
