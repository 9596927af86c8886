#include "platform/console.h"
#include "platform/console_win32.h"

#include <cstdio>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include "platform/text_win32.h"

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

namespace
{
// Static storage: it outlives every object of the program, so an event that comes late (after
// the command's objects are gone) still writes into a live counter.
std::atomic<int> interrupts{0};
std::atomic<bool> counting{false};
// Set by Interrupts_Handled: the port is closed, a closing console may end the program.
HANDLE handled = nullptr;
// The console's output code page before Prepare_Console; 0 when it was not changed.
UINT saved_output_code_page = 0;
// Standard error's console mode before Prepare_Console, when it was changed.
DWORD saved_error_mode = 0;
bool error_mode_changed = false;
// The system ends the program 5 s after a close event; the port is closed well before.
constexpr DWORD Close_Wait_Ms = 4000;

BOOL WINAPI Console_Handler(DWORD kind)
{
    return Handle_Console_Event(kind);
}

} // namespace

bool Stderr_Is_Terminal()
{
    return _isatty(_fileno(stderr)) != 0;
}

bool Stderr_Moves_Cursor()
{
    DWORD mode = 0;
    return Stderr_Is_Terminal() && GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) &&
           (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

int Stderr_Columns()
{
    CONSOLE_SCREEN_BUFFER_INFO info = {};
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info))
        return 0;
    return info.dwSize.X;
}

int Stderr_Rows()
{
    CONSOLE_SCREEN_BUFFER_INFO info = {};
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info))
        return 0;
    return info.srWindow.Bottom - info.srWindow.Top + 1;
}

void Prepare_Console()
{
    const UINT current = GetConsoleOutputCP();
    if (current != 0 && current != CP_UTF8 && SetConsoleOutputCP(CP_UTF8))
        saved_output_code_page = current;
    // A console older than Windows 10 refuses: it then gets no redrawn lines.
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(error, &mode) && !(mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) &&
        SetConsoleMode(error, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING))
    {
        saved_error_mode = mode;
        error_mode_changed = true;
    }
}

void Restore_Console()
{
    if (saved_output_code_page != 0)
        SetConsoleOutputCP(saved_output_code_page);
    if (error_mode_changed)
        SetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), saved_error_mode);
}

int Handle_Console_Event(unsigned long kind)
{
    if (kind != CTRL_C_EVENT && kind != CTRL_BREAK_EVENT && kind != CTRL_CLOSE_EVENT)
        return FALSE;
    if (!counting)
        return TRUE;
    if (kind != CTRL_CLOSE_EVENT)
    {
        interrupts.fetch_add(1);
        return TRUE;
    }
    // The program ends when this returns: stop now, and give the program the time to close
    // its port before.
    interrupts.fetch_add(2);
    if (handled)
        WaitForSingleObject(handled, Close_Wait_Ms);
    Restore_Console();
    return TRUE;
}

std::vector<std::string> Command_Line_Arguments(int argc, char** argv)
{
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(Utf8(wide[i]));
    LocalFree(wide);
    return arguments;
}

const std::atomic<int>& Count_Interrupts()
{
    if (!handled)
        handled = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    counting = true;
    SetConsoleCtrlHandler(Console_Handler, TRUE);
    return interrupts;
}

void Interrupts_Handled()
{
    if (handled)
        SetEvent(handled);
}
