// Figures for the serial layer on pseudo-terminals: the cost of one port-list probe, the CPU
// an idle reception loop burns, and how long after a reply's last byte Receive returns.
// Prints a table; not a test.

#include "port/port_probe.h"
#include "port/serial_port.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double Ms_Between(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double Thread_Cpu_Seconds()
{
    struct timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Pty
{
    int master = -1;
    std::string slave;
};

Pty Make_Pty()
{
    Pty pty;
    pty.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128] = {};
    if (pty.master < 0 || grantpt(pty.master) != 0 || unlockpt(pty.master) != 0 ||
        ptsname_r(pty.master, name, sizeof name) != 0)
    {
        std::fprintf(stderr, "no pseudo-terminal\n");
        std::exit(1);
    }
    pty.slave = name;
    return pty;
}

struct Stats
{
    double min, median, max;
};

Stats Summarise(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

void Row(const char* what, const char* unit, const Stats& s, const char* goal)
{
    std::printf("%-44s %10.3f %10.3f %10.3f  %-6s %s\n", what, s.min, s.median, s.max, unit, goal);
}

// CPU seconds per wall second of a loop that calls Receive (when a port is given) and sleeps
// 1 ms, as the reception thread does.
double Idle_Loop_Load(Serial_Port* port, double seconds)
{
    std::vector<uint8_t> buffer(256);
    const auto start = Clock::now();
    const double cpu_start = Thread_Cpu_Seconds();
    while (Ms_Between(start, Clock::now()) < seconds * 1000)
    {
        if (port)
            port->Receive(buffer.data(), 256);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double wall = Ms_Between(start, Clock::now()) / 1000;
    return (Thread_Cpu_Seconds() - cpu_start) / wall;
}

// CPU microseconds of one Receive that finds nothing.
double Empty_Receive_Us(Serial_Port& port)
{
    std::vector<uint8_t> buffer(256);
    const int calls = 200000;
    const double cpu_start = Thread_Cpu_Seconds();
    for (int i = 0; i < calls; ++i)
        port.Receive(buffer.data(), 256);
    return (Thread_Cpu_Seconds() - cpu_start) * 1e6 / calls;
}

void Load_Rows(const char* what, Serial_Port* port)
{
    const double load = Idle_Loop_Load(port, 2.0) * 100;
    Row(what, "%", {load, load, load}, "< 1 % for Receive's share");
}
} // namespace

int main()
{
    char pattern[] = "/tmp/p8-serial-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const std::string dir = pattern;
    setenv("P8R5262_PORT_DIR", dir.c_str(), 1);
    std::vector<Pty> ptys;
    for (int number : {1, 3, 12, 33})
    {
        ptys.push_back(Make_Pty());
        const std::string link = dir + "/COM" + std::to_string(number);
        if (symlink(ptys.back().slave.c_str(), link.c_str()) != 0)
            return 1;
    }

    std::printf("%-44s %10s %10s %10s  %-6s %s\n", "measure", "min", "median", "max", "unit",
                "goal");

    // Probe: 4 pty links, 46 names missing.
    std::vector<double> probe_ms;
    std::size_t listed = 0;
    for (int i = 0; i < 200; ++i)
    {
        const auto start = Clock::now();
        listed = Probe_Ports().size();
        probe_ms.push_back(Ms_Between(start, Clock::now()));
    }
    Row("probe, 50 names (4 ptys, 46 missing)", "ms", Summarise(probe_ms), "< 20 ms");
    if (listed != 4)
        std::printf("  (listed %zu ports, expected 4)\n", listed);

    // The same over this machine's /dev (COM0-15 ttyACM, COM16-31 ttyUSB, COM32-49 ttyS).
    unsetenv("P8R5262_PORT_DIR");
    std::vector<double> dev_ms;
    for (int i = 0; i < 50; ++i)
    {
        const auto start = Clock::now();
        Probe_Ports();
        dev_ms.push_back(Ms_Between(start, Clock::now()));
    }
    Row("probe, 50 names (this machine's /dev)", "ms", Summarise(dev_ms), "< 20 ms");
    setenv("P8R5262_PORT_DIR", dir.c_str(), 1);

    // Idle reception loop: the 1 ms sleep alone, then with Receive on a closed and on an open,
    // idle port. Receive's share is the difference from the first row.
    Serial_Port port;
    Load_Rows("idle loop, sleep 1 ms only (CPU per wall)", nullptr);
    Load_Rows("idle loop, port closed (CPU per wall)", &port);
    const double closed_us = Empty_Receive_Us(port);
    Row("  one Receive, port closed", "us", {closed_us, closed_us, closed_us}, "");
    if (!port.Open("COM3", 115200, 0, 8, 0))
    {
        std::fprintf(stderr, "could not open COM3\n");
        return 1;
    }
    Load_Rows("idle loop, port open and idle (CPU per wall)", &port);
    const double open_us = Empty_Receive_Us(port);
    Row("  one Receive, port open and idle", "us", {open_us, open_us, open_us},
        "x 1000/s = share");

    // Delay from a reply's last byte to Receive's return. The reply is written in one go while
    // the loop polls every 1 ms, as the reception thread does.
    const int master = ptys[1].master;
    std::vector<double> delay_ms;
    std::vector<uint8_t> buffer(256);
    for (int round = 0; round < 15; ++round)
    {
        const char reply[] = "\r\n+PIN:1\r\n";
        const auto written = Clock::now();
        if (write(master, reply, sizeof reply - 1) != static_cast<ssize_t>(sizeof reply - 1))
            return 1;
        int count = 0;
        while (count == 0)
        {
            count = port.Receive(buffer.data(), 256);
            if (count == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        delay_ms.push_back(Ms_Between(written, Clock::now()));
        if (count != static_cast<int>(sizeof reply - 1))
            std::printf("  (round %d: %d bytes)\n", round, count);
    }
    Row("last byte to Receive return", "ms", Summarise(delay_ms), "200..215 ms");
    port.Close();

    for (const Pty& pty : ptys)
        close(pty.master);
    const std::string command = "rm -rf '" + dir + "'";
    return std::system(command.c_str()) == 0 ? 0 : 1;
}
