#pragma once
// The few facts the command-line tool needs of its console. One implementation per system:
// console_posix.cpp and console_win32.cpp.

#include <atomic>
#include <string>
#include <vector>

// Standard error is a terminal (a progress bar makes sense there, not in a file or a pipe).
bool Stderr_Is_Terminal();
// ... and one that takes the cursor up again (the ANSI sequences a line per station needs to
// be redrawn): POSIX, a terminal other than "dumb"; Windows, a console that understands them.
bool Stderr_Moves_Cursor();

// The width of standard error's terminal in columns, asked afresh at every call (a terminal
// can be resized): POSIX, the terminal's window size; Windows, the console's buffer width,
// where its lines wrap. 0 when standard error is no terminal or does not say.
int Stderr_Columns();
// Its height in rows, asked afresh likewise: POSIX, the terminal's window size; Windows, the
// rows of the console's window (what the cursor can go up through). 0 as above.
int Stderr_Rows();

// Makes the console show UTF-8 text (the Chinese messages) and, on Windows, take the ANSI
// sequences of the progress lines; Restore_Console puts back what was there before, for the
// programs that use the console next.
void Prepare_Console();
void Restore_Console();

// The program's arguments as UTF-8. POSIX: argv as given. Windows: read again from the UTF-16
// command line, since the narrow argv holds them in the ANSI code page, which cannot spell a
// Chinese file name.
std::vector<std::string> Command_Line_Arguments(int argc, char** argv);

// From now on Ctrl+C, a request to terminate and a hang-up (POSIX: the terminal closed, the
// ssh link lost) only add 1 to the returned count; the program looks at it where stopping is
// safe. Closing the console window (Windows) adds 2, a stop at once, and the system ends the
// program when the handler returns: the handler waits (a few seconds at most) until the
// program says Interrupts_Handled, so that its port is closed first. POSIX: writing to a
// closed pipe, or a file beyond the file size limit, no longer ends the program either; the
// write fails instead.
// The count is the process's own, never destroyed: a late signal finds it all the same.
const std::atomic<int>& Count_Interrupts();
void Interrupts_Handled();
