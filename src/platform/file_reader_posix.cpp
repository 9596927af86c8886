#include "platform/file_reader.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

File_Reader::~File_Reader()
{
    if (m_handle >= 0)
        close(static_cast<int>(m_handle));
}

File_Reader::Opened File_Reader::Open(const std::string& path)
{
    struct stat status = {};
    if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
        return Opened::Not_A_File;
    // O_NONBLOCK: what became a FIFO since it was looked at must not wait for a writer. A
    // regular file reads the same with it.
    const int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Opened::No;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
    {
        close(fd);
        return Opened::Not_A_File;
    }
    m_handle = fd;
    m_identity.volume = static_cast<uint64_t>(status.st_dev);
    m_identity.index = static_cast<uint64_t>(status.st_ino);
    return Opened::Yes;
}

long long File_Reader::Read(char* buffer, size_t size)
{
    if (m_handle < 0)
        return -1;
    ssize_t got = -1;
    do
        got = read(static_cast<int>(m_handle), buffer, size);
    while (got < 0 && errno == EINTR);
    return got;
}
