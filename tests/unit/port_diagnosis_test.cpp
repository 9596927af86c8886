/*
 * Checks that Describe_Open_Failure explains, in English and in Chinese, why a port name in a
 * given port folder cannot be opened. The fixture makes a temporary folder whose COM1 link leads
 * to the slave side of a fresh pseudo-terminal. Each test then adds the condition to be described:
 * a plain file, a missing name, a malformed name, an exclusive lock, or a device whose group the
 * current user is not in. Each check looks for a phrase inside the returned text, not for the
 * whole text.
 */
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "port/port_diagnosis.h"

namespace
{
namespace fs = std::filesystem;

class Port_Diagnosis : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/p8-diag-XXXXXX";
        dir = mkdtemp(pattern);
        // mkdtemp makes the folder accessible to its owner only; opening it up lets the child
        // process of the permission test, running as another user, reach the COM1 link.
        fs::permissions(dir, fs::perms::all);
        master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        // The slave side cannot be opened until the master has granted and unlocked it.
        grantpt(master);
        unlockpt(master);
        slave = ptsname(master);
        ASSERT_EQ(symlink(slave.c_str(), (dir + "/COM1").c_str()), 0);
    }
    void TearDown() override
    {
        close(master);
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

    std::string dir;
    std::string slave;
    int master = -1;
};

TEST_F(Port_Diagnosis, SaysWhatIsWrongWithTheDevice)
{
    std::ofstream(dir + "/COM2") << "not a device";
    const int holder = open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(holder, 0);
    // The exclusive lock is held on a descriptor other than the one Describe_Open_Failure opens,
    // so the COM1 case below expects to be told the device is in use.
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);

    const struct
    {
        const char* name;
        const char* english;
        const char* chinese;
    } cases[] = {
        {"COM3/../x", "\"COM3/../x\" is not a port name", "\"COM3/../x\" 不是串口名称"},
        {"COM5", "COM5 (" , "COM5 ("},
        {"COM5", "no such device", "设备不存在"},
        {"COM2", "not a serial device", "不是串口设备"},
        {"COM1", "in use by another program", "被其他程序占用"},
    };
    for (const auto& c : cases)
    {
        const std::string english = Describe_Open_Failure(c.name, dir.c_str(), Language_Id::English);
        EXPECT_TRUE(Contains(english, c.english)) << c.name << ": " << english;
        const std::string chinese = Describe_Open_Failure(c.name, dir.c_str(), Language_Id::Chinese);
        EXPECT_TRUE(Contains(chinese, c.chinese)) << c.name << ": " << chinese;
    }
    close(holder);
    // Once the lock is released, the same COM1 is expected to be described as refusing the line
    // settings instead.
    EXPECT_TRUE(Contains(Describe_Open_Failure("COM1", dir.c_str(), Language_Id::English), "refused the line settings"));
    EXPECT_TRUE(Contains(Describe_Open_Failure("COM1", dir.c_str(), Language_Id::Chinese), "设备不接受串口参数设置"));
}

// Permission: run as an unprivileged user in a child process (root bypasses the check).
TEST_F(Port_Diagnosis, PermissionDeniedNamesTheOwningGroup)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to become another user";
    const group* dialout = getgrnam("dialout");
    // Without a dialout group the device goes to gid 20, and the message is then expected to name
    // "gid 20" rather than a group name.
    const gid_t owner = dialout ? dialout->gr_gid : 20;
    ASSERT_EQ(chown(slave.c_str(), 0, owner), 0);
    ASSERT_EQ(chmod(slave.c_str(), 0660), 0);

    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        close(out[0]);
        // Supplementary groups are dropped first, while the process is still root; exit status 2
        // marks a failed switch, which the status check in the parent turns into a failure.
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        const std::string said = Describe_Open_Failure("COM1", dir.c_str(), Language_Id::English) + "\n" +
                                 Describe_Open_Failure("COM1", dir.c_str(), Language_Id::Chinese);
        (void)!write(out[1], said.data(), said.size());
        _exit(0);
    }
    // The parent closes its own write end so that the read loop below sees end of file once the
    // child exits.
    close(out[1]);
    std::string said;
    char buffer[512];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0)
        said.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(Contains(said, "permission denied")) << said;
    EXPECT_TRUE(Contains(said, std::string("group ") + (dialout ? "dialout" : "gid 20"))) << said;
    EXPECT_TRUE(Contains(said, "is not a member")) << said;
    EXPECT_TRUE(Contains(said, "不是该组成员（请执行 sudo adduser nobody")) << said;
}
} // namespace
