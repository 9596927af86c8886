#include "platform/claim_file.h"

#include <cstdio>

#include <windows.h>

#include "platform/text_win32.h"

namespace
{
// A holder's text is a few lines; more is not read.
constexpr DWORD Most_Text = 4096;
// Others only look at a claim for a moment (a shared lock, then its text): the claim is tried
// again meanwhile, this many times, a few milliseconds apart.
constexpr int Tries = 200;

// The byte that is locked: far beyond any text, so that a lock (which Windows enforces on reads
// and writes of its range) never keeps anyone from reading the holder's text.
constexpr DWORD Lock_Offset_High = 0x7FFFFFFF;

std::string Reason(const std::string& path, DWORD code)
{
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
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
    return path + ": " + message;
}

// The lock: exclusive for a holder, shared for a look; never waits. The error code, or 0.
DWORD Lock(HANDLE file, bool exclusive)
{
    OVERLAPPED at = {};
    at.OffsetHigh = Lock_Offset_High;
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    return LockFileEx(file, flags, 0, 1, 0, &at) ? 0 : GetLastError();
}

void Unlock(HANDLE file)
{
    OVERLAPPED at = {};
    at.OffsetHigh = Lock_Offset_High;
    UnlockFileEx(file, 0, 1, 0, &at);
}

std::string Read_Text(HANDLE file)
{
    std::string text(Most_Text, '\0');
    OVERLAPPED at = {};
    DWORD got = 0;
    if (!ReadFile(file, &text[0], Most_Text, &got, &at))
        got = 0;
    text.resize(got);
    return text;
}

HANDLE Open_Shared(const std::wstring& path, DWORD access, DWORD disposition)
{
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The folder of the claims; `make`: the program's own folders in the machine's are made when
// missing (a claim is taken), otherwise nothing is made (a look at the claims).
std::string Folder(bool make)
{
    wchar_t moved[MAX_PATH];
    const DWORD moved_length = GetEnvironmentVariableW(L"P8R5262_LOCK_DIR", moved, MAX_PATH);
    if (moved_length > 0 && moved_length < MAX_PATH)
        return Utf8(moved);
    // The machine's folder for every user's data.
    wchar_t data[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"ProgramData", data, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return std::string();
    std::wstring folder = std::wstring(data) + L"\\P8R5262";
    if (make)
        CreateDirectoryW(folder.c_str(), nullptr);
    folder += L"\\Locks";
    if (make)
        CreateDirectoryW(folder.c_str(), nullptr);
    return Utf8(folder.c_str());
}
} // namespace

std::string Claim_Folder()
{
    return Folder(false);
}

Claim_File::~Claim_File()
{
    Release();
}

Claim_File::Taken Claim_File::Take(const std::string& name, const std::string& text, std::string* said)
{
    Release();
    said->clear();
    const std::string folder = Folder(true);
    if (folder.empty())
    {
        *said = Reason("%ProgramData%", ERROR_ENVVAR_NOT_FOUND);
        return Taken::Failed;
    }
    const std::string path = folder + "\\" + name;
    const std::wstring wide = Wide(path);
    for (int tries = 0; tries < Tries; ++tries)
    {
        // The file stays once made: a removal would race with another's open.
        const HANDLE file = Open_Shared(wide, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
        if (file == INVALID_HANDLE_VALUE)
        {
            *said = Reason(path, GetLastError());
            return Taken::Failed;
        }
        DWORD error = Lock(file, true);
        if (error == 0)
        {
            DWORD written = 0;
            LARGE_INTEGER start = {};
            if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN) || !SetEndOfFile(file) ||
                !WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
                written != text.size())
            {
                *said = Reason(path, GetLastError());
                CloseHandle(file);
                return Taken::Failed;
            }
            m_handle = reinterpret_cast<intptr_t>(file);
            m_path = path;
            return Taken::Yes;
        }
        if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING)
        {
            CloseHandle(file);
            *said = Reason(path, error);
            return Taken::Failed;
        }
        // Held: by a holder (exclusive), or only looked at (shared) for a moment.
        if (Lock(file, false) != 0)
        {
            *said = Read_Text(file);
            CloseHandle(file);
            return Taken::Held;
        }
        Unlock(file);
        CloseHandle(file);
        Sleep(2);
    }
    // Looked at without end: taken as held.
    return Taken::Held;
}

void Claim_File::Release()
{
    if (m_handle == -1)
        return;
    const HANDLE file = reinterpret_cast<HANDLE>(m_handle);
    // Emptied, for the next holder; its text would no longer count anyway once unlocked.
    LARGE_INTEGER start = {};
    if (SetFilePointerEx(file, start, nullptr, FILE_BEGIN))
        SetEndOfFile(file);
    Unlock(file);
    CloseHandle(file);
    m_handle = -1;
    m_path.clear();
}

std::vector<std::string> Held_Claim_Texts(const std::string& prefix)
{
    std::vector<std::string> texts;
    const std::string folder = Claim_Folder();
    if (folder.empty())
        return texts;
    WIN32_FIND_DATAW found = {};
    const HANDLE listing = FindFirstFileW(Wide(folder + "\\" + prefix + "*").c_str(), &found);
    if (listing == INVALID_HANDLE_VALUE)
        return texts;
    do
    {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        const HANDLE file = Open_Shared(Wide(folder) + L"\\" + found.cFileName, GENERIC_READ, OPEN_EXISTING);
        if (file == INVALID_HANDLE_VALUE)
            continue;
        // A shared lock granted: nobody holds it; refused: its holder does.
        if (Lock(file, false) == 0)
            Unlock(file);
        else
            texts.push_back(Read_Text(file));
        CloseHandle(file);
    } while (FindNextFileW(listing, &found));
    FindClose(listing);
    return texts;
}

long Process_Id()
{
    return static_cast<long>(GetCurrentProcessId());
}
