#pragma once
// A file on a disk read a chunk at a time (a production record given to the report), and what
// tells two names of one file apart from two files. Only a regular file is opened: a device
// or a pipe is refused from what the system says of its name, before any open, since opening
// one may act on it (a tape rewinds, a modem hangs up) or wait for a writer for ever (a FIFO);
// and what takes its place between that look and the open is refused all the same, without
// waiting. One implementation per system: file_reader_posix.cpp, file_reader_win32.cpp.

#include <cstddef>
#include <cstdint>
#include <string>

// Which file a name leads to, the same for every name of it (a link, "./", another path): on
// POSIX the device and the inode, on Windows the volume's serial number and the file's index.
struct File_Identity
{
    uint64_t volume = 0;
    uint64_t index = 0;

    bool operator==(const File_Identity& other) const { return volume == other.volume && index == other.index; }
    bool operator!=(const File_Identity& other) const { return !(*this == other); }
    bool operator<(const File_Identity& other) const
    {
        return volume != other.volume ? volume < other.volume : index < other.index;
    }
};

class File_Reader
{
public:
    File_Reader() = default;
    ~File_Reader();
    File_Reader(const File_Reader&) = delete;
    File_Reader& operator=(const File_Reader&) = delete;

    enum class Opened
    {
        Yes,
        Not_A_File, // a device, a pipe, a socket or a folder
        No,         // the system's refusal (no such file, no permission)
    };
    // Opens the file (a UTF-8 path) for reading; a link is followed. Others may go on appending
    // to it meanwhile (a line that is running).
    Opened Open(const std::string& path);
    // Of the file opened.
    const File_Identity& Identity() const { return m_identity; }
    // Up to `size` bytes into `buffer`: how many, 0 at the end of the file, -1 when the system
    // could not read.
    long long Read(char* buffer, size_t size);

private:
    intptr_t m_handle = -1; // a file descriptor, or a HANDLE on Windows
    File_Identity m_identity;
};
