#include "platform/record_file.h"

#include <cstdio>
#include <filesystem>

#include <windows.h>

#include "platform/path_win32.h"
#include "platform/text_win32.h"

Record_File::~Record_File()
{
    if (m_handle != -1)
        CloseHandle(reinterpret_cast<HANDLE>(m_handle));
}

Record_File::Opened Record_File::Open(const std::string& path)
{
    const std::wstring name = Wide(path);
    // A device (NUL, CON, COMn, a pipe) is not opened; a folder is no file either.
    if (name.empty())
        return Opened::No;
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (Is_Device_Path(name) || (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)))
        return Opened::Not_A_File;
    // Appending only (no FILE_WRITE_DATA): every write goes to the end. Reading too, to look at
    // the last byte (and for the claim's lock, which needs it); a file we may only append to is
    // taken as is. Others may read it meanwhile, and append too: which run writes it is the
    // claim's to say (Claim), and a window that only shows a setup appends its audit lines.
    const DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
    HANDLE file = CreateFileW(name.c_str(), FILE_APPEND_DATA | FILE_READ_DATA | SYNCHRONIZE, sharing, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        file = CreateFileW(name.c_str(), FILE_APPEND_DATA | SYNCHRONIZE, sharing, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return Opened::No;
    if (GetFileType(file) != FILE_TYPE_DISK)
    {
        CloseHandle(file);
        return Opened::Not_A_File;
    }
    m_handle = reinterpret_cast<intptr_t>(file);
    // A last line cut short (a full disk, a power cut): the next line starts on its own.
    LARGE_INTEGER size = {};
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0)
    {
        OVERLAPPED at = {};
        const ULONGLONG last = static_cast<ULONGLONG>(size.QuadPart - 1);
        at.Offset = static_cast<DWORD>(last & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>(last >> 32);
        char byte = '\n';
        DWORD read = 0;
        m_line_open = ReadFile(file, &byte, 1, &read, &at) && read == 1 && byte != '\n';
    }
    return Opened::Yes;
}

Record_File::Appended Record_File::Append(const std::string& line)
{
    if (m_handle == -1)
        return Appended::Not_Written;
    const HANDLE file = reinterpret_cast<HANDLE>(m_handle);
    const std::string text = (m_line_open ? "\n" : "") + line + "\n";
    // One write, which may still land in part (a full disk): the next line then starts on a
    // line of its own.
    DWORD written = 0;
    if (!WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) || written != text.size())
    {
        if (written > 0)
            m_line_open = true;
        return Appended::Not_Written;
    }
    m_line_open = false;
    return FlushFileBuffers(file) != 0 ? Appended::Synced : Appended::Not_Synced;
}

namespace
{
// The byte the claim locks: far beyond any line, since Windows enforces a lock on reads and
// writes of its range.
constexpr DWORD Claim_Offset_High = 0x7FFFFFFF;
} // namespace

Record_File::Claimed Record_File::Claim(std::string* reason)
{
    if (m_handle == -1)
    {
        *reason = "not open";
        return Claimed::Failed;
    }
    OVERLAPPED at = {};
    at.OffsetHigh = Claim_Offset_High;
    if (LockFileEx(reinterpret_cast<HANDLE>(m_handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                   &at))
        return Claimed::Yes;
    const DWORD error = GetLastError();
    if (error == ERROR_LOCK_VIOLATION)
        return Claimed::Held;
    char number[32];
    std::snprintf(number, sizeof number, "error %lu", static_cast<unsigned long>(error));
    *reason = number;
    return Claimed::Failed;
}

void Record_File::Unclaim()
{
    if (m_handle == -1)
        return;
    OVERLAPPED at = {};
    at.OffsetHigh = Claim_Offset_High;
    UnlockFileEx(reinterpret_cast<HANDLE>(m_handle), 0, 1, 0, &at);
}

std::string Record_Place(const std::string& path)
try
{
    std::error_code unknown;
    const std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::u8path(path), unknown);
    if (unknown)
        return path;
    std::wstring place = std::filesystem::weakly_canonical(absolute, unknown).wstring();
    if (unknown)
        place = absolute.lexically_normal().wstring();
    // One case: Windows takes "Records" and "records" for one name.
    if (!place.empty())
        CharUpperBuffW(&place[0], static_cast<DWORD>(place.size()));
    return Utf8(place.c_str());
}
catch (const std::exception&)
{
    // A name that is no UTF-8 cannot be a path here: it is taken as it is.
    return path;
}
