#pragma once
// What the per-system entries (entry_posix.cpp, entry_win32.cpp) share.

// The command line is exactly "--version".
bool Version_Asked(int argc, char** argv);
void Print_Version();
