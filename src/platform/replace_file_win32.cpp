#include "platform/replace_file.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>

#include <windows.h>

#include "platform/path_win32.h"
#include "platform/text_win32.h"

const char* const Text_File_Start = "\xEF\xBB\xBF";
const char* const Text_File_Line_End = "\r\n";

namespace
{
// The system's text for an error code, UTF-8, without the line end it comes with.
bool Fail(std::string* error, DWORD code)
{
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message;
    if (length > 0 && text)
    {
        message = Utf8(text, static_cast<int>(length));
        while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
            message.pop_back();
    }
    if (text)
        LocalFree(text);
    if (message.empty())
    {
        char number[32];
        std::snprintf(number, sizeof number, "error %lu", static_cast<unsigned long>(code));
        message = number;
    }
    *error = message;
    return false;
}

// A device opened for writing, if it is one a save writes through: a character device (NUL,
// CON, COMn) or a pipe. Anything else (a volume such as \\.\C:) is refused: some bytes of
// JSON over a disk are never meant. INVALID_HANDLE_VALUE with *code otherwise.
HANDLE Open_Device(const std::wstring& target, DWORD* code)
{
    const HANDLE device = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (device == INVALID_HANDLE_VALUE)
    {
        *code = GetLastError();
        return device;
    }
    const DWORD type = GetFileType(device);
    if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE)
        return device;
    CloseHandle(device);
    *code = ERROR_NOT_SUPPORTED;
    return INVALID_HANDLE_VALUE;
}

DWORD Write_All(HANDLE file, const std::string& bytes)
{
    DWORD code = ERROR_SUCCESS;
    size_t done = 0;
    while (code == ERROR_SUCCESS && done < bytes.size())
    {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr))
            code = GetLastError();
        else if (written == 0)
            code = ERROR_WRITE_FAULT;
        done += written;
    }
    return code;
}

// Why a file on a disk cannot be replaced at `target`, before anything is made: a folder, or a
// read-only file, which the move would not replace. ERROR_SUCCESS otherwise (a new name too).
DWORD Why_Not_Replaced(const std::wstring& target)
{
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return ERROR_SUCCESS;
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))
        return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

// A file of its own beside the target, to be renamed over it; `flags` as CreateFileW takes them.
HANDLE Make_Temporary(const std::wstring& target, DWORD flags, std::wstring* temporary, DWORD* code)
{
    for (unsigned attempt = 0;; ++attempt)
    {
        wchar_t suffix[64];
        std::swprintf(suffix, 64, L".%lu.%u.tmp", static_cast<unsigned long>(GetCurrentProcessId()),
                      static_cast<unsigned>(GetTickCount()) + attempt);
        *temporary = target + suffix;
        const HANDLE file = CreateFileW(temporary->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, flags, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            return file;
        *code = GetLastError();
        if ((*code != ERROR_FILE_EXISTS && *code != ERROR_ALREADY_EXISTS) || attempt >= 100)
            return INVALID_HANDLE_VALUE;
    }
}
} // namespace

bool Replace_File(const std::string& path, const std::string& bytes, std::string* error)
{
    const std::wstring target = Wide(path);
    if (target.empty())
        return Fail(error, ERROR_INVALID_NAME);
    DWORD code = ERROR_SUCCESS;
    // A device takes the bytes as they come: no file to replace, none to flush (a pipe's flush
    // would wait for its reader).
    if (Is_Device_Path(target))
    {
        const HANDLE device = Open_Device(target, &code);
        if (device == INVALID_HANDLE_VALUE)
            return Fail(error, code);
        code = Write_All(device, bytes);
        if (!CloseHandle(device) && code == ERROR_SUCCESS)
            code = GetLastError();
        return code == ERROR_SUCCESS || Fail(error, code);
    }
    code = Why_Not_Replaced(target);
    if (code != ERROR_SUCCESS)
        return Fail(error, code);
    // Beside the target, so that the move is a rename within one volume.
    std::wstring temporary;
    const HANDLE file = Make_Temporary(target, FILE_ATTRIBUTE_NORMAL, &temporary, &code);
    if (file == INVALID_HANDLE_VALUE)
        return Fail(error, code);
    code = Write_All(file, bytes);
    if (code == ERROR_SUCCESS && !FlushFileBuffers(file))
        code = GetLastError();
    if (!CloseHandle(file) && code == ERROR_SUCCESS)
        code = GetLastError();
    if (code == ERROR_SUCCESS &&
        !MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        code = GetLastError();
    if (code != ERROR_SUCCESS)
    {
        DeleteFileW(temporary.c_str());
        return Fail(error, code);
    }
    return true;
}

bool Can_Replace_File(const std::string& path, std::string* reason)
{
    const std::wstring target = Wide(path);
    if (target.empty())
        return Fail(reason, ERROR_INVALID_NAME);
    DWORD code = ERROR_SUCCESS;
    // A device's kind is known only once it is open: opened for writing, as the save will, and
    // closed again.
    if (Is_Device_Path(target))
    {
        const HANDLE device = Open_Device(target, &code);
        if (device == INVALID_HANDLE_VALUE)
            return Fail(reason, code);
        CloseHandle(device);
        return true;
    }
    code = Why_Not_Replaced(target);
    if (code != ERROR_SUCCESS)
        return Fail(reason, code);
    // The replace's own first step, undone when the handle closes.
    std::wstring temporary;
    const HANDLE file = Make_Temporary(target, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, &temporary, &code);
    if (file == INVALID_HANDLE_VALUE)
        return Fail(reason, code);
    CloseHandle(file);
    return true;
}
