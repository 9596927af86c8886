// The Windows system layer against a live module: Serial_Port, the port list and the open
// failure texts on a real COM port, plus the start-up facts. Built for Windows; runs there or
// under Wine, where run_serial_port_win_test.sh links the Linux module simulator as COM5.
//
// What the run provides, through the environment:
//   P8_TEST_PORT        the COM port of an answering module; unset: the port cases skip.
//   P8_TEST_PEER        "split" when the module sends each reply in two bursts 150 ms apart
//                       (p8r5262-sim --split-ms 150); only the Split cases run then.
//   P8_TEST_NOT_SERIAL  a COM name that opens but is no serial port (Wine: linked to /dev/null).
//   P8_TEST_LOCALE      "zh-CN" or "en-US", the system locale the run was started with.
//   P8_TEST_ADMIN       "1" or "0", whether the run has administrator rights.

#include "platform/platform.h"
#include "protocol/frames.h"
#include "port/port_diagnosis.h"
#include "port/port_path.h"
#include "port/port_probe.h"
#include "port/serial_port.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double Ms_Since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool Under_Wine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool Contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// CPU time of this process, user and kernel, in milliseconds.
double Cpu_Ms()
{
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return 0;
    auto ms = [](const FILETIME& time) {
        return static_cast<double>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) |
                                   time.dwLowDateTime) /
               10000.0;
    };
    return ms(kernel) + ms(user);
}

constexpr int Baud = 115200;
const std::string At = "AT\r\n";
const std::string At_Reply = "\r\nOK\r\n";

// A port opened on the module for one test.
class Serial_Port_Win : public ::testing::Test
{
protected:
    // The peer this fixture's cases need: empty for the plain answering module.
    virtual std::string Peer() const { return ""; }

    void SetUp() override
    {
        port_name = Environment("P8_TEST_PORT");
        if (port_name.empty())
            GTEST_SKIP() << "P8_TEST_PORT names no module port";
        if (Environment("P8_TEST_PEER") != Peer())
            GTEST_SKIP() << "needs a module run as \"" << Peer() << "\"";
        // A restart caused by an earlier case may still be under way.
        ASSERT_TRUE(Wait_Until_Opens(port, 5000)) << port_name << " does not open";
    }

    bool Wait_Until_Opens(Serial_Port& target, int timeout_ms)
    {
        const auto start = Clock::now();
        do
        {
            if (target.Open(port_name, Baud, 0, 8, 0))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (Ms_Since(start) < timeout_ms);
        return false;
    }

    // True once the port stops opening: the module has gone to restart. Each look opens and
    // closes the port, and both empty the line: a request the module has not read yet would be
    // lost (one time in ten under Wine), so the module gets the time to read it first.
    bool Wait_Until_Gone(int timeout_ms)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const auto start = Clock::now();
        Serial_Port probe;
        do
        {
            if (!probe.Open(port_name, Baud, 0, 8, 0))
                return true;
            probe.Close();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } while (Ms_Since(start) < timeout_ms);
        return false;
    }

    // "AT+FWU" restarts the module into its loader, which takes frames only; its exit request
    // restarts it into the program again, for the cases that follow.
    void Leave_Loader()
    {
        port.Close();
        ASSERT_TRUE(Wait_Until_Opens(port, 4000));
        uint8_t request[16];
        const int length = p8::Build_Exit_Request(request, sizeof request);
        ASSERT_EQ(port.Send(request, length), length);
        port.Close_After_Sending();
        ASSERT_TRUE(Wait_Until_Gone(1500)) << "the loader did not restart";
        ASSERT_TRUE(Wait_Until_Opens(port, 4000));
        EXPECT_EQ(Ask(port, At), At_Reply);
    }

    int Send_Text(Serial_Port& target, const std::string& text)
    {
        return target.Send(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
    }

    std::string Receive_Text(Serial_Port& target, int capacity = 256)
    {
        std::vector<uint8_t> buffer(static_cast<size_t>(capacity));
        const int count = target.Receive(buffer.data(), capacity);
        return std::string(buffer.begin(), buffer.begin() + std::max(count, 0));
    }

    // A request and its whole reply, the way the program's reception loop reads it.
    std::string Ask(Serial_Port& target, const std::string& request)
    {
        if (Send_Text(target, request) != static_cast<int>(request.size()))
            return "(not sent)";
        if (!target.Wait_Input(2000))
            return "(no reply)";
        return Receive_Text(target);
    }

    std::string port_name;
    Serial_Port port;
};

// The same port, with the module sending each reply in two bursts.
class Serial_Port_Split : public Serial_Port_Win
{
protected:
    std::string Peer() const override { return "split"; }
};

TEST(Port_Path_Win, Maps_The_Fifty_Names_To_Windows_Ports)
{
    const struct
    {
        const char* name;
        const char* path;
    } cases[] = {
        {"COM0", "\\\\.\\COM0"},
        {"COM1", "\\\\.\\COM1"},
        {"COM9", "\\\\.\\COM9"},
        {"COM10", "\\\\.\\COM10"},
        {"COM49", "\\\\.\\COM49"},
        // Beyond the list: a bench that has seen many devices.
        {"COM50", "\\\\.\\COM50"},
        {"COM255", "\\\\.\\COM255"},
        {"COM256", ""},
        {"COM050", ""},
        {"COM05", ""},
        {"com5", ""},
        {"COM5x", ""},
        {"\\\\.\\COM5", ""},
        {"", ""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Port_Path(c.name), c.path) << c.name;
        // The port directory is a POSIX notion.
        EXPECT_EQ(Port_Path(c.name, "C:\\ports"), c.path) << c.name;
    }
}

TEST(Platform_Win, Reports_Rights_And_Locale_Of_The_Run)
{
    const std::string locale = Environment("P8_TEST_LOCALE");
    const std::string admin = Environment("P8_TEST_ADMIN");
    if (locale.empty() && admin.empty())
        GTEST_SKIP() << "P8_TEST_LOCALE and P8_TEST_ADMIN not given";
    if (!locale.empty())
    {
        EXPECT_EQ(System_Locale_Is_Chinese(), locale == "zh-CN") << "locale " << locale;
    }
    if (!admin.empty())
    {
        EXPECT_EQ(Run_As_Admin(), admin == "1");
    }
}

TEST_F(Serial_Port_Win, Open_Close_And_Reopen)
{
    EXPECT_TRUE(port.Is_Open());
    EXPECT_EQ(Ask(port, At), At_Reply);
    port.Close();
    EXPECT_FALSE(port.Is_Open());
    EXPECT_EQ(Send_Text(port, At), 0);
    EXPECT_FALSE(port.Wait_Input(0));
    port.Close(); // twice is harmless

    ASSERT_TRUE(port.Open(port_name, Baud, 0, 8, 0));
    EXPECT_EQ(Ask(port, At), At_Reply);
}

TEST_F(Serial_Port_Win, Open_On_An_Open_Port_Fails_And_Leaves_It_Usable)
{
    EXPECT_FALSE(port.Open(port_name, Baud, 0, 8, 0));
    EXPECT_TRUE(port.Is_Open());
    EXPECT_EQ(Ask(port, "AT+PIN?\r\n"), "\r\n+PIN:0\r\n");
}

TEST_F(Serial_Port_Win, Refuses_Bad_Settings_And_Names_Without_Touching_The_Port)
{
    port.Close();
    const struct
    {
        const char* name;
        int baud, parity, byte_size, stop_bits;
    } cases[] = {
        {nullptr, Baud, -1, 8, 0}, {nullptr, Baud, 3, 8, 0}, {nullptr, Baud, 0, 4, 0},
        {nullptr, Baud, 0, 9, 0},  {nullptr, Baud, 0, 8, -1}, {nullptr, Baud, 0, 8, 3},
        {nullptr, 0, 0, 8, 0},     {"COM5x", Baud, 0, 8, 0},  {"com5", Baud, 0, 8, 0},
        {"COM05", Baud, 0, 8, 0},  {"\\\\.\\COM5", Baud, 0, 8, 0},
    };
    for (const auto& c : cases)
    {
        const std::string name = c.name ? c.name : port_name;
        SCOPED_TRACE(name + " " + std::to_string(c.baud) + " " + std::to_string(c.parity) + " " +
                     std::to_string(c.byte_size) + " " + std::to_string(c.stop_bits));
        EXPECT_FALSE(port.Open(name, c.baud, c.parity, c.byte_size, c.stop_bits));
        EXPECT_FALSE(port.Is_Open());
    }
    // Nothing was left held (on Windows a COM port has one holder, so a leak would keep
    // another object out), and this object still opens, with other good settings.
    Serial_Port other;
    EXPECT_TRUE(other.Open(port_name, Baud, 0, 8, 0));
    other.Close();
    ASSERT_TRUE(port.Open(port_name, Baud, 2, 7, 2));
    EXPECT_EQ(Ask(port, At), At_Reply);
}

TEST_F(Serial_Port_Win, Receive_Takes_The_Whole_Reply_After_200_Ms_Of_Silence)
{
    ASSERT_EQ(Send_Text(port, At), static_cast<int>(At.size()));
    ASSERT_TRUE(port.Wait_Input(2000));
    const auto start = Clock::now();
    EXPECT_EQ(Receive_Text(port), At_Reply);
    const double took = Ms_Since(start);
    EXPECT_GE(took, 150.0);
    EXPECT_LE(took, 800.0);
}

TEST_F(Serial_Port_Win, Receive_Returns_At_Once_When_Nothing_Waits)
{
    const auto start = Clock::now();
    EXPECT_EQ(Receive_Text(port), "");
    EXPECT_LT(Ms_Since(start), 50.0);
}

TEST_F(Serial_Port_Win, Wait_Input_Wakes_On_A_Reply_And_Sleeps_Out_Silence)
{
    ASSERT_EQ(Send_Text(port, At), static_cast<int>(At.size()));
    auto start = Clock::now();
    EXPECT_TRUE(port.Wait_Input(3000));
    EXPECT_LT(Ms_Since(start), 500.0);
    EXPECT_EQ(Receive_Text(port), At_Reply);

    // Silence: the full time-out passes, without keeping a core busy.
    start = Clock::now();
    const double cpu_before = Cpu_Ms();
    EXPECT_FALSE(port.Wait_Input(1000));
    const double took = Ms_Since(start);
    EXPECT_GE(took, 990.0);
    EXPECT_LE(took, 1500.0);
    EXPECT_LT(Cpu_Ms() - cpu_before, 200.0);
}

TEST_F(Serial_Port_Win, Close_From_Another_Thread_Ends_A_Waiting_Wait_Input)
{
    bool result = true;
    double took = 0;
    std::thread waiter([&] {
        const auto start = Clock::now();
        result = port.Wait_Input(5000);
        took = Ms_Since(start);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto close_start = Clock::now();
    port.Close();
    const double close_took = Ms_Since(close_start);
    waiter.join();
    EXPECT_FALSE(result);
    EXPECT_LT(took, 1000.0);
    EXPECT_LT(close_took, 500.0);
    EXPECT_FALSE(port.Is_Open());
}

// A module that vanishes while the port is open (unplugged, or restarting on its own): the
// handle stays, and an idle wait on it must still sleep rather than return at once.
TEST_F(Serial_Port_Win, A_Vanished_Module_Does_Not_Make_Wait_Input_Spin)
{
    ASSERT_EQ(Send_Text(port, "AT+FWU\r\n"), 8);
    // (Seen through a second handle, which only Wine grants while this one is open.)
    ASSERT_TRUE(Wait_Until_Gone(1500)) << "the module did not restart";
    for (int round = 0; round < 3; ++round)
    {
        const auto start = Clock::now();
        EXPECT_FALSE(port.Wait_Input(200));
        EXPECT_GE(Ms_Since(start), 190.0) << "round " << round;
    }
    EXPECT_EQ(Receive_Text(port), "");
    // Nor does a write to it hang.
    const auto start = Clock::now();
    Send_Text(port, At);
    EXPECT_LT(Ms_Since(start), 1500.0);
    Leave_Loader();
}

// The request after which the module restarts: it must leave before the port is closed, and
// the port must be free when the module comes back under the same name.
TEST_F(Serial_Port_Win, Close_After_Sending_Delivers_The_Restart_Request)
{
    ASSERT_EQ(Send_Text(port, "AT+FWU\r\n"), 8);
    port.Close_After_Sending();
    EXPECT_FALSE(port.Is_Open());

    // The module goes away: the port stops opening ...
    const auto start = Clock::now();
    ASSERT_TRUE(Wait_Until_Gone(1500)) << "the module did not restart";
    const std::string reason = Describe_Open_Failure(port_name, Language_Id::English);
    EXPECT_NE(reason.find("no such device"), std::string::npos) << reason;
    EXPECT_FALSE(Contains(Probe_Ports(), port_name));

    // ... and comes back after its restart delay, as the loader.
    ASSERT_TRUE(Wait_Until_Opens(port, 4000));
    EXPECT_GE(Ms_Since(start), 500.0);
    Leave_Loader();
}

TEST_F(Serial_Port_Win, Port_List_Has_The_Module)
{
    port.Close();
    const std::vector<std::string> names = Probe_Ports();
    EXPECT_TRUE(Contains(names, port_name));
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return Port_Number(a) < Port_Number(b);
    }));
    // Listing holds nothing.
    EXPECT_TRUE(port.Open(port_name, Baud, 0, 8, 0));
}

// Windows grants a COM port to one handle at a time; Wine grants any number, so there this
// case has nothing to show (the exclusive open is tested on Linux).
TEST_F(Serial_Port_Win, A_Held_Port_Is_Refused_And_Not_Listed)
{
    if (Under_Wine())
        GTEST_SKIP() << "Wine does not keep a COM port to one holder";
    Serial_Port other;
    EXPECT_FALSE(other.Open(port_name, Baud, 0, 8, 0));
    EXPECT_FALSE(Contains(Probe_Ports(), port_name));
    const std::string reason = Describe_Open_Failure(port_name, Language_Id::English);
    EXPECT_NE(reason.find("in use by another program"), std::string::npos) << reason;
    port.Close();
    EXPECT_TRUE(other.Open(port_name, Baud, 0, 8, 0));
}

TEST_F(Serial_Port_Win, Open_Failures_Are_Explained_In_Both_Languages)
{
    port.Close();
    auto where = [](const std::string& name) { return name + " (" + Port_Path(name) + ")"; };
    const std::string not_serial = Environment("P8_TEST_NOT_SERIAL");
    const struct
    {
        std::string name;
        std::string english;
        std::string chinese;
    } cases[] = {
        {"COM5x", "\"COM5x\" is not a port name (COM0 to COM255)",
         "\"COM5x\" 不是串口名称（COM0 至 COM255）"},
        {"COM47", "COM47 (\\\\.\\COM47): no such device", "COM47 (\\\\.\\COM47)：设备不存在"},
        // Free and a serial port: what is left is the line settings.
        {port_name, where(port_name) + ": the device refused the line settings",
         where(port_name) + "：设备不接受串口参数设置"},
        {not_serial, where(not_serial) + ": not a serial device", where(not_serial) + "：不是串口设备"},
    };
    for (const auto& c : cases)
    {
        if (c.name.empty())
            continue;
        EXPECT_EQ(Describe_Open_Failure(c.name, Language_Id::English), c.english);
        EXPECT_EQ(Describe_Open_Failure(c.name, Language_Id::Chinese), c.chinese);
    }
}

// A pause inside a reply shorter than the 200 ms gap does not end the burst, and the silence
// after it does.
TEST_F(Serial_Port_Split, A_Reply_In_Two_Bursts_Comes_Whole)
{
    const auto start = Clock::now();
    EXPECT_EQ(Ask(port, At), At_Reply);
    EXPECT_LT(Ms_Since(start), 1000.0);
}

TEST_F(Serial_Port_Split, Close_From_Another_Thread_Ends_A_Running_Receive)
{
    // Twenty replies in forty bursts, none 200 ms apart: one Receive would take about 3 s.
    std::string requests;
    for (int n = 0; n < 20; ++n)
        requests += At;
    ASSERT_EQ(Send_Text(port, requests), static_cast<int>(requests.size()));
    ASSERT_TRUE(port.Wait_Input(2000));

    std::string received;
    double took = 0;
    std::thread reader([&] {
        const auto start = Clock::now();
        received = Receive_Text(port, 4096);
        took = Ms_Since(start);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    port.Close();
    reader.join();
    EXPECT_LT(took, 1000.0);
    // What had arrived is returned, a whole number of bursts or not.
    EXPECT_GE(received.size(), At_Reply.size());
    EXPECT_LT(received.size(), 20 * At_Reply.size());
    EXPECT_EQ(received.compare(0, At_Reply.size(), At_Reply), 0) << received;
}
} // namespace
