#pragma once
// The few facts the command-line tool needs of its console. One implementation per system:
// console_posix.cpp and console_win32.cpp.

#include <atomic>

// Standard error is a terminal (a progress bar makes sense there, not in a file or a pipe).
bool Stderr_Is_Terminal();

// Makes the console show UTF-8 text (the Chinese messages) where it does not by default.
void Prepare_Console();

// From now on Ctrl+C (and a request to terminate) only adds 1 to *count; the program looks at
// it where stopping is safe.
void Count_Interrupts(std::atomic<int>* count);
