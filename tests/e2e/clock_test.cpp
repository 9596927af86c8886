// The time-outs run on a monotonic clock: a wall clock set back (by the user, by time
// synchronisation, across a suspend) must not stop them, and one set forward must not fire
// them early. The test process runs with libfaketime preloaded, which moves the wall clock
// when the test rewrites its file and leaves the monotonic clock alone.
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <unistd.h>

#include "e2e/e2e_support.h"
#include "port/serial_port.h"

namespace
{
#ifdef P8_LIBFAKETIME
// Before main: the process starts itself again with libfaketime preloaded and a wall-clock
// file of its own (cases run side by side).
struct Preload_Faketime
{
    Preload_Faketime()
    {
        if (std::getenv("FAKETIME_TIMESTAMP_FILE"))
            return;
        const std::string file = "/tmp/p8-faketime-" + std::to_string(getpid()) + ".rc";
        std::ofstream(file) << "+0s\n";
        setenv("FAKETIME_TIMESTAMP_FILE", file.c_str(), 1);
        setenv("FAKETIME_NO_CACHE", "1", 1);
        setenv("DONT_FAKE_MONOTONIC", "1", 1);
        setenv("LD_PRELOAD", P8_LIBFAKETIME, 1);
        char path[4096];
        const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
        if (length <= 0)
            return;
        path[length] = '\0';
        std::ifstream arguments("/proc/self/cmdline");
        static std::vector<std::string> words;
        for (std::string word; std::getline(arguments, word, '\0');)
            words.push_back(word);
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        execv(path, argv.data());
    }
    ~Preload_Faketime()
    {
        if (const char* file = std::getenv("FAKETIME_TIMESTAMP_FILE"))
            unlink(file);
    }
} preload_faketime;
#endif

using e2e::Module_Test;
using ui_test::Expect_Message_Box;
using ui_test::Wait_Until;
using Clock = std::chrono::steady_clock;

// Sets the offset of the faked wall clock, in libfaketime's notation ("-3600s").
bool Set_Wall_Clock_Offset(const std::string& offset)
{
    const char* file = std::getenv("FAKETIME_TIMESTAMP_FILE");
    if (!file)
        return false;
    std::ofstream(file) << offset << "\n";
    return true;
}

// libfaketime is in place when moving the wall clock shows in time().
bool Wall_Clock_Can_Be_Moved()
{
    if (!Set_Wall_Clock_Offset("-7200s"))
        return false;
    const std::time_t moved = std::time(nullptr);
    Set_Wall_Clock_Offset("+0s");
    return std::time(nullptr) - moved > 3600;
}

class Wall_Clock_Jump : public Module_Test, public ::testing::WithParamInterface<const char*>
{
protected:
    void TearDown() override
    {
        Set_Wall_Clock_Offset("+0s");
        Module_Test::TearDown();
    }
};

// A silent module: the request goes out 5 times, 2 to 3 s apart, then the resend-limit box,
// whatever the wall clock did after the first send.
TEST_P(Wall_Clock_Jump, LeavesTheTimeOutsAsTheyAre)
{
    if (!Wall_Clock_Can_Be_Moved())
        GTEST_SKIP() << "libfaketime is not preloaded (sanitizer build?)";
    sim->Set_Silent(true);
    Last_Activity_Now();
    wxString message;
    wxTEST_DIALOG(
        {
            Click(ID_BTN_READ_INPUT);
            ASSERT_TRUE(sim->Wait_For_Requests(1, std::chrono::seconds(3)));
            ASSERT_TRUE(Set_Wall_Clock_Offset(GetParam()));
            Wait_Until([this] { return frame->m_command.load() == 0 && frame->m_result_code.load() == 0; },
                       25000);
        },
        Expect_Message_Box(wxID_OK, &message));
    EXPECT_EQ(message, "The number of resent data exceeds the limit");
    EXPECT_FALSE(frame->m_serial_port->Is_Open());
    std::vector<Clock::time_point> times;
    for (const auto& entry : sim->Record())
        if (entry.is_request)
            times.push_back(entry.time);
    ASSERT_EQ(times.size(), 5u);
    for (size_t i = 1; i < times.size(); ++i)
    {
        const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(times[i] - times[i - 1]).count();
        EXPECT_GE(gap, 2000) << "between sends " << i << " and " << i + 1;
        EXPECT_LE(gap, 3400) << "between sends " << i << " and " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Module_Test, Wall_Clock_Jump, ::testing::Values("-3600s", "+3600s"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param[0] == '-' ? "SetBackAnHour" : "SetForwardAnHour");
                         });
} // namespace
