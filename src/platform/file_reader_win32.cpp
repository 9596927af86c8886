#include "platform/file_reader.h"

#include <windows.h>

#include "platform/path_win32.h"
#include "platform/text_win32.h"

File_Reader::~File_Reader()
{
    if (m_handle != -1)
        CloseHandle(reinterpret_cast<HANDLE>(m_handle));
}

File_Reader::Opened File_Reader::Open(const std::string& path)
{
    const std::wstring name = Wide(path);
    if (name.empty())
        return Opened::No;
    // A device (NUL, CON, COMn, a pipe) is not opened; a folder is no file either.
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (Is_Device_Path(name) || (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)))
        return Opened::Not_A_File;
    // A running line appends to its record meanwhile, and may replace or remove it.
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return Opened::No;
    BY_HANDLE_FILE_INFORMATION information = {};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information))
    {
        CloseHandle(file);
        return Opened::Not_A_File;
    }
    m_handle = reinterpret_cast<intptr_t>(file);
    m_identity.volume = information.dwVolumeSerialNumber;
    m_identity.index = (static_cast<uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return Opened::Yes;
}

long long File_Reader::Read(char* buffer, size_t size)
{
    if (m_handle == -1)
        return -1;
    // ReadFile takes a DWORD: a larger buffer is read in part, as read() may.
    const DWORD asked = static_cast<DWORD>(size > 0x10000000u ? 0x10000000u : size);
    DWORD got = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(m_handle), buffer, asked, &got, nullptr))
        return -1;
    return got;
}
