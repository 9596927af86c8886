/*
 * Windows console helpers: tells whether standard error is a terminal, switches output to UTF-8,
 * and counts Ctrl+C, Ctrl+Break and close events into the shared counter.
 */
#include "app/console.h"

#define WIN32_LEAN_AND_MEAN
#include <cstdio>
#include <io.h>
#include <windows.h>

namespace
{
std::atomic<int>* interrupts = nullptr;

BOOL WINAPI Count_Interrupt(DWORD kind)
{
    if (kind != CTRL_C_EVENT && kind != CTRL_BREAK_EVENT && kind != CTRL_CLOSE_EVENT)
        return FALSE;
    if (interrupts)
        interrupts->fetch_add(1);
    // Returning TRUE marks the event handled, so the default handler, which ends the process, does
    // not run.
    return TRUE;
}
} // namespace

bool Stderr_Is_Terminal()
{
    return _isatty(_fileno(stderr)) != 0;
}

void Prepare_Console()
{
    SetConsoleOutputCP(CP_UTF8);
}

void Count_Interrupts(std::atomic<int>* count)
{
    interrupts = count;
    SetConsoleCtrlHandler(Count_Interrupt, TRUE);
}
