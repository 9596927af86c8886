#include "platform/record_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Whether a regular file's last byte is not a line feed: its last line was cut short. A file
// whose end cannot be read is taken as whole.
bool Ends_Mid_Line(int fd)
{
    struct stat status = {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size == 0)
        return false;
    char last = '\n';
    return pread(fd, &last, 1, status.st_size - 1) == 1 && last != '\n';
}

// The size of a regular file, or -1.
off_t Regular_Size(int fd)
{
    struct stat status = {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return -1;
    return status.st_size;
}
} // namespace

Record_File::~Record_File()
{
    if (m_handle >= 0)
        close(static_cast<int>(m_handle));
}

Record_File::Opened Record_File::Open(const std::string& path)
{
    struct stat status = {};
    if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
        return Opened::Not_A_File;
    // Read as well, to look at the last byte; a file we may only write is appended to as is.
    // O_NONBLOCK: what became a FIFO since it was looked at must not wait for a reader.
    const int flags = O_APPEND | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    int fd = open(path.c_str(), O_RDWR | flags, 0644);
    if (fd < 0)
        fd = open(path.c_str(), O_WRONLY | flags, 0644);
    if (fd < 0)
        return Opened::No;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
    {
        close(fd);
        return Opened::Not_A_File;
    }
    m_handle = fd;
    m_line_open = Ends_Mid_Line(fd);
    return Opened::Yes;
}

Record_File::Appended Record_File::Append(const std::string& line)
{
    if (m_handle < 0)
        return Appended::Not_Written;
    const int fd = static_cast<int>(m_handle);
    const std::string text = (m_line_open ? "\n" : "") + line + "\n";
    const off_t size_before = Regular_Size(fd);
    // One write with O_APPEND: it goes to the end, whoever else appends. It may still land in
    // part (a full disk, a file size limit).
    ssize_t written = -1;
    do
        written = write(fd, text.data(), text.size());
    while (written < 0 && errno == EINTR);
    if (written == static_cast<ssize_t>(text.size()))
    {
        m_line_open = false;
        return fsync(fd) == 0 ? Appended::Synced : Appended::Not_Synced;
    }
    if (written > 0)
    {
        // The part that landed is taken back when nothing was appended after it; otherwise
        // the next line starts on a line of its own.
        const bool taken_back = size_before >= 0 && Regular_Size(fd) == size_before + written &&
                                ftruncate(fd, size_before) == 0;
        if (!taken_back)
            m_line_open = true;
    }
    return Appended::Not_Written;
}

Record_File::Claimed Record_File::Claim(std::string* reason)
{
    if (m_handle < 0)
    {
        *reason = std::strerror(EBADF);
        return Claimed::Failed;
    }
    int done;
    do
        done = flock(static_cast<int>(m_handle), LOCK_EX | LOCK_NB);
    while (done != 0 && errno == EINTR);
    if (done == 0)
        return Claimed::Yes;
    if (errno == EWOULDBLOCK)
        return Claimed::Held;
    *reason = std::strerror(errno);
    return Claimed::Failed;
}

void Record_File::Unclaim()
{
    if (m_handle >= 0)
        flock(static_cast<int>(m_handle), LOCK_UN);
}

std::string Record_Place(const std::string& path)
{
    std::error_code unknown;
    std::filesystem::path place = std::filesystem::absolute(path, unknown);
    if (!unknown)
        place = std::filesystem::weakly_canonical(place, unknown);
    return unknown ? path : place.string();
}
