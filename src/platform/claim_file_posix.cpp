#include "platform/claim_file.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
// A holder's text is a few lines; more is not read.
constexpr size_t Most_Text = 4096;
// Others only look at a claim for a moment (a shared lock, then its text): the claim is tried
// again meanwhile, this many times, a few milliseconds apart.
constexpr int Tries = 200;

std::string Reason(const std::string& path, int error)
{
    return path + ": " + std::strerror(error);
}

std::string Read_Text(int fd)
{
    std::string text(Most_Text, '\0');
    ssize_t got;
    do
        got = pread(fd, text.data(), text.size(), 0);
    while (got < 0 && errno == EINTR);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

int Lock(int fd, int operation)
{
    int done;
    do
        done = flock(fd, operation | LOCK_NB);
    while (done != 0 && errno == EINTR);
    return done == 0 ? 0 : errno;
}

// Opens the claim's file for reading and writing, made when missing. An existing file is opened
// without O_CREAT: in a sticky folder the system refuses O_CREAT on another user's file
// (fs.protected_regular), though the file itself may be written. Never through a link.
int Open_Claim(const std::string& path, int* error)
{
    for (;;)
    {
        int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0 || errno != ENOENT)
        {
            *error = errno;
            return fd;
        }
        fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        if (fd >= 0)
        {
            // Anyone may take it over once this process is gone, another user too.
            fchmod(fd, 0666);
            return fd;
        }
        if (errno != EEXIST && errno != EINTR)
        {
            *error = errno;
            return -1;
        }
    }
}

bool Same_File(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
} // namespace

std::string Claim_Folder()
{
    const char* moved = std::getenv("P8R5262_LOCK_DIR");
    return moved && *moved ? moved : "/run/lock";
}

Claim_File::~Claim_File()
{
    Release();
}

Claim_File::Taken Claim_File::Take(const std::string& name, const std::string& text, std::string* said)
{
    Release();
    said->clear();
    const std::string folder = Claim_Folder();
    const std::string path = folder + "/" + name;
    for (int tries = 0; tries < Tries; ++tries)
    {
        int error = 0;
        const int fd = Open_Claim(path, &error);
        if (fd < 0)
        {
            *said = Reason(path, error);
            return Taken::Failed;
        }
        struct stat opened = {};
        if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode))
        {
            close(fd);
            *said = Reason(path, EINVAL);
            return Taken::Failed;
        }
        error = Lock(fd, LOCK_EX);
        if (error == 0)
        {
            // The holder before removed the file as it let go, and perhaps another made it anew:
            // the claim is the file now under that name.
            struct stat named = {};
            if (stat(path.c_str(), &named) != 0 || !Same_File(named, opened))
            {
                close(fd);
                continue;
            }
            // Written before the size is cut: a reader sees a whole text, the old one or this.
            ssize_t written;
            do
                written = pwrite(fd, text.data(), text.size(), 0);
            while (written < 0 && errno == EINTR);
            if (written != static_cast<ssize_t>(text.size()) || ftruncate(fd, static_cast<off_t>(text.size())) != 0)
            {
                *said = Reason(path, written < 0 ? errno : ENOSPC);
                // Not left behind with a text cut short (as Release removes it, still locked).
                unlink(path.c_str());
                close(fd);
                return Taken::Failed;
            }
            m_handle = fd;
            m_path = path;
            return Taken::Yes;
        }
        if (error != EWOULDBLOCK)
        {
            close(fd);
            *said = Reason(path, error);
            return Taken::Failed;
        }
        // Held: by a holder (exclusive), or only looked at (shared) for a moment.
        if (Lock(fd, LOCK_SH) != 0)
        {
            *said = Read_Text(fd);
            close(fd);
            return Taken::Held;
        }
        close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Looked at without end: taken as held.
    return Taken::Held;
}

void Claim_File::Release()
{
    if (m_handle < 0)
        return;
    // Removed while still locked: whoever opened it meanwhile sees that it is no longer the
    // claim's file once it gets the lock. In another user's file in a sticky folder the
    // removal is refused; the file then stays, empty, for the next holder.
    const int fd = static_cast<int>(m_handle);
    if (unlink(m_path.c_str()) != 0)
    {
        if (ftruncate(fd, 0) != 0)
        {
            // Its text stays; it no longer counts once the lock is gone.
        }
    }
    close(fd);
    m_handle = -1;
    m_path.clear();
}

std::vector<std::string> Held_Claim_Texts(const std::string& prefix)
{
    std::vector<std::string> texts;
    const std::string folder = Claim_Folder();
    DIR* listing = opendir(folder.c_str());
    if (!listing)
        return texts;
    while (const dirent* entry = readdir(listing))
    {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const int fd = open((folder + "/" + name).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat status = {};
        if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode))
        {
            // A shared lock granted: nobody holds it; refused: its holder does.
            const int error = Lock(fd, LOCK_SH);
            if (error == EWOULDBLOCK)
                texts.push_back(Read_Text(fd));
        }
        close(fd);
    }
    closedir(listing);
    return texts;
}

long Process_Id()
{
    return static_cast<long>(getpid());
}
