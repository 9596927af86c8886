#include "platform/replace_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const char* const Text_File_Start = "";
const char* const Text_File_Line_End = "\n";

namespace
{
bool Fail(std::string* error, int number)
{
    *error = std::strerror(number);
    return false;
}

bool Write_All(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
        {
            if (written == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<size_t>(written);
    }
    return true;
}
} // namespace

bool Replace_File(const std::string& given, const std::string& bytes, std::string* error)
{
    // A link is followed to its file, which is replaced, not the link.
    std::string path = given;
    char resolved[PATH_MAX];
    struct stat link = {};
    if (lstat(given.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && realpath(given.c_str(), resolved))
        path = resolved;
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty())
        return Fail(error, EISDIR);

    // The temporary file is made with the mode a new file gets (the umask applied), O_EXCL
    // under a name of its own, in the target's folder: a rename within one file system is the
    // step that makes the new content appear whole.
    int fd = -1;
    std::string temporary;
    for (int attempt = 0; fd < 0; ++attempt)
    {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, ".%ld.%d.tmp", static_cast<long>(getpid()), std::rand() ^ attempt);
        temporary = folder + "/." + name + suffix;
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt >= 100))
            return Fail(error, errno);
    }
    // An existing file keeps its permissions and, where we may, its owner.
    struct stat old = {};
    if (stat(path.c_str(), &old) == 0)
    {
        if (fchmod(fd, old.st_mode & 07777) != 0) {}
        if (fchown(fd, old.st_uid, old.st_gid) != 0) {}
    }
    const bool written = Write_All(fd, bytes) && fsync(fd) == 0;
    const int write_error = errno;
    const bool closed = close(fd) == 0;
    const int close_error = errno;
    if (!written || !closed || rename(temporary.c_str(), path.c_str()) != 0)
    {
        const int reason = !written ? write_error : !closed ? close_error : errno;
        unlink(temporary.c_str());
        return Fail(error, reason);
    }
    // The rename itself on the disk: the folder's entry.
    const int folder_fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd >= 0)
    {
        const bool synced = fsync(folder_fd) == 0;
        const int sync_error = errno;
        close(folder_fd);
        // Some file systems cannot sync a folder (EINVAL); the file itself is there.
        if (!synced && sync_error != EINVAL)
            return Fail(error, sync_error);
    }
    return true;
}
