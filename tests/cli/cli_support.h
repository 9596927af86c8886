#pragma once
// p8r5262-cli as a user runs it, for the tests of tests/cli: the real program in a process of
// its own (its output collected as it comes), against the module simulator on a
// pseudo-terminal linked as COM1 in a private port folder.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/config_block.h"
#include "sim/module_simulator.h"

namespace cli_test
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Outcome
{
    int status = -1; // the exit status, or 128 + the signal that ended it, as a shell says
    int signal = 0;  // the signal that ended it; 0 when it exited by itself
    std::string out;
    std::string err;
};

// A running p8r5262-cli: its standard output and error are collected as they come.
class Cli_Process
{
public:
    // stdout_closed: its standard output is a pipe whose reader has gone (as `| head` after
    // its lines). columns: the width of the terminal of standard error (0: it does not say),
    // rows its height. launcher: a program that runs it with these words before its path
    // (prlimit and its limits).
    Cli_Process(const std::vector<std::string>& arguments, const std::string& port_dir, bool stderr_on_terminal = false,
                const std::string& lang = "en_US.UTF-8", bool stdout_closed = false, unsigned short columns = 0,
                const std::vector<std::string>& launcher = {}, unsigned short rows = 24)
        : m_rows(rows)
    {
        std::vector<std::string> words = launcher;
        words.push_back(P8_CLI_PATH);
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment = {"P8R5262_PORT_DIR=" + port_dir, "LANG=" + lang,
                                                "PATH=/usr/bin:/bin"};
        if (stderr_on_terminal)
            environment.push_back("TERM=xterm");
        std::vector<char*> envp;
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);

        int out[2], err[2];
        // Close-on-exec: the program must not hold the read ends itself (a reader that goes away
        // would not close its pipe).
        if (pipe2(out, O_CLOEXEC) != 0)
            return;
        int err_child = -1;
        if (stderr_on_terminal)
        {
            int terminal = -1;
            winsize size = {};
            size.ws_row = rows;
            size.ws_col = columns;
            if (openpty(&m_err, &terminal, nullptr, nullptr, columns > 0 ? &size : nullptr) != 0)
                return;
            err_child = terminal;
        }
        else
        {
            if (pipe2(err, O_CLOEXEC) != 0)
                return;
            m_err = err[0];
            err_child = err[1];
        }
        m_out = out[0];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err_child, 2);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        close(err_child);
        if (stdout_closed)
        {
            close(m_out);
            m_out = -1;
        }
        m_reader = std::thread([this] { Collect(); });
    }
    ~Cli_Process()
    {
        if (m_pid > 0 && !m_reaped)
        {
            kill(m_pid, SIGKILL);
            Wait(5000);
        }
        if (m_reader.joinable())
            m_reader.join();
    }

    // The terminal of standard error takes a new width, as when its window is resized.
    void Resize(unsigned short columns)
    {
        winsize size = {};
        size.ws_row = m_rows;
        size.ws_col = columns;
        ioctl(m_err, TIOCSWINSZ, &size);
    }
    void Interrupt() { kill(m_pid, SIGINT); }
    void Hang_Up() { kill(m_pid, SIGHUP); }
    pid_t Pid() const { return m_pid; }

    // Waits for the program to end; status -1 when it did not within timeout_ms.
    Outcome Wait(int timeout_ms)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
        int status = 0;
        while (!m_reaped && Clock::now() < deadline)
        {
            if (waitpid(m_pid, &status, WNOHANG) == m_pid)
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                m_outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
                m_reaped = true;
            }
            else
                std::this_thread::sleep_for(5ms);
        }
        if (!m_reaped)
            return Outcome{};
        if (m_reader.joinable())
            m_reader.join();
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_outcome;
    }

    // Standard output and error so far.
    std::string Out()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_outcome.out;
    }
    std::string Err()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_outcome.err;
    }
    // Lines on standard output so far.
    long Lines()
    {
        const std::string out = Out();
        return std::count(out.begin(), out.end(), '\n');
    }

private:
    void Collect()
    {
        pollfd watched[2] = {{m_out, POLLIN, 0}, {m_err, POLLIN, 0}};
        int open_streams = m_out >= 0 ? 2 : 1;
        while (open_streams > 0)
        {
            if (poll(watched, 2, 100) <= 0)
            {
                if (m_reaped)
                    break; // a terminal may stay open after the program has gone
                continue;
            }
            for (int i = 0; i < 2; ++i)
            {
                if (watched[i].fd < 0 || !watched[i].revents)
                    continue;
                char buffer[4096];
                const ssize_t n = read(watched[i].fd, buffer, sizeof buffer);
                if (n <= 0)
                {
                    close(watched[i].fd);
                    watched[i].fd = -1;
                    --open_streams;
                    continue;
                }
                std::lock_guard<std::mutex> lock(m_mutex);
                (i == 0 ? m_outcome.out : m_outcome.err).append(buffer, static_cast<size_t>(n));
            }
        }
        for (const pollfd& p : watched)
            if (p.fd >= 0)
                close(p.fd);
    }

    unsigned short m_rows;
    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
    // Read by the reader thread while Wait sets it.
    std::atomic<bool> m_reaped{false};
    std::mutex m_mutex;
    Outcome m_outcome;
    std::thread m_reader;
};

class Cli_Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/p8-cli-XXXXXX";
        dir = mkdtemp(pattern);
        sim = std::make_unique<Module_Simulator>(dir, 1);
        std::string error;
        ASSERT_TRUE(sim->Start(&error)) << error;
    }
    void TearDown() override
    {
        sim.reset();
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    Outcome Run(const std::vector<std::string>& arguments, int timeout_ms = 60000)
    {
        Cli_Process process(arguments, dir);
        return process.Wait(timeout_ms);
    }

    std::string Write_File(const std::string& name, const std::string& text)
    {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // The module on COM1 is taken away (its port goes) and a moment later the next one is put on.
    void Swap_Module(std::chrono::milliseconds away = std::chrono::seconds(1))
    {
        sim->Stop();
        std::this_thread::sleep_for(away);
        sim = std::make_unique<Module_Simulator>(dir, 1);
        ASSERT_TRUE(sim->Start());
    }

    std::string dir;
    std::unique_ptr<Module_Simulator> sim;
};

// A configuration other than the example, as bytes 0..9 of a copy.
// What "--set delay_a=N" writes: a fresh window's values with delay A set to N.
inline Config_Parameters Defaults_With_Delay_A(int delay_a)
{
    Config_Parameters p;
    p.clock_calibration = 50;
    p.mode_code = 1000;
    p.time_base_a = 2;
    p.delay_a = delay_a;
    p.time_base_c = 2;
    p.delay_c = 5;
    return p;
}

inline Config_Block Copy_With(const Config_Parameters& p)
{
    Config_Block block = Example_Config_Block();
    Encode_Parameters(p, block);
    Store_Config_Block_CRC(block);
    return block;
}

inline std::vector<uint8_t> Text(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Waits until the process has printed `lines` lines.
inline bool Wait_For_Lines(Cli_Process& process, long lines, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (process.Lines() < lines && Clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    return process.Lines() >= lines;
}
} // namespace cli_test
