// The safe replace on POSIX with the system itself: failures a root user meets too (a folder
// that takes no new entry, a write cut short by a full disk), permissions and links, and what
// stands at a path that is no file (devices, FIFOs, sockets, folders, links to nothing).
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/replace_file.h"

namespace
{
namespace fs = std::filesystem;

class Replace_File_Posix_Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() /
                 ("p8-replace-posix-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        Unlock();
        fs::remove_all(folder);
        fs::create_directories(folder);
        target = folder / "profile.json";
        std::ofstream(target, std::ios::binary) << Old;
    }
    void TearDown() override
    {
        Unlock();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    void Unlock() const
    {
        // A folder never locked, or chattr missing: nothing to undo.
        if (fs::exists(folder))
            [[maybe_unused]] const int status = std::system(("chattr -i '" + folder.string() + "' 2>/dev/null").c_str());
    }
    std::string Content() const
    {
        std::ifstream file(target, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }
    std::set<std::string> Names() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }

    static constexpr const char* Old = "{\"old\": 1}\n";
    fs::path folder;
    fs::path target;
};

// Each way a save fails, also as root: the old file whole, no temporary file, a reason. The
// check before a save finds the folder that takes no new entry, and leaves nothing either.
TEST_F(Replace_File_Posix_Test, EveryFailureKeepsTheOldFileWholeAndLeavesNoTemporaryFile)
{
    const std::string big(100000, 'n');
    std::string reason;
    EXPECT_TRUE(Can_Replace_File(target.string(), &reason)) << reason;
    EXPECT_EQ(Names(), std::set<std::string>{"profile.json"});
    // A folder that takes no new entry: immutable (root ignores permission bits, not that).
    bool locked = std::system(("chattr +i '" + folder.string() + "' 2>/dev/null").c_str()) == 0;
    if (locked)
    {
        EXPECT_FALSE(Can_Replace_File(target.string(), &reason));
        EXPECT_NE(reason.find("not permitted"), std::string::npos) << reason;
        std::string error;
        EXPECT_FALSE(Replace_File(target.string(), big, &error));
        EXPECT_FALSE(error.empty());
        Unlock();
        EXPECT_EQ(Content(), Old);
        EXPECT_EQ(Names(), std::set<std::string>{"profile.json"});
    }
    // A folder that is a file.
    {
        std::string error;
        EXPECT_FALSE(Replace_File((target / "inner.json").string(), big, &error));
        EXPECT_NE(error.find("directory"), std::string::npos) << error;
        EXPECT_EQ(Content(), Old);
    }
    // A write cut short after the temporary file was made (the file size limit, as a full disk
    // would), in a process of its own: the limit and its signal are that process's.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit = {1000, RLIM_INFINITY};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(10);
        std::string error;
        if (Replace_File(target.string(), big, &error))
            _exit(11);
        _exit(error.find("too large") != std::string::npos ? 0 : 12);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Content(), Old);
    EXPECT_EQ(Names(), std::set<std::string>{"profile.json"});
    if (!locked)
        GTEST_SKIP() << "chattr +i is not available here: the immutable folder was not tried";
}

// The replaced file keeps the old one's permissions; a link is followed and stays a link.
TEST_F(Replace_File_Posix_Test, KeepsPermissionsAndFollowsALink)
{
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    const fs::path link = folder / "current.json";
    fs::create_symlink("profile.json", link);
    std::string error;
    ASSERT_TRUE(Replace_File(link.string(), "new\n", &error)) << error;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Content(), "new\n");
    struct stat status = {};
    ASSERT_EQ(stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(Names(), (std::set<std::string>{"current.json", "profile.json"}));
}

// What stands at each path of the table, made in the fixture's folder.
class Save_Target_Test : public Replace_File_Posix_Test
{
protected:
    void SetUp() override
    {
        Replace_File_Posix_Test::SetUp();
        // A copy of /dev/null, needs root (or CAP_MKNOD); its cases are skipped without it.
        has_device = mknod((folder / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
        EXPECT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
        EXPECT_EQ(mkfifo((folder / "lonely").c_str(), 0600), 0);
        fs::create_directories(folder / "a");
        fs::create_directories(folder / "made");
        fs::create_directories(folder / "dir");
        fs::create_symlink("null", folder / "to-null");
        // /proc/self/fd/N reads as "pipe:[...]", which names nothing: only the system follows it.
        EXPECT_EQ(pipe2(pipe_ends, O_NONBLOCK | O_CLOEXEC), 0);
        fs::create_symlink("/proc/self/fd/" + std::to_string(pipe_ends[1]), folder / "to-pipe");
        fs::create_symlink(folder / "made" / "absolute.json", folder / "absolute");
        // Relative to the link's folder, not to the working folder.
        fs::create_symlink("../made/relative.json", folder / "a" / "relative");
        fs::create_symlink("a/second", folder / "chain");
        fs::create_symlink("../made/chained.json", folder / "a" / "second");
        fs::create_symlink("loop-2", folder / "loop-1");
        fs::create_symlink("loop-1", folder / "loop-2");
        socket_fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, (folder / "socket").c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(bind(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    void TearDown() override
    {
        for (int fd : {pipe_ends[0], pipe_ends[1], socket_fd, fifo_reader})
            if (fd >= 0)
                close(fd);
        Replace_File_Posix_Test::TearDown();
    }

    // Every entry of the folder and below (the link's, not its target's), with what identifies
    // it: its kind, and a device's number or a link's target.
    std::set<std::string> Tree() const
    {
        std::set<std::string> tree;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
        {
            struct stat status = {};
            lstat(entry.path().c_str(), &status);
            std::string line = entry.path().string().substr(folder.string().size() + 1) + " " +
                               std::to_string(status.st_mode & S_IFMT) + " " + std::to_string(status.st_rdev);
            if (S_ISLNK(status.st_mode))
                line += " -> " + fs::read_symlink(entry.path()).string();
            tree.insert(line);
        }
        return tree;
    }
    // What a pipe's reader has been given.
    static std::string Drain(int fd)
    {
        std::string taken;
        char buffer[4096];
        ssize_t n;
        while ((n = read(fd, buffer, sizeof buffer)) > 0)
            taken.append(buffer, static_cast<size_t>(n));
        return taken;
    }

    bool has_device = false;
    int pipe_ends[2] = {-1, -1};
    int socket_fd = -1;
    int fifo_reader = -1;
};

// Only a file or a new name is replaced whole; a device or a pipe is written through and stays
// what it was; a link stays a link and its target gets the file, also when that target does
// not exist yet; a folder, a socket, a FIFO with no reader and a loop of links are refused
// before the first byte. The check before a save says the same, and nothing is left behind
// by either.
TEST_F(Save_Target_Test, OnlyAFileIsReplacedAndEveryOtherTargetStaysWhatItWas)
{
    const std::string bytes = "{\"delay_a\": 42}\n";
    struct Case
    {
        const char* path;    // in the folder
        const char* refused; // the reason, when refused
        const char* made;    // the file that now holds the bytes, when one is made
        bool device = false; // a case of the copy of /dev/null
        // The check passes although the save is refused: a FIFO is not opened by the check
        // (its reader would read an end), and a reader may come before the save.
        bool checked = false;
    } cases[] = {
        {"null", nullptr, nullptr, true},
        {"to-null", nullptr, nullptr, true},
        {"fifo", nullptr, nullptr},
        {"to-pipe", nullptr, nullptr},
        {"absolute", nullptr, "made/absolute.json"},
        {"a/relative", nullptr, "made/relative.json"},
        {"chain", nullptr, "made/chained.json"},
        {"lonely", "No such device or address", nullptr, false, true},
        {"dir", "Is a directory", nullptr},
        {"socket", "No such device or address", nullptr},
        {"loop-1", "Too many levels of symbolic links", nullptr},
    };
    // The FIFO's reader is there before the save, as `cat fifo` would be.
    fifo_reader = open((folder / "fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fifo_reader, 0);
    for (const Case& c : cases)
    {
        if (c.device && !has_device)
            continue;
        const std::string path = (folder / c.path).string();
        std::set<std::string> tree = Tree();
        std::string reason;
        const bool check_passes = !c.refused || c.checked;
        EXPECT_EQ(Can_Replace_File(path, &reason), check_passes) << c.path << ": " << reason;
        if (!check_passes)
        {
            EXPECT_NE(reason.find(c.refused), std::string::npos) << c.path << ": " << reason;
        }
        EXPECT_EQ(Tree(), tree) << c.path << ": the check left something behind";

        std::string error;
        EXPECT_EQ(Replace_File(path, bytes, &error), !c.refused) << c.path << ": " << error;
        if (c.refused)
        {
            EXPECT_NE(error.find(c.refused), std::string::npos) << c.path << ": " << error;
        }
        if (c.made)
        {
            tree.insert(std::string(c.made) + " " + std::to_string(S_IFREG) + " 0");
            std::ifstream file(folder / c.made, std::ios::binary);
            EXPECT_EQ(std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()), bytes)
                << c.path;
        }
        // The node stays the node it was (its kind and device number), the link stays the link
        // it was, and no temporary file is left anywhere.
        EXPECT_EQ(Tree(), tree) << c.path;
    }
    EXPECT_EQ(Drain(fifo_reader), bytes);
    EXPECT_EQ(Drain(pipe_ends[0]), bytes);
    if (!has_device)
        GTEST_SKIP() << "mknod is not allowed here: the copy of /dev/null was not tried";
}

// Text files as this system's editors read them: no byte-order mark, line feeds.
TEST(Text_File, PosixLinesEndInALineFeedWithoutAMark)
{
    EXPECT_EQ(Text_File_Bytes({"12:00:01  TX >> AT", "12:00:02  \xE8\xBF\x9E\xE6\x8E\xA5"}),
              "12:00:01  TX >> AT\n12:00:02  \xE8\xBF\x9E\xE6\x8E\xA5\n");
    EXPECT_EQ(Text_File_Bytes({}), "");
}
} // namespace
