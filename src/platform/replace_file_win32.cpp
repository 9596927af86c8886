#include "platform/replace_file.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>

#include <windows.h>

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
} // namespace

bool Replace_File(const std::string& path, const std::string& bytes, std::string* error)
{
    const std::wstring target = Wide(path);
    if (target.empty())
        return Fail(error, ERROR_INVALID_NAME);
    // Beside the target, so that the move is a rename within one volume.
    HANDLE file = INVALID_HANDLE_VALUE;
    std::wstring temporary;
    for (unsigned attempt = 0; file == INVALID_HANDLE_VALUE; ++attempt)
    {
        wchar_t suffix[64];
        std::swprintf(suffix, 64, L".%lu.%u.tmp", static_cast<unsigned long>(GetCurrentProcessId()),
                      static_cast<unsigned>(GetTickCount()) + attempt);
        temporary = target + suffix;
        file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
        {
            const DWORD code = GetLastError();
            if ((code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) || attempt >= 100)
                return Fail(error, code);
        }
    }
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
