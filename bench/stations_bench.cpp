// Production stations side by side: p8r5262-cli --repeat with 1, 2, 4 and 8 stations against as
// many module simulators, for a configuration write and a standard firmware update. Each time a
// station reports a module, its simulator is taken away and a fresh one put in its place, as an
// operator swaps modules. Reports, per station count: the median time per module at each
// station next to the one-station time, modules an hour for all stations together (at the
// stations' own pace, the operator's swap left out), and the program's CPU time per station,
// working and waiting. Prints a Markdown table; not a test.
//
//   build/stations_bench [MODULES_PER_STATION]     (3 unless given)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "sim/module_simulator.h"

extern char** environ;

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Command
{
    const char* name;
    std::vector<std::string> arguments;
};

// The program's CPU seconds so far (user and system), from /proc.
double Cpu_Seconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t end = text.rfind(')');
    if (end == std::string::npos)
        return 0;
    std::vector<std::string> fields;
    size_t at = end + 2;
    for (size_t space; (space = text.find(' ', at)) != std::string::npos; at = space + 1)
        fields.push_back(text.substr(at, space - at));
    // Fields 14 and 15 (utime, stime), counted from the state, which is field 3.
    if (fields.size() < 13)
        return 0;
    return (std::stod(fields[11]) + std::stod(fields[12])) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Run_Result
{
    std::map<std::string, std::vector<double>> seconds; // per port
    double wall_seconds = 0;
    double cpu_working = 0; // CPU seconds over the run
    double cpu_waiting = 0; // CPU seconds over the idle measure
    double waiting_seconds = 0;
};

class Bench_Run
{
public:
    Bench_Run(const Command& command, int stations, int modules) : m_stations(stations), m_modules(modules)
    {
        char pattern[] = "/tmp/p8-stations-XXXXXX";
        m_dir = mkdtemp(pattern);
        m_record = m_dir + "/record.jsonl";
        m_arguments = {P8_CLI_PATH, "--repeat", "--record", m_record};
        for (int port = 1; port <= stations; ++port)
        {
            m_arguments.push_back("--port");
            m_arguments.push_back("COM" + std::to_string(port));
            m_sims[port] = Start_Module(port);
        }
        m_arguments.insert(m_arguments.end(), command.arguments.begin(), command.arguments.end());
    }
    ~Bench_Run()
    {
        m_sims.clear();
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    Run_Result Run()
    {
        Run_Result result;
        int out[2];
        if (pipe(out) != 0)
            return result;
        std::vector<char*> argv;
        for (std::string& word : m_arguments)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment = {"P8R5262_PORT_DIR=" + m_dir, "LANG=C", "PATH=/usr/bin:/bin"};
        std::vector<char*> envp;
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        pid_t pid = -1;
        const auto started = Clock::now();
        posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);

        // Each module line: the operator swaps that station's module.
        std::map<int, int> done;
        std::vector<std::thread> swaps;
        std::string pending;
        int finished_stations = 0;
        while (finished_stations < m_stations)
        {
            pollfd watched{out[0], POLLIN, 0};
            if (poll(&watched, 1, 1000) <= 0)
                continue;
            char buffer[1024];
            const ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            pending.append(buffer, static_cast<size_t>(n));
            for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
            {
                const std::string line = pending.substr(0, end);
                const int port = std::atoi(line.c_str() + 3);
                if (++done[port] == m_modules)
                    ++finished_stations;
                else
                    swaps.emplace_back([this, port] { Swap(port); });
            }
        }
        result.wall_seconds = std::chrono::duration<double>(Clock::now() - started).count();
        result.cpu_working = Cpu_Seconds(pid);
        for (std::thread& swap : swaps)
            swap.join();

        // Every module done and taken away: the stations wait for the next one.
        m_sims.clear();
        std::this_thread::sleep_for(1s);
        const double before = Cpu_Seconds(pid);
        const auto waiting_from = Clock::now();
        std::this_thread::sleep_for(10s);
        result.cpu_waiting = Cpu_Seconds(pid) - before;
        result.waiting_seconds = std::chrono::duration<double>(Clock::now() - waiting_from).count();

        kill(pid, SIGINT);
        waitpid(pid, nullptr, 0);
        close(out[0]);

        std::ifstream record(m_record);
        for (std::string line; std::getline(record, line);)
        {
            const nlohmann::json module = nlohmann::json::parse(line, nullptr, false);
            if (module.is_object() && module["exit_status"] == 0)
                result.seconds[module["port"]].push_back(module["seconds"].get<double>());
        }
        return result;
    }

private:
    std::unique_ptr<Module_Simulator> Start_Module(int port)
    {
        auto sim = std::make_unique<Module_Simulator>(m_dir, port);
        sim->Start();
        return sim;
    }

    // The module is taken away and, a moment later, the next one put on.
    void Swap(int port)
    {
        std::this_thread::sleep_for(300ms);
        std::unique_ptr<Module_Simulator> old;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            old = std::move(m_sims[port]);
        }
        old.reset();
        std::this_thread::sleep_for(500ms);
        auto next = Start_Module(port);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sims[port] = std::move(next);
    }

    const int m_stations;
    const int m_modules;
    std::string m_dir;
    std::string m_record;
    std::vector<std::string> m_arguments;
    std::mutex m_mutex;
    std::map<int, std::unique_ptr<Module_Simulator>> m_sims;
};
} // namespace

int main(int argc, char** argv)
{
    const int modules = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const Command commands[] = {
        {"write-config", {"write-config", "--set", "delay_a=42"}},
        {"firmware standard", {"firmware", "standard"}},
    };
    std::printf("| command | stations | median s/module (slowest station) | vs 1 station | modules/hour, all "
                "| CPU/station working | CPU/station waiting |\n|---|---|---|---|---|---|---|\n");
    for (const Command& command : commands)
    {
        double single = 0;
        for (const int stations : {1, 2, 4, 8})
        {
            Bench_Run run(command, stations, modules);
            const Run_Result result = run.Run();
            double slowest = 0;
            int counted = 0;
            for (const auto& [port, seconds] : result.seconds)
            {
                slowest = std::max(slowest, Median(seconds));
                counted += static_cast<int>(seconds.size());
            }
            if (stations == 1)
                single = slowest;
            const double per_hour = slowest > 0 ? stations * 3600.0 / slowest : 0;
            std::printf("| %s | %d | %.1f (%d modules) | %+.1f %% | %.0f | %.2f %% | %.3f %% |\n", command.name,
                        stations, slowest, counted, single > 0 ? (slowest / single - 1) * 100 : 0.0, per_hour,
                        100.0 * result.cpu_working / result.wall_seconds / stations,
                        100.0 * result.cpu_waiting / result.waiting_seconds / stations);
            std::fflush(stdout);
        }
    }
    return 0;
}
