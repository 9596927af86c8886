#pragma once
// A file that lines are appended to, each on the disk before Append returns (written and
// synced), so that a power cut loses at most the line being written. Every line begins on a
// line of its own, also after a last line that a full disk or a power cut left unfinished.
// One implementation per system: record_file_posix.cpp, record_file_win32.cpp.

#include <cstdint>
#include <string>

class Record_File
{
public:
    Record_File() = default;
    ~Record_File();
    Record_File(const Record_File&) = delete;
    Record_File& operator=(const Record_File&) = delete;

    enum class Opened
    {
        Yes,
        Not_A_File, // a device, a pipe, a socket or a folder: nothing there keeps a line on a disk
        No,         // the system's refusal (no such folder, no permission)
    };
    // Opens the file (a UTF-8 path) for appending, made when missing; a link is followed. Only a
    // file on a disk (or a new name) is a record: anything else is refused, and a device or pipe
    // is never opened (opening one may act on it, or wait for a reader).
    Opened Open(const std::string& path);
    enum class Appended
    {
        Synced,      // the line is on the disk
        Not_Synced,  // the line went into the file whole, but the disk did not confirm it
        Not_Written, // the line is not in the file
    };
    // Appends the line and a line feed, then waits until they are on the disk. A write that
    // does not land whole is Not_Written and, where the system allows it, what it wrote is
    // taken back.
    Appended Append(const std::string& line);

    enum class Claimed
    {
        Yes,
        Held,   // another open of the file claims it (another process's, or another here)
        Failed, // the system refused the lock: *reason says why
    };
    // Claims the open record against every other that claims it, until Unclaim or the close:
    // the system's advisory lock on the file itself (POSIX: flock; Windows: LockFileEx on a byte
    // far beyond any line, which no append reaches), whatever path or link reached it. Never
    // waits. Appending is not affected: who only appends an audit line need not claim.
    Claimed Claim(std::string* reason);
    void Unclaim();

private:
    intptr_t m_handle = -1; // a file descriptor, or a HANDLE on Windows
    bool m_line_open = false; // the file ends in the middle of a line
};

// One name for a record however a path spells it, also before the file is made: the path made
// absolute, its links followed and ".", ".." and repeated separators taken out (Windows: in one
// case, as its file names are). What a run's claims name its record by, so that another run of
// the same record can be told who holds it.
std::string Record_Place(const std::string& path);
