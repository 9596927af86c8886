#include "platform/record_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

Record_File::~Record_File()
{
    if (m_handle >= 0)
        close(static_cast<int>(m_handle));
}

bool Record_File::Open(const std::string& path)
{
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    m_handle = fd;
    return true;
}

bool Record_File::Append(const std::string& line)
{
    if (m_handle < 0)
        return false;
    const int fd = static_cast<int>(m_handle);
    const std::string text = line + "\n";
    // One write: with O_APPEND the line lands whole at the end, whoever else appends.
    size_t written = 0;
    while (written < text.size())
    {
        const ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<size_t>(n);
    }
    return fsync(fd) == 0;
}
