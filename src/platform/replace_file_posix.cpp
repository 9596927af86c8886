#include "platform/replace_file.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const char* const Text_File_Start = "";
const char* const Text_File_Line_End = "\n";

namespace
{
// As many links in a row as the system itself follows before it calls it a loop.
constexpr int MAX_LINKS = 40;

bool Fail(std::string* error, int number)
{
    *error = std::strerror(number);
    return false;
}

std::string Folder_Of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string Name_Of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What a save does at a path.
struct Target
{
    enum class Kind
    {
        Save_Whole,    // a file or a new name: a temporary file renamed over it
        Write_Through, // a character device or a FIFO
        Refused,
    } kind = Kind::Refused;
    std::string file; // Save_Whole: the name saved, its links followed
    int refusal = 0;  // Refused: the system's error number
};

Target Refused(int number)
{
    Target target;
    target.refusal = number;
    return target;
}

// A link is followed as the system follows one: in a folder that everyone may write to and
// whose entries only their owners may remove (/tmp), only a link of ours or of the folder's
// owner, so that a link another user left there cannot aim our save elsewhere.
bool May_Follow(const std::string& link, const struct stat& status)
{
    struct stat folder = {};
    if (stat(Folder_Of(link).c_str(), &folder) != 0)
        return false;
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !shared || status.st_uid == geteuid() || status.st_uid == folder.st_uid;
}

// The name that a save at `path` lands at: the links of its last part followed by hand, also
// when the last one leads to nothing yet (the system would not tell where).
Target Follow_Links(const std::string& path)
{
    std::string name = path;
    for (int hops = 0; hops <= MAX_LINKS; ++hops)
    {
        struct stat status = {};
        const bool exists = lstat(name.c_str(), &status) == 0;
        if (!exists && errno != ENOENT)
            return Refused(errno);
        if (!exists || !S_ISLNK(status.st_mode))
        {
            // A name ending in a slash is a folder's.
            if (Name_Of(name).empty())
                return Refused(EISDIR);
            Target target;
            target.kind = Target::Kind::Save_Whole;
            target.file = name;
            return target;
        }
        if (!May_Follow(name, status))
            return Refused(EACCES);
        char link[PATH_MAX];
        const ssize_t length = readlink(name.c_str(), link, sizeof link);
        if (length < 0)
            return Refused(errno);
        if (length == 0 || length >= static_cast<ssize_t>(sizeof link))
            return Refused(length == 0 ? ENOENT : ENAMETOOLONG);
        const std::string leads_to(link, static_cast<size_t>(length));
        name = leads_to[0] == '/' ? leads_to : Folder_Of(name) + "/" + leads_to;
    }
    return Refused(ELOOP);
}

Target What_Is_At(const std::string& path)
{
    struct stat status = {};
    if (stat(path.c_str(), &status) != 0)
    {
        // Nothing there yet, or a link to nothing yet: the new name is found by hand.
        if (errno != ENOENT)
            return Refused(errno);
        return Follow_Links(path);
    }
    if (S_ISREG(status.st_mode))
        return Follow_Links(path);
    // Opened through the path itself: the system follows every link, those of /proc too
    // (/proc/self/fd/1 leads to "pipe:[...]", no name a link could be read to by hand).
    if (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode))
    {
        Target target;
        target.kind = Target::Kind::Write_Through;
        return target;
    }
    if (S_ISDIR(status.st_mode))
        return Refused(EISDIR);
    if (S_ISBLK(status.st_mode))
        return Refused(ENOTSUP);
    return Refused(ENXIO); // a socket: what opening one says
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

// A file of its own beside `file`, made with the mode a new file gets (the umask applied),
// O_EXCL: its descriptor, or -1 with errno.
int Make_Temporary(const std::string& file, std::string* temporary)
{
    const std::string prefix = Folder_Of(file) + "/." + Name_Of(file);
    for (int attempt = 0;; ++attempt)
    {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, ".%ld.%d.tmp", static_cast<long>(getpid()), std::rand() ^ attempt);
        *temporary = prefix + suffix;
        const int fd = open(temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST || attempt >= 100)
            return fd;
    }
}

// A device or a FIFO takes the bytes as they come; there is no file to replace or to sync.
bool Write_Through(const std::string& path, const std::string& bytes, std::string* error)
{
    // Without O_NONBLOCK a FIFO with no reader would wait for one forever, and a modem line for
    // its carrier; then writes wait as a shell's would.
    const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Fail(error, errno);
    struct stat status = {};
    int reason = 0;
    if (fstat(fd, &status) != 0)
        reason = errno;
    else if (!S_ISCHR(status.st_mode) && !S_ISFIFO(status.st_mode))
        reason = EAGAIN; // it changed since it was looked at
    else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        reason = errno;
    if (reason == 0)
    {
        // A reader that goes away meanwhile fails the save (EPIPE) instead of ending the
        // program: SIGPIPE is held for this thread, and one it raised is taken back.
        sigset_t pipe_signal, held;
        sigemptyset(&pipe_signal);
        sigaddset(&pipe_signal, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        const bool pending_before = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_signal, &held);
        if (!Write_All(fd, bytes))
            reason = errno;
        if (reason == EPIPE && !pending_before)
        {
            const timespec now = {};
            sigtimedwait(&pipe_signal, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &held, nullptr);
    }
    if (close(fd) != 0 && reason == 0)
        reason = errno;
    return reason == 0 || Fail(error, reason);
}
} // namespace

bool Replace_File(const std::string& path, const std::string& bytes, std::string* error)
{
    const Target target = What_Is_At(path);
    if (target.kind == Target::Kind::Refused)
        return Fail(error, target.refusal);
    if (target.kind == Target::Kind::Write_Through)
        return Write_Through(path, bytes, error);

    // In the folder of the file itself: a rename within one file system is the step that makes
    // the new content appear whole.
    const std::string& file = target.file;
    std::string temporary;
    const int fd = Make_Temporary(file, &temporary);
    if (fd < 0)
        return Fail(error, errno);
    // An existing file keeps its permissions and, where we may, its owner.
    struct stat old = {};
    if (stat(file.c_str(), &old) == 0)
    {
        if (fchmod(fd, old.st_mode & 07777) != 0) {}
        if (fchown(fd, old.st_uid, old.st_gid) != 0) {}
    }
    const bool written = Write_All(fd, bytes) && fsync(fd) == 0;
    const int write_error = errno;
    const bool closed = close(fd) == 0;
    const int close_error = errno;
    if (!written || !closed || rename(temporary.c_str(), file.c_str()) != 0)
    {
        const int reason = !written ? write_error : !closed ? close_error : errno;
        unlink(temporary.c_str());
        return Fail(error, reason);
    }
    // The rename itself on the disk: the folder's entry.
    const int folder_fd = open(Folder_Of(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

bool Can_Replace_File(const std::string& path, std::string* reason)
{
    const Target target = What_Is_At(path);
    if (target.kind == Target::Kind::Refused)
        return Fail(reason, target.refusal);
    if (target.kind == Target::Kind::Write_Through)
        return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 || Fail(reason, errno);
    // The replace's own first step, undone.
    std::string temporary;
    const int fd = Make_Temporary(target.file, &temporary);
    if (fd < 0)
        return Fail(reason, errno);
    close(fd);
    return unlink(temporary.c_str()) == 0 || Fail(reason, errno);
}
