#pragma once
// A small text file read whole (a profile, a production setup): the reading stops one byte
// past the limit, so that a file too large (or an endless one, such as a device) is refused
// without reading the rest.

#include <cstddef>
#include <string>

enum class Small_File
{
    Read,
    Unreadable, // it could not be opened or read
    Too_Large,  // it holds more than the limit
};

// Reads the file at `path` (a path as the system spells it; UTF-8 on Windows) into *text,
// which is set only when it was read. Its bytes as they are: a byte-order mark is the
// parser's.
Small_File Read_Small_File(const std::string& path, size_t limit, std::string* text);
