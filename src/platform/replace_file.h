#pragma once
// Saving a whole file so that it is either the old file or the new one, never half of each: a
// temporary file in the target's folder is written, flushed to the disk and renamed over the
// target. A failure at any step leaves the old file as it was and removes the temporary file.
// One implementation per system: replace_file_posix.cpp, replace_file_win32.cpp.

#include <string>
#include <vector>

// Replaces the file at `path` (UTF-8) with `bytes`. True once the new file is on the disk;
// false with *error, the system's reason, otherwise.
bool Replace_File(const std::string& path, const std::string& bytes, std::string* error);

// What a text file starts with and ends its lines with on this system, for files people open
// in its own editor: nothing and "\n" on POSIX; a UTF-8 byte-order mark and "\r\n" on Windows,
// so that Notepad shows Chinese.
extern const char* const Text_File_Start;
extern const char* const Text_File_Line_End;

// The UTF-8 lines as a text file of this system, every line ended.
std::string Text_File_Bytes(const std::vector<std::string>& lines);
