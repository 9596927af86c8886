// p8r5262-cli: the window's operations without a window, for batch work and scripts. The
// same engine, port names and mapping, locale rule and texts as the window.
//
//   p8r5262-cli [--port COMn] [--ttl] [--log] [--json] COMMAND [ARGS]
//
// Exit status: 0 success; 1 internal failure; 2 bad usage or bad input (nothing sent); 3 the
// port (empty, not COMn, does not open); 4 no answer (resend limit); 5 the module refused (not
// initialised, wrong model, did not come back); 6 the configuration was read but its file
// could not be written (it is printed instead); 130 stopped with Ctrl+C.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>

#include "platform/console.h"
#include "platform/platform.h"
#include "cli/cli_config.h"
#include "cli/cli_host.h"
#include "cli/json_line.h"
#include "engine/engine_texts.h"
#include "protocol/delay_modes.h"
#include "protocol/frames.h"
#include "port/port_diagnosis.h"
#include "port/port_probe.h"

namespace
{
namespace fs = std::filesystem;

enum Exit_Status
{
    Exit_Success = 0,
    Exit_Internal = 1,
    Exit_Usage = 2,
    Exit_Port = 3,
    Exit_No_Answer = 4,
    Exit_Refused = 5,
    Exit_Not_Saved = 6,
    Exit_Stopped = 130, // as a shell reports a program that Ctrl+C ended
};

// How long a module may stay silent on a port that stays (an adapter's, a built-in one)
// before it counts as taken away: well beyond a module's restart (about 1 s) and the tool's
// reconnect after it (2 to 3 s), so that a finished module that is slow to answer again is
// never taken for the next one. A module's own USB port goes away with the module at once.
constexpr auto Gone_Silence = std::chrono::seconds(8);

// After the options and commands in --help.
const char* const Help_Footer =
    "keys of --set and of the JSON file: input_polarity output_polarity mode time_base_a delay_a\n"
    "  time_base_c delay_c loop_l clock_calibration\n"
    "Ctrl+C stops a command at once, port closed, exit status 130; write-config and firmware\n"
    "first finish the module in hand, and a second Ctrl+C stops them at once.\n"
    "Exit status: 0 success, 1 internal failure, 2 bad usage or input (nothing sent), 3 the port,\n"
    "4 no answer, 5 the module refused, 6 configuration read but not saved, 130 stopped.";

struct Arguments
{
    std::string port;
    bool ttl = false;
    bool log = false;
    bool json = false;
    bool repeat = false;
    std::string command;
    std::string output_state; // output: "on", "off" or empty (read)
    std::string image;        // firmware: standard, quick or custom
    std::string out_file;
    std::string in_file;
    std::vector<std::string> settings;
};

enum class Presence
{
    Absent,  // the port itself is gone
    Silent,  // the port is there, no module answers on it
    Answers, // a module answers
};

class Cli
{
public:
    explicit Cli(bool chinese) : m_chinese(chinese) {}
    int Main(const std::vector<std::string>& words);

private:
    int Run_Command();
    // Bad usage (with a pointer to --help) or bad input (without): nothing is sent.
    int Usage_Error(const std::string& message, bool show_usage = true);
    // Reports an operation's outcome. `printed`: the command already printed what it found,
    // so a success says nothing more in text mode. `extra`: members added to the JSON object.
    int Finish(int32_t code, const Json& extra = Json::object(), bool printed = false);
    // The user stopped the command: it says so and ends with status 130.
    int Stopped();
    int Internal_Failure(const std::string& message);
    int Exit_Of(int32_t code) const;
    std::string Message_Of(int32_t code) const;
    std::string Say(const char* chinese, const char* english) const { return m_chinese ? chinese : english; }
    // Fills m_args; false with m_usage_error. Help and the version are printed here (status in
    // *exit_status).
    bool Parse(const std::vector<std::string>& words, int* exit_status);
    void Print_Json(const Json& object) const;
    int Run_Operation(uint16_t start, const Config_Parameters& parameters = Config_Parameters());
    int Ports();
    int Modes();
    int Read_Config();
    int Write_Or_Update(uint16_t start, const Config_Parameters& parameters);
    int Repeat(uint16_t start, const Config_Parameters& parameters);
    bool Module_Answers();
    Presence Probe_Module();
    void Wait_Until_Taken_Away();
    // Sleeps up to ms, less when the user presses Ctrl+C.
    void Pause_Unless_Interrupted(int ms);
    bool Interrupted() const { return m_interrupts.load() > 0; }
    void Print_Config(const Cli_Config& config);

    const bool m_chinese;
    Arguments m_args;
    std::string m_usage_error;
    std::unique_ptr<Cli_Host> m_host;
    std::atomic<int> m_interrupts{0};
};

void Cli::Print_Json(const Json& object) const
{
    std::printf("%s\n", Json_Line(object).c_str());
    std::fflush(stdout);
}

int Cli::Usage_Error(const std::string& message, bool show_usage)
{
    if (m_args.json)
        Print_Json({{"command", m_args.command}, {"exit_status", Exit_Usage}, {"message", message}});
    std::fprintf(stderr, "p8r5262-cli: %s\n", message.c_str());
    if (show_usage && !m_args.json)
        std::fprintf(stderr, "%s\n", Say("用法见 p8r5262-cli --help", "see p8r5262-cli --help").c_str());
    return Exit_Usage;
}

int Cli::Stopped()
{
    const std::string message = Say("已停止", "stopped");
    if (m_args.json)
        Print_Json({{"command", m_args.command}, {"port", m_args.port}, {"message", message},
                    {"exit_status", Exit_Stopped}});
    std::fprintf(stderr, "p8r5262-cli: %s\n", message.c_str());
    return Exit_Stopped;
}

int Cli::Internal_Failure(const std::string& message)
{
    if (m_args.json)
        Print_Json({{"command", m_args.command}, {"port", m_args.port}, {"message", message},
                    {"exit_status", Exit_Internal}});
    std::fprintf(stderr, "p8r5262-cli: %s\n", message.c_str());
    return Exit_Internal;
}

int Cli::Exit_Of(int32_t code) const
{
    if (code > 0)
        return Exit_Success;
    switch (code)
    {
    case -2:
    case -3:
    case -200: return Exit_Port;
    case -204: return Exit_No_Answer;
    case -201:
    case -202:
    case -203: return Exit_Refused;
    default: return Exit_Usage; // the configuration checks
    }
}

std::string Cli::Message_Of(int32_t code) const
{
    const Text_Pair* text = Result_Message(code);
    return text ? text->In(m_chinese) : std::to_string(code);
}

// The success text on standard output, or the error on standard error; with --json one object
// on standard output either way.
int Cli::Finish(int32_t code, const Json& extra, bool printed)
{
    if (code == Cli_Host::RESULT_STOPPED)
        return Stopped();
    // An operation that ended without a result failed inside: its reason is the message.
    if (code == 0)
        return Internal_Failure(m_host && !m_host->Failure().empty() ? m_host->Failure()
                                                                     : Say("内部错误", "internal failure"));
    const int status = Exit_Of(code);
    const std::string message = Message_Of(code);
    if (m_args.json)
    {
        Json object{{"command", m_args.command}, {"port", m_args.port}, {"result", code}, {"message", message},
                    {"exit_status", status}};
        for (const auto& [key, value] : extra.items())
            object[key] = value;
        Print_Json(object);
    }
    // With --log the log's last line already says it.
    if (status == Exit_Success && !m_args.json && !printed && !m_args.log)
        std::printf("%s\n", message.c_str());
    if (status != Exit_Success)
    {
        std::fprintf(stderr, "p8r5262-cli: %s\n", message.c_str());
        // The box of the window says "does not exist or is occupied"; here the system's reason
        // follows.
        if (code == -200)
            std::fprintf(stderr, "p8r5262-cli: %s\n", Describe_Open_Failure(m_args.port, m_chinese).c_str());
    }
    return status;
}

bool Cli::Parse(const std::vector<std::string>& words, int* exit_status)
{
    CLI::App app("p8r5262-cli: the P8R5262 module's operations from the command line", "p8r5262-cli");
    app.set_version_flag("--version", std::string("p8r5262-cli ") + P8_VERSION);
    app.get_formatter()->label("SUBCOMMAND", "COMMAND");
    // Options may come before or after the command.
    app.fallthrough();
    app.require_subcommand(1);
    app.add_option("--port", m_args.port, "the port (COM0 to COM49; on Windows up to COM255)")->type_name("COMn");
    app.add_flag("--ttl", m_args.ttl, "the module's TTL port through an adapter (1500 baud); USB otherwise (115200)");
    app.add_flag("--log", m_args.log,
                 "the traffic log, as the window shows it (on standard output; with --json on standard error)");
    app.add_flag("--json", m_args.json, "every result as one JSON object on standard output");
    app.add_flag("--repeat", m_args.repeat,
                 "with write-config and firmware: module after module on the same port until Ctrl+C");

    app.add_subcommand("ports", "COM names that can be opened now, one a line");
    app.add_subcommand("connect", "check that a module answers");
    app.add_subcommand("input", "read the input: prints 0 or 1");
    app.add_subcommand("output", "read the output, or switch it")
        ->add_option("state", m_args.output_state, "on or off; none reads the output")
        ->check(CLI::IsMember({"on", "off"}));
    app.add_subcommand("trigger", "fire a manual trigger");
    app.add_subcommand("read-config", "read the configuration; print it, or save it as JSON")
        ->add_option("--out", m_args.out_file, "save the configuration to FILE as JSON")
        ->type_name("FILE");
    CLI::App* write = app.add_subcommand("write-config", "write a configuration (USB only)");
    write->add_option("--in", m_args.in_file, "the configuration to write, a JSON object")->type_name("FILE");
    write->add_option("--set", m_args.settings, "one value to write (the others as a fresh window shows them)")
        ->type_name("KEY=VALUE");
    app.add_subcommand("firmware", "update the firmware (USB only)")
        ->add_option("image", m_args.image, "standard, quick or custom")
        ->required()
        ->check(CLI::IsMember({"standard", "quick", "custom"}));
    app.add_subcommand("modes", "the delay-mode catalogue: code and description, a line each");
    for (CLI::App* command : app.get_subcommands([](CLI::App*) { return true; }))
        command->group("Commands");
    // After the commands were added, so that their own help does not repeat it.
    app.footer(Help_Footer);

    std::vector<const char*> argv;
    for (const std::string& word : words)
        argv.push_back(word.c_str());
    try
    {
        app.parse(static_cast<int>(argv.size()), argv.data());
    }
    catch (const CLI::ParseError& error)
    {
        // --help (of the tool or of a command) and --version.
        if (error.get_exit_code() == 0)
        {
            std::ostringstream text;
            app.exit(error, text, text);
            std::printf("%s", text.str().c_str());
            *exit_status = Exit_Success;
            return false;
        }
        if (!app.get_subcommands().empty())
            m_args.command = app.get_subcommands().front()->get_name();
        const std::vector<std::string> left = app.remaining();
        if (m_args.command.empty() && dynamic_cast<const CLI::RequiredError*>(&error))
            m_usage_error = left.empty() ? Say("缺少命令", "no command given")
                                         : Say("未知的命令：", "unknown command: ") + left.front();
        else // the parser's own words name what is wrong; in Chinese after a Chinese lead
            m_usage_error = Say("命令行有误：", "") + error.what();
        *exit_status = Usage_Error(m_usage_error);
        return false;
    }
    m_args.command = app.get_subcommands().front()->get_name();
    return true;
}

int Cli::Main(const std::vector<std::string>& words)
{
    // A usage error is a JSON object too when --json comes anywhere on the line, even after the
    // word that is wrong.
    for (size_t i = 1; i < words.size(); ++i)
        m_args.json = m_args.json || words[i] == "--json";
    try
    {
        int exit_status = Exit_Success;
        if (!Parse(words, &exit_status))
            return exit_status;
        return Run_Command();
    }
    catch (const std::exception& failure)
    {
        return Internal_Failure(failure.what());
    }
}

int Cli::Run_Command()
{
    const std::string& command = m_args.command;
    if (m_args.repeat && command != "write-config" && command != "firmware")
        return Usage_Error(Say("--repeat 只用于 write-config 和 firmware", "--repeat goes with write-config and firmware only"));

    // Ctrl+C stops a command that writes nothing at once. One that writes a module finishes the
    // module in hand first (a half-written module is worse than a late exit); a second Ctrl+C
    // stops it at once all the same.
    const bool writes_modules = command == "write-config" || command == "firmware";
    Count_Interrupts(&m_interrupts);
    if (command == "ports")
        return Ports();
    if (command == "modes")
        return Modes();

    Cli_Host::Options options;
    options.chinese = m_chinese;
    options.log = m_args.log ? (m_args.json ? stderr : stdout) : nullptr;
    // The long operations draw a progress bar where a person watches, never into a file.
    if ((command == "read-config" || writes_modules) && Stderr_Is_Terminal())
        options.progress = stderr;
    options.interrupts = &m_interrupts;
    if (writes_modules)
    {
        options.interrupts_to_stop = 2;
        options.finishing_notice = "p8r5262-cli: " + Say("正在完成这个模块；再按 Ctrl+C 立即停止",
                                                         "finishing this module; Ctrl+C again to stop now");
    }
    m_host = std::make_unique<Cli_Host>(options);

    if (command == "connect")
        return Run_Operation(START_CONNECT);
    if (command == "trigger")
        return Run_Operation(START_TRIGGER);
    if (command == "input")
    {
        const int32_t code = m_host->Run(START_READ_INPUT, m_args.port, m_args.ttl ? 1500 : 115200);
        if (code != 4)
            return Finish(code);
        const int state = m_host->Input_State() - '0';
        if (!m_args.json)
            std::printf("%d\n", state);
        return Finish(code, {{"input", state}}, true);
    }
    if (command == "output")
    {
        if (!m_args.output_state.empty())
        {
            m_host->Set_Output_State(m_args.output_state == "on" ? '1' : '0');
            return Run_Operation(START_WRITE_OUTPUT);
        }
        const int32_t code = m_host->Run(START_READ_OUTPUT, m_args.port, m_args.ttl ? 1500 : 115200);
        if (code != 3)
            return Finish(code);
        const int state = m_host->Output_State() - '0';
        if (!m_args.json)
            std::printf("%d\n", state);
        return Finish(code, {{"output", state}}, true);
    }
    if (command == "read-config")
        return Read_Config();
    if (command == "write-config")
    {
        if (m_args.in_file.empty() == m_args.settings.empty())
            return Usage_Error(Say("write-config 需要 --in FILE 或 --set KEY=VALUE（二选一）",
                                   "write-config takes --in FILE or --set KEY=VALUE (one of the two)"));
        Cli_Config config;
        std::string error;
        if (!m_args.in_file.empty())
        {
            std::ifstream file(fs::u8path(m_args.in_file), std::ios::binary);
            if (!file)
                return Usage_Error(Say("无法读取文件 ", "cannot read the file ") + m_args.in_file, false);
            std::ostringstream text;
            text << file.rdbuf();
            if (!Parse_Config_Json(text.str(), &config, &error, m_chinese))
                return Usage_Error(m_args.in_file + ": " + error, false);
        }
        for (const std::string& setting : m_args.settings)
            if (!Apply_Config_Setting(setting, &config, &error, m_chinese))
                return Usage_Error(error, false);
        if (Check_Config(config, &error, m_chinese) != 0)
            return Usage_Error(error, false);
        return Write_Or_Update(START_WRITE_CONFIGS, Config_Parameters_Of(config));
    }
    // firmware: the parser let only the three images through.
    if (m_args.image == "custom")
    {
        // The window asks for the custom image's version number; 58317 is the only one.
        m_host->Set_Custom_Version(58317);
        return Write_Or_Update(START_CUSTOM_FIRMWARE, Config_Parameters());
    }
    return Write_Or_Update(m_args.image == "quick" ? START_QUICK_FIRMWARE : START_STANDARD_FIRMWARE,
                           Config_Parameters());
}

int Cli::Run_Operation(uint16_t start, const Config_Parameters& parameters)
{
    return Finish(m_host->Run(start, m_args.port, m_args.ttl ? 1500 : 115200, parameters));
}

int Cli::Ports()
{
    std::vector<std::string> ports;
    for (const std::string& port : Probe_Ports())
    {
        if (Interrupted())
            return Stopped();
        ports.push_back(port);
    }
    if (m_args.json)
    {
        Print_Json({{"command", "ports"}, {"ports", ports}, {"exit_status", Exit_Success}});
        return Exit_Success;
    }
    for (const std::string& port : ports)
        std::printf("%s\n", port.c_str());
    return Exit_Success;
}

int Cli::Modes()
{
    Json list = Json::array();
    for (int i = 0; i < Delay_Mode_Count(); ++i)
    {
        const std::string code = Delay_Mode_Code(i);
        if (code.empty())
            continue; // a caption
        std::string text = Delay_Mode_Text(i, !m_chinese);
        if (text.compare(0, code.size() + 1, code + " ") == 0)
            text.erase(0, code.size() + 1);
        if (m_args.json)
            list.push_back({{"code", code}, {"description", text}});
        else
            std::printf("%s\t%s\n", code.c_str(), text.c_str());
    }
    if (m_args.json)
        Print_Json({{"command", "modes"}, {"modes", list}, {"exit_status", Exit_Success}});
    return Exit_Success;
}

void Cli::Print_Config(const Cli_Config& c)
{
    std::printf("input_polarity     %d\noutput_polarity    %d\nmode               %s\ntime_base_a        %d\n"
                "delay_a            %d\ntime_base_c        %d\ndelay_c            %d\nloop_l             %d\n"
                "clock_calibration  %d\n",
                c.input_polarity, c.output_polarity, c.mode.c_str(), c.time_base_a, c.delay_a, c.time_base_c,
                c.delay_c, c.loop_l, c.clock_calibration);
}

// Whether the file can be written, tried before the module is touched: the same open as the
// save (appending, so an existing file keeps its content until then). A file this test made
// is removed again, so a read that fails leaves nothing behind.
bool Can_Write_File(const fs::path& path)
{
    std::error_code ignored;
    const bool existed = fs::exists(path, ignored);
    bool writable = false;
    {
        std::ofstream file(path, std::ios::binary | std::ios::app);
        writable = file.is_open();
    }
    if (writable && !existed)
        fs::remove(path, ignored);
    return writable;
}

int Cli::Read_Config()
{
    if (m_args.ttl)
        return Usage_Error(Say("配置只能经 USB 读写（不加 --ttl）", "the configuration is read and written over USB only (without --ttl)"));
    const fs::path out_file = fs::u8path(m_args.out_file);
    if (!m_args.out_file.empty() && !Can_Write_File(out_file))
        return Usage_Error(Say("无法写入文件 ", "cannot write the file ") + m_args.out_file, false);
    const int32_t code = m_host->Run(START_READ_CONFIGS, m_args.port, 115200);
    if (code != 6 || !m_host->Has_Config())
        return Finish(code);
    const Cli_Config config = Config_Of_Block(m_host->Config());
    const std::string json = Json_Line(Config_Json(config));
    if (m_args.out_file.empty())
    {
        if (m_args.json)
            std::printf("%s\n", json.c_str());
        else
            Print_Config(config);
        return Exit_Success;
    }
    std::ofstream file(out_file, std::ios::binary | std::ios::trunc);
    file << json << "\n";
    if (!file.flush())
    {
        // The module has been read: what it holds is not lost, it goes to standard output.
        std::fprintf(stderr, "p8r5262-cli: %s%s%s\n", Say("无法写入文件 ", "cannot write the file ").c_str(),
                     m_args.out_file.c_str(),
                     Say("；配置输出在标准输出上", "; the configuration follows on standard output").c_str());
        std::printf("%s\n", json.c_str());
        return Exit_Not_Saved;
    }
    if (!m_args.json)
        std::printf("%s\n", Message_Of(code).c_str());
    else
        std::printf("%s\n", json.c_str());
    return Exit_Success;
}

int Cli::Write_Or_Update(uint16_t start, const Config_Parameters& parameters)
{
    if (m_args.ttl)
        return Usage_Error(Say("配置和固件只能经 USB 写入（不加 --ttl）",
                               "configuration and firmware are written over USB only (without --ttl)"));
    // The window's port check comes before anything waits for a module.
    if (m_args.port.empty())
        return Finish(-2);
    if (m_args.port.compare(0, 3, "COM") != 0)
        return Finish(-3);
    if (m_args.repeat)
        return Repeat(start, parameters);
    return Finish(m_host->Run(start, m_args.port, 115200, parameters));
}

void Cli::Pause_Unless_Interrupted(int ms)
{
    constexpr int Step_Ms = 50;
    for (int waited = 0; waited < ms && !Interrupted(); waited += Step_Ms)
        std::this_thread::sleep_for(std::chrono::milliseconds(Step_Ms));
}

// A module answers "AT" on the port now (one try, about a second at most).
bool Cli::Module_Answers()
{
    Serial_Port& port = m_host->Port();
    if (Interrupted() || !port.Open(m_args.port, 115200, 0, 8, 0))
        return false;
    uint8_t request[8];
    const int length = p8::Build_AT_Command(request, 0);
    port.Send(request, length);
    bool answered = false;
    uint8_t reply[256];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
    while (!answered && !Interrupted() && std::chrono::steady_clock::now() < deadline)
    {
        if (!port.Wait_Input(50))
            continue;
        const int count = port.Receive(reply, sizeof reply);
        answered = p8::Check_AT_Reply(reply, count) && p8::Match_AT_OK(reply, count);
    }
    port.Close();
    return answered;
}

Presence Cli::Probe_Module()
{
    if (!Port_Present(m_args.port))
        return Presence::Absent;
    return Module_Answers() ? Presence::Answers : Presence::Silent;
}

// A finished module is gone when its port disappears (its own USB port) or after it has been
// silent for Gone_Silence in a row (a port that stays). A module that only restarts, or is slow
// to answer again, is still the same module and is never written twice.
void Cli::Wait_Until_Taken_Away()
{
    auto last_answer = std::chrono::steady_clock::now();
    while (!Interrupted())
    {
        switch (Probe_Module())
        {
        case Presence::Absent: return;
        case Presence::Answers: last_answer = std::chrono::steady_clock::now(); break;
        case Presence::Silent:
            if (std::chrono::steady_clock::now() - last_answer >= Gone_Silence)
                return;
            break;
        }
        Pause_Unless_Interrupted(500);
    }
}

int Cli::Repeat(uint16_t start, const Config_Parameters& parameters)
{
    int modules = 0;
    int failed = 0;
    int last_failure = Exit_Success;
    bool stopped = false;
    std::fprintf(stderr, "%s\n", Say("等待模块……（Ctrl+C 结束）", "Waiting for a module... (Ctrl+C ends)").c_str());
    while (!Interrupted())
    {
        // The next module: it answers on the port.
        if (Probe_Module() != Presence::Answers)
        {
            Pause_Unless_Interrupted(500);
            continue;
        }
        ++modules;
        const int32_t code = m_host->Run(start, m_args.port, 115200, parameters);
        if (code == Cli_Host::RESULT_STOPPED)
        {
            stopped = true;
            break;
        }
        const int status = code == 0 ? Exit_Internal : Exit_Of(code);
        const std::string message = code == 0 ? m_host->Failure() : Message_Of(code);
        if (status != Exit_Success)
        {
            ++failed;
            last_failure = status;
        }
        if (m_args.json)
            Print_Json({{"command", m_args.command},
                        {"port", m_args.port},
                        {"module", modules},
                        {"result", code},
                        {"message", message},
                        {"exit_status", status}});
        else
            std::printf("%d\t%s\t%s\n", modules, status == Exit_Success ? "ok" : "FAILED", message.c_str());
        std::fflush(stdout);
        if (Interrupted())
            break;
        // Done with it: wait until it is taken away, so that the same module is never written
        // twice.
        std::fprintf(stderr, "%s\n", Say("请换下一个模块……", "Next module, please...").c_str());
        Wait_Until_Taken_Away();
    }
    std::fprintf(stderr, "%s %d, %s %d\n", Say("模块数", "modules").c_str(), modules - (stopped ? 1 : 0),
                 Say("失败", "failed").c_str(), failed);
    if (stopped)
        return Stopped();
    return failed ? last_failure : Exit_Success;
}
} // namespace

int main(int argc, char** argv)
{
    Prepare_Console();
    int status = Exit_Internal;
    {
        Cli cli(System_Locale_Is_Chinese());
        status = cli.Main(Command_Line_Arguments(argc, argv));
    }
    // Every port is closed now: a console that is being closed may end the program.
    Interrupts_Handled();
    Restore_Console();
    return status;
}
