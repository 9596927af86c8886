// End-to-end time of operations against the module simulator, next to the floor the protocol
// itself sets, through the real window and reception thread. Needs a display (run it under
// xvfb-run). Prints a table; not a test.
//
// An operation started long after the last activity first finds its time expired: the port
// is closed, 100 ms pass, it is reopened, and only then is the request sent; the reply is
// complete once 200 ms of silence follow it. So the floor of a one-request operation is
// 100 ms + request and reply on the line + 200 ms.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/datetime.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/modalhook.h>

#include "port/serial_port.h"
#include "sim/module_simulator.h"
#include "bench/bench_operations.h"
#include "window/main_frame.h"

namespace
{
using Clock = std::chrono::steady_clock;

// The firmware update asks for confirmation: always Yes here.
class Answer_Yes : public wxModalDialogHook
{
protected:
    int Enter(wxDialog*) override { return wxID_YES; }
    void Exit(wxDialog*) override {}
};

class Bench_App : public wxApp
{
public:
    bool OnInit() override { return true; }
};

void Pump(int ms)
{
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    do
    {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    } while (Clock::now() < end);
}


double Process_Cpu_Seconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// CPU of the whole process (the reception thread does all the work; the window thread
// sleeps) per second of wall time, in percent of one core.
double Idle_Cpu_Percent(double seconds)
{
    const double cpu = Process_Cpu_Seconds();
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    return (Process_Cpu_Seconds() - cpu) / wall * 100.0;
}


extern "C" char** environ;

// Runs p8r5262-cli with `arguments` (output to /dev/null); the milliseconds from the start of
// the command to its end, and to the first request the module received.
bool Time_Cli(const std::vector<std::string>& arguments, const Module_Simulator& sim, double* total_ms,
              double* first_byte_ms)
{
    std::vector<std::string> words = {P8_CLI_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const size_t requests_before = sim.Record().size();
    const auto start = Clock::now();
    pid_t pid = -1;
    const bool started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (!started || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    *total_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const auto record = sim.Record();
    *first_byte_ms = record.size() > requests_before
                         ? std::chrono::duration<double, std::milli>(record[requests_before].time - start).count()
                         : -1;
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int slow_runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    char pattern[] = "/tmp/p8-bench-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    setenv("P8R5262_PORT_DIR", dir.c_str(), 1);

    wxApp::SetInstance(new Bench_App());
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
    {
        std::fprintf(stderr, "no display: run under xvfb-run\n");
        return 1;
    }
    {
        const double baseline = Idle_Cpu_Percent(3);
        auto* frame = new Main_Frame();
        frame->Show();
        Pump(200);

        // Idle first, with no simulator thread in the process: a bare pseudo-terminal as COM2.
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(master);
        unlockpt(master);
        const std::string com2 = dir + "/COM2";
        if (symlink(ptsname(master), com2.c_str()) != 0)
            return 1;
        const double closed = Idle_Cpu_Percent(5);
        frame->m_serial_port->Open("COM2", 115200, 0, 8, 0);
        const double open_idle = Idle_Cpu_Percent(5);
        frame->m_serial_port->Close();
        close(master);

        Module_Simulator sim(dir, 1);
        if (!sim.Start())
            return 1;
        frame->m_cbb_serial->SetValue("COM1");
        Answer_Yes yes;
        yes.Register();

        Print_Operations_Header();
        for (const Bench_Operation& op : Bench_Operations())
            Time_And_Print(frame, op, op.slow ? slow_runs : runs, [] { Pump(20); });
        // The same operations through the command-line tool: a process each, from its start
        // to its end. It has no earlier activity to expire, so it skips the window's first
        // reopen (100 ms).
        struct Command
        {
            const char* name;
            std::vector<std::string> arguments;
            int runs;
        } commands[] = {
            {"Connect Module", {"--port", "COM1", "connect"}, runs},
            {"Read Input", {"--port", "COM1", "input"}, runs},
            {"Read Configs", {"--port", "COM1", "read-config"}, slow_runs},
            {"Write Configs", {"--port", "COM1", "write-config", "--set", "delay_a=10"}, slow_runs},
            {"Firmware Update", {"--port", "COM1", "firmware", "standard"}, slow_runs},
        };
        std::printf("\np8r5262-cli, start of the command to its end:\n");
        std::printf("%-16s %5s %6s %10s %10s %10s %14s\n", "operation", "runs", "failed", "min ms", "median ms",
                    "max ms", "first byte ms");
        for (const Command& command : commands)
        {
            std::vector<double> times, first;
            int failed = 0;
            for (int i = 0; i < command.runs; ++i)
            {
                double total = 0, first_byte = 0;
                if (!Time_Cli(command.arguments, sim, &total, &first_byte))
                {
                    ++failed;
                    continue;
                }
                times.push_back(total);
                first.push_back(first_byte);
            }
            if (times.empty())
            {
                std::printf("%-16s %5d %6d   every run failed\n", command.name, command.runs, failed);
                continue;
            }
            std::sort(times.begin(), times.end());
            std::sort(first.begin(), first.end());
            std::printf("%-16s %5d %6d %10.1f %10.1f %10.1f %14.1f\n", command.name, command.runs, failed,
                        times.front(), times[times.size() / 2], times.back(), first[first.size() / 2]);
        }

        std::printf("\nidle process, CPU per wall second (5 s each, percent of one core):\n");
        std::printf("  before the window exists      %5.2f %%\n", baseline);
        std::printf("  window, port closed           %5.2f %%\n", closed);
        std::printf("  window, port open and idle    %5.2f %%\n", open_idle);

        frame->Close(true);
        Pump(100);
    }
    wxEntryCleanup();
    std::filesystem::remove_all(dir);
    return 0;
}
