// The production window with sixteen slots against sixteen module simulators, in one process
// under X (xvfb-run): the window, its stations and the simulators. Not a test; prints its figures.
//
//   (a) the time of a module (the record's seconds) with one slot and with sixteen, each slot's
//       module swapped out as soon as its station has counted it, as an operator takes it away;
//   (b) the CPU while sixteen slots wait for modules that are not there, in % of a core: the
//       window's thread, and the whole process (the simulators gone: the window and its stations);
//   (c) how long the window's event loop takes to answer while sixteen slots work: a thread posts
//       a call to the window's thread every 20 ms, stamped, and the call notes its delay.
//
//   xvfb-run -a build/production_window_bench [MODULES_PER_SLOT] [WAIT_SECONDS]   (3, 20)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include <nlohmann/json.hpp>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/timer.h>

#include "sim/module_simulator.h"
#include "stations/station.h"
#include "window/production_frame.h"

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

class Bench_App : public wxApp
{
public:
    bool OnInit() override { return true; }
};

// The window's event loop, as the program runs it (waiting in the toolkit's poll when there is
// nothing to do), for `how_long` at most; `check`, when given, runs every 50 ms from a timer and
// ends the loop when it returns true.
void Run_Loop(std::chrono::milliseconds how_long, const std::function<bool()>& check = {})
{
    wxGUIEventLoop loop;
    const auto end = Clock::now() + how_long;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (Clock::now() >= end || (check && check()))
            loop.Exit();
    });
    timer.Start(check ? 50 : static_cast<int>(std::min<long long>(how_long.count(), 1000)));
    loop.Run();
    timer.Stop();
}

double Process_Cpu_Seconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// The CPU seconds of the calling thread: the window's own, without its stations'.
double Thread_Cpu_Seconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Mean(const std::vector<double>& values)
{
    double sum = 0;
    for (const double value : values)
        sum += value;
    return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

double Percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(share * static_cast<double>(values.size())));
    return values[at];
}

// A setup of `slots` slots S1.. on COM1.., writing a configuration without verify, its record
// in `dir`.
std::string Write_Setup(const std::string& dir, int slots, const std::string& name)
{
    std::string list;
    for (int i = 1; i <= slots; ++i)
        list += std::string(list.empty() ? "" : ", ") + "{\"name\": \"S" + std::to_string(i) + "\", \"port\": \"COM" +
                std::to_string(i) + "\"}";
    const std::string path = dir + "/" + name + ".json";
    std::ofstream(path) << R"({"name": "Bench", "job": {"command": "write-config", "config": {"input_polarity": 0,
 "output_polarity": 0, "mode": "1000", "time_base_a": 2, "delay_a": 42, "time_base_c": 2, "delay_c": 5, "loop_l": 0,
 "clock_calibration": 50}}, "slots": [)" + list +
                                   R"(], "record": ")" + name + R"(.jsonl", "socket_alarm": 0}
)";
    return path;
}

// The modules on the slots' sockets: one simulator a slot, swapped for a fresh one (taken away,
// the next put on a moment later) on a thread of its own, so that the window's thread never
// waits for it.
class Sockets
{
public:
    Sockets(std::string dir, int slots) : m_dir(std::move(dir))
    {
        for (int port = 1; port <= slots; ++port)
            m_sims[port] = Start(port);
    }
    ~Sockets()
    {
        for (std::thread& swap : m_swaps)
            swap.join();
    }
    void Swap(int port)
    {
        m_swaps.emplace_back([this, port] {
            std::this_thread::sleep_for(300ms);
            std::unique_ptr<Module_Simulator> old;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                old = std::move(m_sims[port]);
            }
            old.reset();
            std::this_thread::sleep_for(500ms);
            auto next = Start(port);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_sims[port] = std::move(next);
        });
    }
    // Every module taken away for good.
    void Take_All_Away()
    {
        for (std::thread& swap : m_swaps)
            swap.join();
        m_swaps.clear();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sims.clear();
    }

private:
    std::unique_ptr<Module_Simulator> Start(int port)
    {
        auto sim = std::make_unique<Module_Simulator>(m_dir, port);
        sim->Start();
        return sim;
    }

    std::string m_dir;
    std::mutex m_mutex;
    std::map<int, std::unique_ptr<Module_Simulator>> m_sims;
    std::vector<std::thread> m_swaps;
};

// The event loop's answer: a thread stamps a call every 20 ms; the window's thread notes how
// late each runs.
class Answer_Probe
{
public:
    explicit Answer_Probe(wxEvtHandler& window) : m_window(window)
    {
        m_thread = std::thread([this] {
            while (!m_stop)
            {
                const auto posted = Clock::now();
                m_window.CallAfter([this, posted] {
                    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - posted).count();
                    // What the window's thread itself used since the call before: a delay much
                    // longer than that was the machine's, waiting for a core.
                    const double cpu = Thread_Cpu_Seconds();
                    const double used = m_last_cpu < 0 ? 0 : (cpu - m_last_cpu) * 1000;
                    m_last_cpu = cpu;
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_delays.push_back(ms);
                    m_used.push_back(used);
                });
                std::this_thread::sleep_for(20ms);
            }
        });
    }
    ~Answer_Probe() { Stop(); }
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    std::vector<double> Delays()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_delays;
    }
    // The window thread's CPU milliseconds between each call and the one before.
    std::vector<double> Used()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_used;
    }

private:
    wxEvtHandler& m_window;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<double> m_delays;
    std::vector<double> m_used;
    double m_last_cpu = -1; // the window's thread's only
    std::thread m_thread;
};

struct Work_Result
{
    std::map<std::string, std::vector<double>> seconds; // the record's, per slot
    std::vector<double> delays;                           // the event loop's answers, ms
    std::vector<double> used;                             // the window thread's CPU before each, ms
    double wall_seconds = 0;
    double cpu_seconds = 0;
};

// `slots` slots write `modules` modules each; the window's run is stopped once they are done.
Work_Result Work(const std::string& dir, int slots, int modules)
{
    const std::string name = "work" + std::to_string(slots);
    Sockets sockets(dir, slots);
    auto* production = new Production_Frame(nullptr, Language_Id::English);
    production->Show();
    Run_Loop(200ms);
    Work_Result result;
    if (!production->Open_Setup(Write_Setup(dir, slots, name)))
        return result;
    const double cpu_before = Process_Cpu_Seconds();
    const auto started = Clock::now();
    production->Start_Run();
    Answer_Probe probe(*production);
    std::vector<int> counted(static_cast<size_t>(slots), 0);
    int finished = 0;
    Run_Loop(std::chrono::seconds(60 * modules + 120), [&] {
        if (!production->m_run)
            return true;
        for (int i = 0; i < slots; ++i)
        {
            const int done = production->m_run->Stations()[static_cast<size_t>(i)]->Modules();
            if (done == counted[static_cast<size_t>(i)])
                continue;
            counted[static_cast<size_t>(i)] = done;
            if (done == modules)
                ++finished;
            else if (done < modules)
                sockets.Swap(i + 1);
        }
        return finished == slots;
    });
    probe.Stop();
    result.delays = probe.Delays();
    result.used = probe.Used();
    result.wall_seconds = std::chrono::duration<double>(Clock::now() - started).count();
    result.cpu_seconds = Process_Cpu_Seconds() - cpu_before;
    production->Stop_Run();
    production->Stop_Run();
    Run_Loop(30s, [production] { return !production->Running(); });
    production->Destroy();
    Run_Loop(100ms);
    sockets.Take_All_Away();

    std::ifstream record(dir + "/" + name + ".jsonl");
    for (std::string line; std::getline(record, line);)
    {
        const nlohmann::json module = nlohmann::json::parse(line, nullptr, false);
        if (module.is_object() && module.value("exit_status", -1) == 0)
            result.seconds[module["slot"]].push_back(module["seconds"].get<double>());
    }
    return result;
}

struct Waiting_Cpu
{
    double process = -1; // % of a core: the window's thread, the stations' and the run's
    double window = -1;  // % of a core: the window's thread alone
};

// The CPU while `slots` slots wait for modules that are not on their sockets, over `seconds`
// after a few seconds of settling.
Waiting_Cpu Waiting_Cpu_Percent(const std::string& dir, int slots, int seconds)
{
    Waiting_Cpu cpu;
    auto* production = new Production_Frame(nullptr, Language_Id::English);
    production->Show();
    Run_Loop(200ms);
    if (!production->Open_Setup(Write_Setup(dir, slots, "wait" + std::to_string(slots))))
        return cpu;
    production->Start_Run();
    Run_Loop(3000ms);
    const double before = Process_Cpu_Seconds();
    const double window_before = Thread_Cpu_Seconds();
    const auto from = Clock::now();
    Run_Loop(std::chrono::seconds(seconds));
    const double wall = std::chrono::duration<double>(Clock::now() - from).count();
    cpu.process = (Process_Cpu_Seconds() - before) / wall * 100;
    cpu.window = (Thread_Cpu_Seconds() - window_before) / wall * 100;
    production->Stop_Run();
    production->Stop_Run();
    Run_Loop(30s, [production] { return !production->Running(); });
    production->Destroy();
    Run_Loop(100ms);
    return cpu;
}

struct Module_Times
{
    double mean = 0;
    double median = 0;
    double slowest_median = 0; // the slowest slot's
    size_t count = 0;
};

Module_Times Times(const Work_Result& result)
{
    Module_Times times;
    std::vector<double> all;
    for (const auto& [slot, seconds] : result.seconds)
    {
        all.insert(all.end(), seconds.begin(), seconds.end());
        times.slowest_median = std::max(times.slowest_median, Median(seconds));
    }
    times.mean = Mean(all);
    times.median = Median(all);
    times.count = all.size();
    return times;
}
} // namespace

int main(int argc, char** argv)
{
    const int modules = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int wait_seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    char pattern[] = "/tmp/p8-production-bench-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    setenv("P8R5262_PORT_DIR", dir.c_str(), 1);
    int wx_argc = 1;
    wxApp::SetInstance(new Bench_App());
    if (!wxEntryStart(wx_argc, argv) || !wxTheApp->CallOnInit())
    {
        std::fprintf(stderr, "no display: run under xvfb-run\n");
        return 1;
    }
    {
        const Waiting_Cpu waiting = Waiting_Cpu_Percent(dir, 16, wait_seconds);
        std::printf("16 slots waiting, no module, over %d s: the window's thread %.2f %% of a core, the whole "
                    "process (with the stations' threads) %.2f %%\n",
                    wait_seconds, waiting.window, waiting.process);
        std::fflush(stdout);

        const Work_Result one = Work(dir, 1, modules);
        const Module_Times one_times = Times(one);
        std::printf("1 slot: %zu modules, mean %.2f s, median %.2f s\n", one_times.count, one_times.mean,
                    one_times.median);
        std::fflush(stdout);

        const Work_Result sixteen = Work(dir, 16, modules);
        const Module_Times times = Times(sixteen);
        std::printf("16 slots: %zu modules, mean %.2f s (%+.1f %%), median %.2f s (%+.1f %%), slowest slot's median "
                    "%.2f s (%+.1f %%)\n",
                    times.count, times.mean, one_times.mean > 0 ? (times.mean / one_times.mean - 1) * 100 : 0.0,
                    times.median, one_times.median > 0 ? (times.median / one_times.median - 1) * 100 : 0.0,
                    times.slowest_median,
                    one_times.median > 0 ? (times.slowest_median / one_times.median - 1) * 100 : 0.0);
        std::printf("16 slots working, whole process (window, stations, 16 simulators): %.1f %% of a core\n",
                    sixteen.cpu_seconds / sixteen.wall_seconds * 100);
        std::printf("event loop's answer while 16 slots work: %zu calls, median %.1f ms, 99th percentile %.1f ms, "
                    "max %.1f ms\n",
                    sixteen.delays.size(), Median(sixteen.delays), Percentile(sixteen.delays, 0.99),
                    sixteen.delays.empty() ? 0.0 : *std::max_element(sixteen.delays.begin(), sixteen.delays.end()));
        if (!sixteen.delays.empty())
        {
            const size_t worst = static_cast<size_t>(
                std::max_element(sixteen.delays.begin(), sixteen.delays.end()) - sixteen.delays.begin());
            std::printf("  the window's thread's own CPU: %.1f ms before the slowest answer; at most %.1f ms between "
                        "two answers, 99th percentile %.1f ms\n",
                        sixteen.used[worst], *std::max_element(sixteen.used.begin(), sixteen.used.end()),
                        Percentile(sixteen.used, 0.99));
        }
    }
    wxEntryCleanup();
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return 0;
}
