// p8r5262-cli as a user runs it: the real program in a process of its own, against the module
// simulator on a pseudo-terminal linked as COM1 in a private port folder.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <poll.h>
#include <pty.h>
#include <regex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "ops/config_block.h"
#include "sim/module_simulator.h"

extern char** environ;

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Outcome
{
    int status = -1;
    std::string out;
    std::string err;
};

// A running p8r5262-cli: its standard output and error are collected as they come.
class Cli_Process
{
public:
    Cli_Process(const std::vector<std::string>& arguments, const std::string& port_dir, bool stderr_on_terminal = false,
                const std::string& lang = "en_US.UTF-8")
    {
        std::vector<std::string> words = {P8_CLI_PATH};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment = {"P8R5262_PORT_DIR=" + port_dir, "LANG=" + lang,
                                                "PATH=/usr/bin:/bin"};
        std::vector<char*> envp;
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);

        int out[2], err[2];
        if (pipe(out) != 0)
            return;
        int err_child = -1;
        if (stderr_on_terminal)
        {
            int terminal = -1;
            if (openpty(&m_err, &terminal, nullptr, nullptr, nullptr) != 0)
                return;
            err_child = terminal;
        }
        else
        {
            if (pipe(err) != 0)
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

    void Interrupt() { kill(m_pid, SIGINT); }

    // Waits for the program to end; status -1 when it did not within timeout_ms.
    Outcome Wait(int timeout_ms)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
        int status = 0;
        while (!m_reaped && Clock::now() < deadline)
        {
            if (waitpid(m_pid, &status, WNOHANG) == m_pid)
            {
                m_reaped = true;
                m_outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            else
                std::this_thread::sleep_for(5ms);
        }
        if (!m_reaped)
            return Outcome{};
        if (m_reader.joinable())
            m_reader.join();
        return m_outcome;
    }

    // Standard output so far.
    std::string Out()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_outcome.out;
    }

private:
    void Collect()
    {
        pollfd watched[2] = {{m_out, POLLIN, 0}, {m_err, POLLIN, 0}};
        int open_streams = 2;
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

    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
    bool m_reaped = false;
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

    std::string dir;
    std::unique_ptr<Module_Simulator> sim;
};

// A configuration other than the example, as bytes 0..9 of a copy.
Config_Block Copy_With(const Config_Parameters& p)
{
    Config_Block block = Example_Config_Block();
    Encode_Parameters(p, block);
    Store_Config_Block_CRC(block);
    return block;
}

// ---------------------------------------------------------------- the short commands

TEST_F(Cli_Test, ShortCommandsPrintWhatTheyFound)
{
    sim->Set_Input_State('1');
    sim->Set_Output_State('0');
    struct Case
    {
        std::vector<std::string> arguments;
        std::string out;
    } cases[] = {
        {{"--port", "COM1", "connect"}, "Connect Module successful\n"},
        {{"--port", "COM1", "input"}, "1\n"},
        {{"--port", "COM1", "output"}, "0\n"},
        {{"--port", "COM1", "output", "on"}, "Write Output successful\n"},
        {{"--port", "COM1", "output"}, "1\n"},
        {{"--port", "COM1", "trigger"}, "Manual Trigger successful\n"},
        {{"ports"}, "COM1\n"},
        {{"--port", "COM1", "--json", "input"},
         "{\"command\": \"input\", \"port\": \"COM1\", \"result\": 4, \"message\": \"Read Input successful\", "
         "\"exit_status\": 0, \"input\": 1}\n"},
        {{"--json", "ports"}, "{\"command\": \"ports\", \"ports\": [\"COM1\"], \"exit_status\": 0}\n"},
    };
    for (const Case& c : cases)
    {
        const Outcome o = Run(c.arguments);
        EXPECT_EQ(o.status, 0) << c.arguments.back() << ": " << o.err;
        EXPECT_EQ(o.out, c.out) << c.arguments.back();
        EXPECT_EQ(o.err, "") << c.arguments.back();
    }
    EXPECT_EQ(sim->Output_State(), '1');
    std::vector<std::string> requests;
    for (const auto& entry : sim->Record())
        if (entry.is_request)
            requests.emplace_back(entry.bytes.begin(), entry.bytes.end());
    EXPECT_EQ(requests, (std::vector<std::string>{"AT\r\n", "AT+PIN?\r\n", "AT+OUT?\r\n", "AT+OUT=1\r\n",
                                                  "AT+OUT?\r\n", "AT+TRG\r\n", "AT+PIN?\r\n"}));
}

// --log prints the traffic as the window's log shows it: time, then the line.
TEST_F(Cli_Test, LogShowsTheTrafficAsTheWindowDoes)
{
    const Outcome o = Run({"--port", "COM1", "--log", "connect"});
    ASSERT_EQ(o.status, 0) << o.err;
    const std::regex line("[0-9]{2}:[0-9]{2}:[0-9]{2}  ");
    std::vector<std::string> lines;
    std::string rest = o.out;
    for (size_t at; (at = rest.find('\n', 0)) != std::string::npos;)
    {
        // CR LF inside a body belongs to that body: a line starts with a time.
        size_t next = at + 1;
        while (next < rest.size() && !std::regex_search(rest.substr(next, 10), line,
                                                        std::regex_constants::match_continuous))
        {
            const size_t more = rest.find('\n', next);
            if (more == std::string::npos)
                break;
            next = more + 1;
        }
        lines.push_back(rest.substr(0, next));
        rest.erase(0, next);
    }
    ASSERT_EQ(lines.size(), 3u) << o.out;
    EXPECT_TRUE(std::regex_search(lines[0], line, std::regex_constants::match_continuous));
    EXPECT_EQ(lines[0].substr(8), "  TX >> AT\r\n\n");
    EXPECT_EQ(lines[1].substr(8), "  RX << \r\nOK\r\n\n");
    EXPECT_EQ(lines[2].substr(8), "  Connect Module successful\n");
}

// The window's language rule: Chinese for a locale of the People's Republic of China.
TEST_F(Cli_Test, SpeaksTheLocalesLanguage)
{
    Cli_Process chinese({"--port", "COM1", "connect"}, dir, false, "zh_CN.UTF-8");
    Outcome o = chinese.Wait(10000);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "连接模块成功\n");
    Cli_Process empty({"connect"}, dir, false, "zh_CN.UTF-8");
    o = empty.Wait(10000);
    EXPECT_EQ(o.status, 3);
    EXPECT_EQ(o.err, "p8r5262-cli: 串口号不能为空\n");
    Cli_Process modes({"modes"}, dir, false, "zh_CN.GB18030");
    o = modes.Wait(10000);
    EXPECT_EQ(o.out.substr(0, o.out.find('\n')), "0000\t点动，信号为高电平则输出接通，信号为低电平则输出断开");
}

TEST_F(Cli_Test, ModesListsTheCatalogue)
{
    const Outcome o = Run({"modes"});
    ASSERT_EQ(o.status, 0);
    EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 105);
    EXPECT_EQ(o.out.substr(0, o.out.find('\n')),
              "0000\tJog. The output makes when the signal is high-level and breaks when the signal is low-level");
    EXPECT_NE(o.out.find("\n4301\tTrigger on any edge"), std::string::npos);
}

// ---------------------------------------------------------------- exit statuses

struct Status_Case
{
    const char* name;
    std::vector<std::string> arguments;
    std::function<void(Module_Simulator&)> arrange;
    int status;
    const char* says; // part of standard error
};

void PrintTo(const Status_Case& c, std::ostream* out)
{
    *out << c.name;
}

class Exit_Status : public Cli_Test, public ::testing::WithParamInterface<Status_Case>
{
};

TEST_P(Exit_Status, TellsWhatWentWrong)
{
    const Status_Case& c = GetParam();
    if (c.arrange)
        c.arrange(*sim);
    const Outcome o = Run(c.arguments, 90000);
    EXPECT_EQ(o.status, c.status) << o.err;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    if (c.status == 2 || c.status == 3)
    {
        EXPECT_EQ(sim->Request_Count(), 0u) << "nothing is sent";
    }
}

const auto Silent = [](Module_Simulator& m) { m.Set_Silent(true); };

INSTANTIATE_TEST_SUITE_P(
    Cli_Test, Exit_Status,
    ::testing::Values(
        Status_Case{"UnknownCommand", {"--port", "COM1", "blink"}, nullptr, 2, "unknown command"},
        Status_Case{"UnknownOption", {"--fast", "connect"}, nullptr, 2, "unknown option --fast"},
        Status_Case{"UsbOnlyOverTtl", {"--port", "COM1", "--ttl", "firmware", "standard"}, nullptr, 2, "USB only"},
        Status_Case{"NoPort", {"connect"}, nullptr, 3, "Serial port cannot be empty "},
        Status_Case{"NotAComName", {"--port", "com1", "input"}, nullptr, 3, "The serial port number is error"},
        Status_Case{"MissingPort", {"--port", "COM7", "connect"}, nullptr, 3, "no such device"},
        Status_Case{"SilentModule", {"--port", "COM1", "connect"}, Silent, 4,
                    "The number of resent data exceeds the limit"},
        Status_Case{"AnotherModel", {"--port", "COM1", "read-config"},
                    [](Module_Simulator& m) { m.Set_Model_Code(0x4102); }, 5, "is not a P8R5262 module"},
        Status_Case{"NotComingBack", {"--port", "COM1", "firmware", "quick"},
                    [](Module_Simulator& m) { m.Set_No_Comeback(true); }, 5, "Failed to reconnect"},
        Status_Case{"NotInitialised", {"--port", "COM1", "read-config"},
                    [](Module_Simulator& m) {
                        m.Invalidate_Copy(1);
                        m.Invalidate_Copy(2);
                    },
                    5, "The module is not initialized"}),
    [](const ::testing::TestParamInfo<Status_Case>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- configuration

// Read to a file, write the file to another module, read that back: the same object.
TEST_F(Cli_Test, ConfigurationRoundTripsThroughJson)
{
    Config_Parameters p;
    p.input_polarity = 1;
    p.output_polarity = 2;
    p.mode_code = 1003;
    p.time_base_a = 3;
    p.delay_a = 5;
    p.time_base_c = 0;
    p.delay_c = 999;
    p.loop_l = 10;
    p.clock_calibration = 50;
    sim->Set_Copy(1, Copy_With(p));
    sim->Set_Copy(2, Copy_With(p));
    const std::string file = dir + "/config.json";
    Outcome o = Run({"--port", "COM1", "read-config", "--out", file});
    ASSERT_EQ(o.status, 0) << o.err;
    std::ifstream in(file);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(saved, "{\"input_polarity\": 1, \"output_polarity\": 2, \"mode\": \"1003\", \"time_base_a\": 3, "
                     "\"delay_a\": 5, \"time_base_c\": 0, \"delay_c\": 999, \"loop_l\": 10, "
                     "\"clock_calibration\": 50}\n");

    sim->Set_Copy(1, Example_Config_Block());
    sim->Set_Copy(2, Example_Config_Block());
    o = Run({"--port", "COM1", "write-config", "--in", file});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "Write Configs successful\n");
    EXPECT_EQ(sim->Copy(1), Copy_With(p));
    EXPECT_EQ(sim->Copy(2), Copy_With(p));

    o = Run({"--port", "COM1", "--json", "read-config"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, saved);
}

// --set takes the same keys; the keys not given keep the values a fresh window shows.
TEST_F(Cli_Test, SetWritesTheKeysGivenOverTheWindowsDefaults)
{
    const Outcome o = Run({"--port", "COM1", "write-config", "--set", "delay_a=7", "--set", "mode=0001"});
    ASSERT_EQ(o.status, 0) << o.err;
    Config_Parameters p;
    p.clock_calibration = 50;
    p.mode_code = 1;
    p.time_base_a = 2;
    p.delay_a = 7;
    p.time_base_c = 2;
    p.delay_c = 5;
    EXPECT_EQ(sim->Copy(1), Copy_With(p));
}

// Bad input is refused with a message that names it, before anything is sent.
TEST_F(Cli_Test, BadConfigurationInputSendsNothing)
{
    const std::string whole = "\"input_polarity\": 0, \"output_polarity\": 0, \"mode\": \"1000\", "
                              "\"time_base_a\": 2, \"time_base_c\": 2, \"delay_c\": 5, \"loop_l\": 0, "
                              "\"clock_calibration\": 50";
    struct Case
    {
        std::vector<std::string> arguments;
        const char* says;
    } cases[] = {
        {{"--in", Write_File("list.json", "[1, 2]")}, "not a JSON object"},
        {{"--in", Write_File("broken.json", "{\"delay_a\": 5")}, "not a JSON object"},
        {{"--in", Write_File("unknown.json", "{" + whole + ", \"delay_a\": 5, \"delay_b\": 1}")},
         "unknown key \"delay_b\""},
        {{"--in", Write_File("text.json", "{" + whole + ", \"delay_a\": \"5\"}")},
         "key \"delay_a\" must be a whole number"},
        {{"--in", Write_File("fraction.json", "{" + whole + ", \"delay_a\": 5.5}")},
         "key \"delay_a\" must be a whole number"},
        {{"--in", Write_File("number_mode.json", "{" + whole + ", \"delay_a\": 5, \"mode\": 1000}")}, "mode"},
        {{"--in", Write_File("missing.json", "{" + whole + "}")}, "key \"delay_a\" is missing"},
        {{"--in", dir + "/none.json"}, "cannot read the file"},
        {{"--set", "delay_a=1000"}, "The delay time A range is set incorrectly, the correct range (0-999)"},
        {{"--set", "loop_l=-1"}, "The range of cycle times L is set incorrectly"},
        {{"--set", "mode="}, "Selecting delay mode failed"},
        {{"--set", "mode=1234"}, "Selecting delay mode failed"},
        {{"--set", "time_base_c=8"}, "time_base_c must be 0 to 7"},
        {{"--set", "delay_b=1"}, "unknown key \"delay_b\""},
        {{"--set", "delay_a=five"}, "key \"delay_a\" must be a whole number"},
        {{"--set", "delay_a"}, "is not KEY=VALUE"},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> arguments = {"--port", "COM1", "write-config"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const Outcome o = Run(arguments);
        EXPECT_EQ(o.status, 2) << c.arguments.back();
        EXPECT_NE(o.err.find(c.says), std::string::npos) << c.arguments.back() << ": " << o.err;
    }
    EXPECT_EQ(sim->Request_Count(), 0u);
}

// A progress bar on a terminal, nothing in a pipe or a file.
TEST_F(Cli_Test, ProgressBarOnlyOnATerminal)
{
    Cli_Process on_terminal({"--port", "COM1", "firmware", "quick"}, dir, true);
    const Outcome shown = on_terminal.Wait(60000);
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.err.find("\r[########################################] 100%"), std::string::npos);
    EXPECT_EQ(shown.out, "Firmware Update successful\n");

    const Outcome piped = Run({"--port", "COM1", "firmware", "standard"});
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.err, "");
}

// ---------------------------------------------------------------- production line

// Three modules one after another on the same port; Ctrl+C while the third is written ends the
// run once it is done, never in the middle of a module.
TEST_F(Cli_Test, RepeatWritesModuleAfterModuleAndStopsCleanly)
{
    Cli_Process line({"--port", "COM1", "--repeat", "write-config", "--set", "delay_a=42"}, dir);
    std::vector<std::unique_ptr<Module_Simulator>> modules;
    Config_Parameters p;
    p.clock_calibration = 50;
    p.mode_code = 1000;
    p.time_base_a = 2;
    p.delay_a = 42;
    p.time_base_c = 2;
    p.delay_c = 5;
    for (int module = 1; module <= 3; ++module)
    {
        if (module > 1)
        {
            // The finished module is taken away, and a moment later the next one plugged in.
            sim->Stop();
            modules.push_back(std::move(sim));
            std::this_thread::sleep_for(2s);
            sim = std::make_unique<Module_Simulator>(dir, 1);
            ASSERT_TRUE(sim->Start());
        }
        if (module == 3)
        {
            ASSERT_TRUE(sim->Wait_For_Requests(5, 30s));
            line.Interrupt();
        }
        const auto lines = [&line] {
            const std::string out = line.Out();
            return std::count(out.begin(), out.end(), '\n');
        };
        const auto deadline = Clock::now() + 60s;
        while (lines() < module && Clock::now() < deadline)
            std::this_thread::sleep_for(50ms);
        ASSERT_EQ(lines(), module) << line.Out();
        EXPECT_EQ(sim->Copy(1), Copy_With(p)) << "module " << module;
        EXPECT_FALSE(sim->In_Loader()) << "module " << module;
    }
    const Outcome o = line.Wait(10000);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "1\tok\tWrite Configs successful\n2\tok\tWrite Configs successful\n"
                     "3\tok\tWrite Configs successful\n");
    EXPECT_NE(o.err.find("modules 3, failed 0"), std::string::npos) << o.err;
}
} // namespace
