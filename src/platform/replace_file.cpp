/*
 * Joins UTF-8 lines into this system's text file bytes.
 */
#include "platform/replace_file.h"

std::string Text_File_Bytes(const std::vector<std::string>& lines)
{
    std::string bytes = Text_File_Start;
    // Even the last line gets an end; no lines leaves only the start.
    for (const std::string& line : lines)
        bytes += line + Text_File_Line_End;
    return bytes;
}
