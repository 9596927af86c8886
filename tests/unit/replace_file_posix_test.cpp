// The safe replace on POSIX with the system itself: failures a root user meets too (a folder
// that takes no new entry, a write cut short by a full disk), permissions and links.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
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

// Each way a save fails, also as root: the old file whole, no temporary file, a reason.
TEST_F(Replace_File_Posix_Test, EveryFailureKeepsTheOldFileWholeAndLeavesNoTemporaryFile)
{
    const std::string big(100000, 'n');
    // A folder that takes no new entry: immutable (root ignores permission bits, not that).
    bool locked = std::system(("chattr +i '" + folder.string() + "' 2>/dev/null").c_str()) == 0;
    if (locked)
    {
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

// Text files as this system's editors read them: no byte-order mark, line feeds.
TEST(Text_File, PosixLinesEndInALineFeedWithoutAMark)
{
    EXPECT_EQ(Text_File_Bytes({"12:00:01  TX >> AT", "12:00:02  \xE8\xBF\x9E\xE6\x8E\xA5"}),
              "12:00:01  TX >> AT\n12:00:02  \xE8\xBF\x9E\xE6\x8E\xA5\n");
    EXPECT_EQ(Text_File_Bytes({}), "");
}
} // namespace
