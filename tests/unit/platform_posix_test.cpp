// The platform layer's POSIX side with the system itself: the calendar on many threads, the
// record file on a full file system, the signals that stop the command-line tool.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/calendar.h"
#include "platform/console.h"
#include "platform/record_file.h"

namespace
{
// ---------------------------------------------------------------- the calendar on any thread

// A station stamps its record in UTC while another stamps its traffic log in local time: the
// C library's gmtime and localtime share one buffer, so the record could get local fields
// marked Z. Here a thread keeps asking for local time in a zone 5:45 from UTC while the
// calendar functions are asked for UTC.
TEST(Calendar, UtcTimeIsNeverAnotherThreadsLocalTime)
{
    const char* old_zone = std::getenv("TZ");
    const std::string saved = old_zone ? old_zone : "";
    setenv("TZ", "XYZ-5:45", 1);
    tzset();
    const std::time_t moment = 1765615212; // 2025-12-13T08:40:12Z
    std::atomic<bool> done{false};
    std::atomic<long> local_calls{0};
    std::thread local_stamps([&] {
        while (!done.load())
        {
            const std::time_t other = moment + 3600;
            char text[32];
            std::strftime(text, sizeof text, "%X", std::localtime(&other));
            ++local_calls;
        }
    });
    int wrong = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (local_calls.load() < 1000 || std::chrono::steady_clock::now() < until)
    {
        const std::tm utc = Utc_Time(moment);
        wrong += utc.tm_hour != 8 || utc.tm_min != 40 || utc.tm_sec != 12;
        const std::tm local = Local_Time(moment);
        wrong += local.tm_hour != 14 || local.tm_min != 25;
    }
    done = true;
    local_stamps.join();
    if (old_zone)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    EXPECT_EQ(wrong, 0);
}

// ---------------------------------------------------------------- the record file

class Record_File_Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/p8-record-XXXXXX";
        dir = mkdtemp(pattern);
        path = dir + "/record.jsonl";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Content() const
    {
        std::ifstream file(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }
    void Write(const std::string& text) const { std::ofstream(path, std::ios::binary) << text; }

    std::string dir;
    std::string path;
};

// A record whose last line was cut (a full disk, a power cut) gets its next line on a line of
// its own, not glued to the fragment; a whole record is appended to as it is.
TEST_F(Record_File_Test, NewLinesBeginOnALineOfTheirOwn)
{
    const struct
    {
        const char* before;
        const char* after;
    } cases[] = {
        {"", "{\"module\": 3}\n{\"module\": 4}\n"},
        {"{\"module\": 1}\n", "{\"module\": 1}\n{\"module\": 3}\n{\"module\": 4}\n"},
        {"{\"module\": 1}\n{\"modu", "{\"module\": 1}\n{\"modu\n{\"module\": 3}\n{\"module\": 4}\n"},
    };
    for (const auto& c : cases)
    {
        Write(c.before);
        {
            Record_File record;
            ASSERT_EQ(record.Open(path), Record_File::Opened::Yes);
            EXPECT_EQ(record.Append("{\"module\": 3}"), Record_File::Appended::Synced);
            EXPECT_EQ(record.Append("{\"module\": 4}"), Record_File::Appended::Synced);
        }
        EXPECT_EQ(Content(), c.after) << c.before;
    }
}

// A line that does not land whole (here the file size limit cuts it, as a full disk would) is
// reported and leaves no fragment behind; the next line that fits is whole on its own line.
TEST_F(Record_File_Test, AShortWriteIsReportedAndLeavesNoFragment)
{
    Write("{\"module\": 1}\n");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // In a process of its own: the limit and the signal it raises are this process's.
        signal(SIGXFSZ, SIG_IGN);
        Record_File record;
        if (record.Open(path) != Record_File::Opened::Yes)
            _exit(10);
        rlimit limit = {30, RLIM_INFINITY};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(11);
        if (record.Append("{\"module\": 2, \"message\": \"Write Configs successful\"}") != Record_File::Appended::Not_Written)
            _exit(12); // reported as written
        std::ifstream file(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (text != "{\"module\": 1}\n")
            _exit(13); // a fragment was left
        limit.rlim_cur = RLIM_INFINITY;
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(record.Append("{\"module\": 3}") == Record_File::Appended::Synced ? 0 : 14);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Content(), "{\"module\": 1}\n{\"module\": 3}\n");
}

// ---------------------------------------------------------------- interrupts

// Ctrl+C, a request to terminate and a hang-up each count once; a write into a closed pipe
// (or beyond the file size limit) fails instead of ending the program. The count is the
// process's own: the same one whoever asks, alive as long as the process.
TEST(Interrupts, SignalsCountAndAClosedPipeFailsAWrite)
{
    const std::atomic<int>& count = Count_Interrupts();
    EXPECT_EQ(&Count_Interrupts(), &count);
    const int before = count.load();
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP})
        raise(signal_number);
    EXPECT_EQ(count.load(), before + 3);

    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    errno = 0;
    EXPECT_EQ(write(ends[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    close(ends[1]);
    struct sigaction size_limit = {};
    ASSERT_EQ(sigaction(SIGXFSZ, nullptr, &size_limit), 0);
    EXPECT_EQ(size_limit.sa_handler, SIG_IGN);
}
} // namespace
