#pragma once
// A claim that one process holds, machine-wide, until it lets it go or ends: a lock file in the
// system's lock folder, locked with the system's own lock (POSIX: flock; Windows: LockFileEx on
// a byte far beyond its text) and holding a text that says who holds it. The system releases
// the lock when its process ends, however it ends, so a claim left by a process that died is
// taken over: a file's text counts only while its lock is held. Several programs, several
// users, one folder. One implementation per system: claim_file_posix.cpp, claim_file_win32.cpp.

#include <cstdint>
#include <string>
#include <vector>

// The folder of the claims: P8R5262_LOCK_DIR when it is set (tests), otherwise the system's
// (POSIX: /run/lock, which every user may write; Windows: %ProgramData%\P8R5262\Locks, made by
// the first claim). Empty when there is none.
std::string Claim_Folder();

class Claim_File
{
public:
    Claim_File() = default;
    ~Claim_File();
    Claim_File(const Claim_File&) = delete;
    Claim_File& operator=(const Claim_File&) = delete;

    enum class Taken
    {
        Yes,
        Held,   // another holds it (also another claim of this process)
        Failed, // no claim could be made: the folder missing or not writable, no file there
    };
    // Takes the claim `name` (a file name in Claim_Folder) and writes `text` in its file. Held:
    // *said is the holder's text (empty when it has not written it yet). Failed: *said is the
    // path and the system's reason; nothing is held.
    Taken Take(const std::string& name, const std::string& text, std::string* said);
    // Lets the claim go; its file is removed where the system lets this process remove it.
    void Release();

private:
    intptr_t m_handle = -1; // a file descriptor, or a HANDLE on Windows
    std::string m_path;
};

// The texts of the claims held now, by any process (this one too), whose names begin with
// `prefix`; a file nobody holds is left out.
std::vector<std::string> Held_Claim_Texts(const std::string& prefix);

// This process's id, as the claims' texts give it.
long Process_Id();
