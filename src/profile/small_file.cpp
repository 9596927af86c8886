#include "profile/small_file.h"

#include <filesystem>
#include <fstream>

Small_File Read_Small_File(const std::string& path, size_t limit, std::string* text)
{
    std::ifstream file(std::filesystem::u8path(path), std::ios::binary);
    if (!file)
        return Small_File::Unreadable;
    // One byte past the limit tells a file that is too large, without reading the rest.
    std::string bytes(limit + 1, '\0');
    file.read(&bytes[0], static_cast<std::streamsize>(bytes.size()));
    if (file.bad())
        return Small_File::Unreadable;
    bytes.resize(static_cast<size_t>(file.gcount()));
    if (bytes.size() > limit)
        return Small_File::Too_Large;
    *text = std::move(bytes);
    return Small_File::Read;
}
