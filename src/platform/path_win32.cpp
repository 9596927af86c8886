#include "platform/path_win32.h"

#include <windows.h>

bool Is_Device_Path(const std::wstring& path)
{
    // The system's own full name of the path puts a DOS device's name in the device namespace.
    DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return false;
    std::wstring full(size, L'\0');
    size = GetFullPathNameW(path.c_str(), size, &full[0], nullptr);
    full.resize(size);
    return full.compare(0, 4, L"\\\\.\\") == 0;
}
