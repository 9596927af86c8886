// p8r5262-cli: the window's operations without a window, for batch work, scripts and
// production lines. The same engine, port names and mapping, locale rule and texts as the
// window. The exit statuses are in cli/outcome.h and in the help's footer.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "profile/profile.h"
#include "cli/terminal_output.h"
#include "stations/headless_host.h"
#include "stations/job_digest.h"
#include "stations/setup.h"
#include "profile/profile_json.h"
#include "cli/outcome.h"
#include "cli/production.h"
#include "cli/report_view.h"
#include "platform/console.h"
#include "platform/file_reader.h"
#include "platform/platform.h"
#include "platform/record_file.h"
#include "platform/replace_file.h"
#include "port/port_diagnosis.h"
#include "port/port_path.h"
#include "port/port_probe.h"
#include "port/port_slots.h"
#include "protocol/delay_modes.h"
#include "stations/previous_modules.h"
#include "stations/report.h"
#include "stations/run_claims.h"
#include "stations/station_job.h"

namespace
{
// After the options and commands in --help.
const char* const Help_Footer =
    "keys of --set and of the JSON file: input_polarity output_polarity mode time_base_a delay_a\n"
    "  time_base_c delay_c loop_l clock_calibration\n"
    "Several --port (up to 16) with write-config and firmware: a station each, all at once.\n"
    "Ctrl+C stops a command at once, port closed, exit status 130; write-config and firmware\n"
    "first finish the module in hand, and a second Ctrl+C stops them at once.\n"
    "Exit status: 0 success, 1 internal failure, 2 bad usage or input (nothing sent), 3 the port,\n"
    "4 no answer, 5 the module refused, 6 not saved (configuration file or record), 7 verify\n"
    "failed, 130 stopped; with several stations the highest of theirs.";

struct Arguments
{
    std::vector<std::string> ports;
    bool ttl = false;
    bool log = false;
    bool json = false;
    bool repeat = false;
    std::string record_file;
    std::string setup_file;             // run: the production setup
    std::vector<std::string> slot_names; // run: each port's short name, from the setup
    std::string command;      // its name, as the JSON objects give it
    std::string output_state; // output: "on", "off" or empty (read)
    std::string image;        // firmware: standard, quick or custom
    std::string out_file;
    std::string in_file;
    std::vector<std::string> settings;
    bool verify = false;
    std::vector<std::string> records; // report: the record files
};

class Cli
{
public:
    explicit Cli(Language_Id language) : m_language(language) {}
    int Main(const std::vector<std::string>& words);

private:
    // What a command does, called once the checks that several commands share have passed.
    using Command = int (Cli::*)();
    // A command that writes modules runs as stations, a port each: it alone takes --repeat,
    // --record and several --port.
    enum class Runs
    {
        Once,
        As_Stations,
        From_Setup, // as stations, with its ports, record and repeat from a setup
    };
    struct Parsed_Command
    {
        Command run = nullptr;
        Runs runs = Runs::Once;
    };

    // The checks that several commands share, then the command that was parsed.
    int Run_Command();
    // Bad usage (with a pointer to --help) or bad input (without): nothing is sent.
    int Usage_Error(const std::string& message, bool show_usage = true);
    // Reports an operation's outcome. `printed`: the command already printed what it found,
    // so a success says nothing more in text mode. `extra`: members added to the JSON object.
    int Finish(int32_t code, const Json& extra = Json::object(), bool printed = false);
    // The one module of write-config or firmware on one port, reported as Finish does.
    int Report_Module(const Module_Outcome& outcome);
    // `code`: none for an operation that ended without a result (stopped, or failed inside).
    int Report(std::optional<int32_t> code, int status, const std::string& message, const Json& extra,
               bool printed);
    // The user stopped the command: it says so and ends with status 130.
    int Stopped();
    int Internal_Failure(const std::string& message);
    std::string Say(Text_Id text, std::initializer_list<std::string> parts = {}) const { return ::Say(m_language, text, parts); }
    // Fills m_args; false with m_usage_error. Help and the version are printed here (status in
    // *exit_status).
    bool Parse(const std::vector<std::string>& words, int* exit_status);
    // A command on the command line, with the function that does it.
    CLI::App* Add_Command(CLI::App& app, const char* name, const char* description, Command run,
                          Runs runs = Runs::Once);
    void Print_Json(const Json& object) const;
    const std::string& Port() const;
    // The engine's host for a command on one module; `bar`: a progress bar where a person
    // watches.
    void Make_Host(bool bar = false);
    // Runs the operation `start` on the command's port, over the link --ttl chose.
    int32_t Run_On_Port(uint16_t start);
    int Run_Operation(uint16_t start);
    // Reads the input or the output (`read_ok` is the operation's success): prints 0 or 1.
    int Read_State(uint16_t start, int32_t read_ok, int (Headless_Host::*state)() const, const char* key);
    // The commands.
    int Ports();
    int Connect();
    int Input();
    int Output();
    int Trigger();
    int Read_Config();
    int Write_Config();
    int Firmware();
    int Modes();
    int Report_Records();
    // What write-config and firmware share: the job of every station, module after module with
    // --repeat.
    int Write_Or_Update(Station_Job job);
    int Run_Setup();
    // What the command runs, as its claims name it to another process: "run /srv/line2.json",
    // "write-config", "firmware quick".
    std::string What_Runs() const;
    void Print_Config(const Profile& config);

    const Language_Id m_language;
    Arguments m_args;
    std::string m_usage_error;
    Parsed_Command m_command;
    std::unique_ptr<Terminal_Output> m_output;
    std::unique_ptr<Headless_Host> m_host;
    // The process's Ctrl+C count, which outlives this object (a late signal finds it alive).
    const std::atomic<int>* m_interrupts = nullptr;
};

void Cli::Print_Json(const Json& object) const
{
    std::printf("%s\n", Json_Line(object).c_str());
    std::fflush(stdout);
}

const std::string& Cli::Port() const
{
    static const std::string none;
    return m_args.ports.empty() ? none : m_args.ports.front();
}

int Cli::Usage_Error(const std::string& message, bool show_usage)
{
    if (m_args.json)
        Print_Json({{"command", m_args.command}, {"exit_status", Exit_Usage}, {"message", message}});
    std::fprintf(stderr, "p8r5262-cli: %s\n", message.c_str());
    if (show_usage && !m_args.json)
        std::fprintf(stderr, "%s\n", Say(Text_Id::Cli_See_Help).c_str());
    return Exit_Usage;
}

int Cli::Stopped()
{
    return Report({}, Exit_Stopped, Say(Text_Id::Cli_Stopped), Json::object(), false);
}

int Cli::Internal_Failure(const std::string& message)
{
    return Report({}, Exit_Internal, message, Json::object(), false);
}

int Cli::Finish(int32_t code, const Json& extra, bool printed)
{
    if (code == Headless_Host::RESULT_STOPPED)
        return Stopped();
    // An operation that ended without a result failed inside: its reason is the message.
    if (code == 0)
        return Internal_Failure(m_host && !m_host->Failure().empty() ? m_host->Failure()
                                                                     : Say(Text_Id::Cli_Internal_Failure));
    return Report(code, Exit_Of(code), Result_Text(code, m_language), extra, printed);
}

int Cli::Report_Module(const Module_Outcome& outcome)
{
    if (outcome.exit_status == Exit_Stopped)
        return Stopped();
    if (outcome.exit_status == Exit_Internal)
        return Internal_Failure(outcome.message);
    Json extra = Json::object();
    if (outcome.read_back)
        extra["read"] = Config_Json(*outcome.read_back);
    return Report(outcome.result, outcome.exit_status, outcome.message, extra, false);
}

// The success text on standard output, or the error on standard error; with --json one object
// on standard output either way.
int Cli::Report(std::optional<int32_t> code, int status, const std::string& message, const Json& extra,
                bool printed)
{
    if (m_args.json)
        Print_Json(Outcome_Json({m_args.command, Port(), Json::object(), code, message, status, extra}));
    // With --log the log's last line already says it.
    if (status == Exit_Success && !m_args.json && !printed && !m_args.log)
        std::printf("%s\n", message.c_str());
    if (status != Exit_Success)
    {
        std::fprintf(stderr, "p8r5262-cli: %s\n", message.c_str());
        // The box of the window says "does not exist or is occupied"; here the system's reason
        // follows.
        if (code && *code == Code(Result::Port_Unavailable))
            std::fprintf(stderr, "p8r5262-cli: %s\n", Describe_Open_Failure(Port(), m_language).c_str());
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
    app.add_option("--port", m_args.ports,
                   "the port (COM0 to COM49; on Windows up to COM255), or the slot of a USB socket as `ports` shows "
                   "it (Linux: a device path such as a /dev/serial/by-path link; Windows: a location path); with "
                   "write-config and firmware up to 16 times, a station each")
        ->type_name("COMn|SLOT")
        ->allow_extra_args(false);
    app.add_flag("--ttl", m_args.ttl,
                 "the module's TTL port through an adapter (" + std::to_string(TTL_BAUD_RATE) +
                     " baud); USB otherwise (" + std::to_string(USB_BAUD_RATE) + ")");
    app.add_flag("--log", m_args.log,
                 "the traffic log, as the window shows it (on standard output; with --json on standard error)");
    app.add_flag("--json", m_args.json, "every result as one JSON object on standard output");
    app.add_flag("--repeat", m_args.repeat,
                 "with write-config and firmware: module after module on each port until Ctrl+C");
    app.add_option("--record", m_args.record_file,
                   "with write-config and firmware: append one JSON line per module to FILE, on the disk "
                   "before the next module")
        ->type_name("FILE");

    Add_Command(app, "ports",
                "the ports that can be opened now, one a line: name, device, USB ids, product, serial number, slots",
                &Cli::Ports);
    Add_Command(app, "connect", "check that a module answers", &Cli::Connect);
    Add_Command(app, "input", "read the input: prints 0 or 1", &Cli::Input);
    Add_Command(app, "output", "read the output, or switch it", &Cli::Output)
        ->add_option("state", m_args.output_state, "on or off; none reads the output")
        ->check(CLI::IsMember({"on", "off"}));
    Add_Command(app, "trigger", "fire a manual trigger", &Cli::Trigger);
    Add_Command(app, "read-config", "read the configuration; print it, or save it as JSON", &Cli::Read_Config)
        ->add_option("--out", m_args.out_file, "save the configuration to FILE as JSON")
        ->type_name("FILE");
    CLI::App* write = Add_Command(app, WRITE_CONFIG_COMMAND, "write a configuration (USB only)",
                                 &Cli::Write_Config, Runs::As_Stations);
    write->add_option("--in", m_args.in_file, "the configuration to write, a JSON object")->type_name("FILE");
    write->add_option("--set", m_args.settings, "one value to write (the others as a fresh window shows them)")
        ->type_name("KEY=VALUE");
    write->add_flag("--verify", m_args.verify,
                    "read the configuration back and compare every field with what was written");
    Add_Command(app, FIRMWARE_COMMAND, "update the firmware (USB only)", &Cli::Firmware, Runs::As_Stations)
        ->add_option("image", m_args.image, "standard, quick or custom")
        ->required()
        ->check(CLI::IsMember(Firmware_Variant_Names()));
    Add_Command(app, "run", "run a production setup: its job on its slots, module after module, into its record",
                &Cli::Run_Setup, Runs::From_Setup)
        ->add_option("setup", m_args.setup_file, "the production setup, a JSON file")
        ->required()
        ->type_name("SETUP");
    Add_Command(app, "modes", "the delay-mode catalogue: code and description, a line each", &Cli::Modes);
    Add_Command(app, "report",
                "what records of --record say, per slot and in all: modules, ok, failed, stopped, yield, median "
                "seconds, modules an hour, failures by message, socket alarms, events and operators",
                &Cli::Report_Records)
        ->add_option("records", m_args.records, "one record or several (several PCs' records add up)")
        ->required()
        ->type_name("RECORD");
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
            m_usage_error = left.empty() ? Say(Text_Id::Cli_No_Command_Given)
                                         : Say(Text_Id::Cli_Unknown_Command) + left.front();
        else // the parser's own words name what is wrong; in Chinese after a Chinese lead
            m_usage_error = Say(Text_Id::Cli_Command_Line_Error) + error.what();
        *exit_status = Usage_Error(m_usage_error);
        return false;
    }
    m_args.command = app.get_subcommands().front()->get_name();
    return true;
}

CLI::App* Cli::Add_Command(CLI::App& app, const char* name, const char* description, Command run, Runs runs)
{
    CLI::App* command = app.add_subcommand(name, description);
    // Called once the whole line has been parsed without an error.
    command->callback([this, run, runs] { m_command = {run, runs}; });
    return command;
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
    if (m_command.runs == Runs::From_Setup &&
        (m_args.repeat || m_args.ttl || !m_args.record_file.empty() || !m_args.ports.empty()))
        return Usage_Error(Say(Text_Id::Cli_Run_Takes_Its_Ports_From_The_Setup));
    if (m_command.runs == Runs::Once && (m_args.repeat || !m_args.record_file.empty() || m_args.ports.size() > 1))
        return Usage_Error(Say(Text_Id::Cli_Repeat_Record_And_Several_Port_Go));
    // Ctrl+C stops a command that writes nothing at once. One that writes a module finishes the
    // module in hand first (a half-written module is worse than a late exit); a second Ctrl+C
    // stops it at once all the same.
    m_interrupts = &Count_Interrupts();
    return (this->*m_command.run)();
}

void Cli::Make_Host(bool bar)
{
    // The bar never into a file.
    m_output = std::make_unique<Terminal_Output>(m_args.log ? (m_args.json ? stderr : stdout) : nullptr,
                                                 bar && Stderr_Is_Terminal() ? stderr : nullptr);
    Headless_Host::Options options;
    options.language = m_language;
    options.output = m_output.get();
    options.interrupts = m_interrupts;
    m_host = std::make_unique<Headless_Host>(options);
}

int32_t Cli::Run_On_Port(uint16_t start)
{
    return m_host->Run(start, Port(), m_args.ttl ? Link_Way::TTL : Link_Way::USB);
}

int Cli::Run_Operation(uint16_t start)
{
    return Finish(Run_On_Port(start));
}

int Cli::Read_State(uint16_t start, int32_t read_ok, int (Headless_Host::*state)() const, const char* key)
{
    const int32_t code = Run_On_Port(start);
    if (code != read_ok)
        return Finish(code);
    const int value = ((*m_host).*state)() - '0';
    if (!m_args.json)
        std::printf("%d\n", value);
    return Finish(code, {{key, value}}, true);
}

int Cli::Connect()
{
    Make_Host();
    return Run_Operation(START_CONNECT);
}

int Cli::Input()
{
    Make_Host();
    return Read_State(START_READ_INPUT, Code(Result::Read_Input_Ok), &Headless_Host::Input_State, "input");
}

int Cli::Output()
{
    Make_Host();
    if (m_args.output_state.empty())
        return Read_State(START_READ_OUTPUT, Code(Result::Read_Output_Ok), &Headless_Host::Output_State, "output");
    m_host->Set_Output_State(m_args.output_state == "on" ? '1' : '0');
    return Run_Operation(START_WRITE_OUTPUT);
}

int Cli::Trigger()
{
    Make_Host();
    return Run_Operation(START_TRIGGER);
}

int Cli::Write_Config()
{
    if (m_args.in_file.empty() == m_args.settings.empty())
        return Usage_Error(Say(Text_Id::Cli_Write_Config_Takes_In_File_Or));
    Profile config;
    std::string error;
    if (!m_args.in_file.empty())
    {
        const Profile_Read read = Read_Profile(m_args.in_file, &config, &error, m_language);
        if (read == Profile_Read::Unreadable)
            return Usage_Error(Say(Text_Id::Cli_Cannot_Read_The_File) + m_args.in_file, false);
        if (read == Profile_Read::Invalid)
            return Usage_Error(m_args.in_file + ": " + error, false);
    }
    for (const std::string& setting : m_args.settings)
        if (!Apply_Config_Setting(setting, &config, &error, m_language))
            return Usage_Error(error, false);
    if (Check_Config(config, &error, m_language) != 0)
        return Usage_Error(error, false);
    return Write_Or_Update(Write_Config_Job(config, m_args.verify));
}

int Cli::Firmware()
{
    // The parser let only the images' names through.
    return Write_Or_Update(*Firmware_Job(m_args.image));
}

int Cli::Ports()
{
    const std::vector<Port_Description> ports = Available_Ports();
    if (m_interrupts->load() > 0)
        return Stopped();
    // One line a port: the name first (what --port takes), then what the system knows of it.
    for (const Port_Description& port : ports)
    {
        if (m_args.json)
        {
            Print_Json({{"command", "ports"},
                        {"port", port.name},
                        {"device", port.device},
                        {"slots", port.slots},
                        {"vendor_id", port.vendor_id},
                        {"product_id", port.product_id},
                        {"product", port.product},
                        {"serial", port.serial}});
            continue;
        }
        std::string line = port.name + "\t" + port.device + "\t";
        if (!port.vendor_id.empty())
            line += port.vendor_id + ":" + port.product_id;
        line += "\t" + port.product + "\t" + port.serial + "\t";
        for (size_t i = 0; i < port.slots.size(); ++i)
            line += (i ? " " : "") + port.slots[i];
        std::printf("%s\n", line.c_str());
    }
    if (m_args.json)
    {
        std::vector<std::string> names;
        for (const Port_Description& port : ports)
            names.push_back(port.name);
        Print_Json({{"command", "ports"}, {"ports", names}, {"exit_status", Exit_Success}});
    }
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
        std::string text = Delay_Mode_Text(i, m_language);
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

int Cli::Report_Records()
{
    Record_Reader reader;
    std::map<File_Identity, std::string> read; // each file read, by the first name it was given
    std::vector<char> chunk(RECORD_LINE_MAX_BYTES);
    // Every record is read before a word of the report: one that cannot be read ends the command
    // with its name alone, so that no report leaves a file out unseen.
    for (const std::string& name : m_args.records)
    {
        File_Reader file;
        switch (file.Open(name))
        {
        case File_Reader::Opened::Yes:
            break;
        case File_Reader::Opened::Not_A_File:
            return Usage_Error(Say(Text_Id::Cli_Report_Not_A_File, {name}), false);
        case File_Reader::Opened::No:
            return Usage_Error(Say(Text_Id::Cli_Cannot_Read_The_File) + name, false);
        }
        // One file under two names (a link, "./") would count its modules twice.
        const auto [first, added] = read.emplace(file.Identity(), name);
        if (!added)
        {
            const std::string same = Say(Text_Id::Cli_Report_Same_File, {first->second, name});
            std::fprintf(stderr, "p8r5262-cli: %s\n", same.c_str());
            continue;
        }
        // A setup is small: its whole is in hand before any line is counted.
        std::string head;
        bool ended = false;
        while (!ended && head.size() <= PROFILE_MAX_BYTES)
        {
            const long long got = file.Read(chunk.data(), chunk.size());
            if (got < 0)
                return Usage_Error(Say(Text_Id::Cli_Cannot_Read_The_File) + name, false);
            ended = got == 0;
            head.append(chunk.data(), static_cast<size_t>(got));
        }
        if (std::string record; ended && Is_Setup_Text(head, name, &record))
            return Usage_Error(record.empty() ? Say(Text_Id::Cli_Report_Given_A_Setup_Without_Record, {name})
                                              : Say(Text_Id::Cli_Report_Given_A_Setup, {name, record}),
                               false);
        Record_Lines lines(reader, name);
        lines.Add(head.data(), head.size());
        while (!ended)
        {
            if (m_interrupts->load() > 0)
                return Stopped();
            const long long got = file.Read(chunk.data(), chunk.size());
            if (got < 0)
                return Usage_Error(Say(Text_Id::Cli_Cannot_Read_The_File) + name, false);
            ended = got == 0;
            lines.Add(chunk.data(), static_cast<size_t>(got));
        }
        lines.End();
    }
    const Record_Report report = reader.Report();
    for (const Unreadable_Line& line : report.unreadable)
        std::fprintf(stderr, "%s\n", Unreadable_Text(line, m_language).c_str());
    if (m_args.json)
    {
        Json object{{"command", m_args.command}};
        object.update(Report_Json(report, m_language));
        object["exit_status"] = Exit_Success;
        Print_Json(object);
    }
    else
        std::printf("%s", Report_Text(report, m_language).c_str());
    return Exit_Success;
}

void Cli::Print_Config(const Profile& c)
{
    std::printf("input_polarity     %d\noutput_polarity    %d\nmode               %s\ntime_base_a        %d\n"
                "delay_a            %d\ntime_base_c        %d\ndelay_c            %d\nloop_l             %d\n"
                "clock_calibration  %d\n",
                c.input_polarity, c.output_polarity, c.mode.c_str(), c.time_base_a, c.delay_a, c.time_base_c,
                c.delay_c, c.loop_l, c.clock_calibration);
}

int Cli::Read_Config()
{
    // The long operation: it draws a progress bar.
    Make_Host(true);
    if (m_args.ttl)
        return Usage_Error(Say(Text_Id::Cli_The_Configuration_Is_Read_And_Written));
    // Tried before the module is touched, as the save will do it, leaving nothing behind: a
    // read that fails, or a file that cannot be saved, leaves everything as it was.
    std::string reason;
    if (!m_args.out_file.empty() && !Can_Replace_File(m_args.out_file, &reason))
        return Usage_Error(Say(Text_Id::Cli_Cannot_Write_The_File) + m_args.out_file + ": " + reason, false);
    const int32_t code = Run_On_Port(START_READ_CONFIGS);
    if (code != Code(Result::Read_Configs_Ok) || !m_host->Has_Config())
        return Finish(code);
    const Profile config = Config_Of_Block(m_host->Config());
    const std::string json = Json_Line(Config_Json(config));
    if (m_args.out_file.empty())
    {
        if (m_args.json)
            std::printf("%s\n", json.c_str());
        else
            Print_Config(config);
        return Exit_Success;
    }
    // Replaced whole: a save that fails keeps the old file.
    if (!Write_Profile(m_args.out_file, config, &reason))
    {
        // The module has been read: what it holds is not lost, it goes to standard output.
        std::fprintf(stderr, "p8r5262-cli: %s%s%s\n", Say(Text_Id::Cli_Cannot_Write_The_File).c_str(),
                     m_args.out_file.c_str(),
                     Say(Text_Id::Cli_The_Configuration_Follows_On_Standard_Output).c_str());
        std::printf("%s\n", json.c_str());
        return Exit_Not_Saved;
    }
    if (!m_args.json)
        std::printf("%s\n", Result_Text(code, m_language).c_str());
    else
        std::printf("%s\n", json.c_str());
    return Exit_Success;
}

int Cli::Run_Setup()
{
    Production_Setup setup;
    std::string error;
    if (!Read_Setup(m_args.setup_file, &setup, &error, m_language))
        return Usage_Error(error, false);
    // Exactly what the same flags do: a station a slot, module after module, into its record.
    for (const Station_Port& slot : setup.slots)
    {
        m_args.ports.push_back(slot.port);
        m_args.slot_names.push_back(slot.name);
    }
    m_args.record_file = setup.record_file;
    m_args.repeat = true;
    Station_Job job = setup.job;
    job.sha256 = Job_Digest(job);
    return Write_Or_Update(job);
}

std::string Cli::What_Runs() const
{
    if (m_args.setup_file.empty())
        return m_args.command + (m_args.image.empty() ? "" : " " + m_args.image);
    std::error_code unknown;
    const std::filesystem::path setup = std::filesystem::absolute(std::filesystem::u8path(m_args.setup_file), unknown);
    return m_args.command + " " + (unknown ? m_args.setup_file : setup.u8string());
}

int Cli::Write_Or_Update(Station_Job job)
{
    job.repeat = m_args.repeat;
    if (m_args.ttl)
        return Usage_Error(Say(Text_Id::Cli_Configuration_And_Firmware_Are_Written_Over));
    if (m_args.ports.size() > MAX_STATIONS)
        return Usage_Error(Say(Text_Id::Cli_At_Most_16_Port));
    // The window's port check, for every port, before anything waits for a module.
    std::set<std::string> seen;
    for (const std::string& port : m_args.ports.empty() ? std::vector<std::string>{""} : m_args.ports)
    {
        if (const Result check = Check_Port_Name(port, Slots::Taken); check != Result::None)
        {
            const int32_t code = Code(check);
            if (m_args.ports.size() <= 1)
                return Finish(code);
            // Among several, the message names the port it is about.
            return Report(code, Exit_Of(code), port + ": " + Result_Text(code, m_language), {{"port", port}}, false);
        }
        if (!seen.insert(port).second)
            return Usage_Error(Say(Text_Id::Cli_Port_Given_Twice) + port);
    }
    // Two names for one device or one slot would be two stations on one module.
    const bool from_setup = !m_args.setup_file.empty();
    if (const std::string refused = Check_Station_Ports(m_args.ports, m_language, from_setup); !refused.empty())
        return Usage_Error(refused);
    Production_Options options;
    for (size_t i = 0; i < m_args.ports.size(); ++i)
        options.ports.push_back({m_args.ports[i], i < m_args.slot_names.size() ? m_args.slot_names[i] : ""});
    // Every port and the record are this command's, machine-wide, until it ends: another run of
    // either is refused, and so is a single command on one of its ports. The ports first: a run
    // refused for them makes no record file.
    Record_File record;
    Run_Claims claims;
    std::string refused = claims.Take_Ports(options.ports, m_args.record_file, {0, "p8r5262-cli", What_Runs()},
                                            m_language);
    // A record that cannot be kept is known before the first byte. Only a file is a record: it
    // promises every line on the disk before the next module, which no device or pipe keeps.
    if (refused.empty() && !m_args.record_file.empty())
    {
        switch (record.Open(m_args.record_file))
        {
        case Record_File::Opened::Yes:
            break;
        case Record_File::Opened::Not_A_File:
            return Usage_Error(Say(Text_Id::Cli_The_Record_Must_Be_A_File, {m_args.record_file}), false);
        case Record_File::Opened::No:
            return Usage_Error(Say(Text_Id::Cli_Cannot_Open_The_Record_File) + m_args.record_file, false);
        }
        refused = claims.Take_Record(record, m_args.record_file, m_language);
    }
    switch (claims.What_Refused())
    {
    case Run_Claims::Refused::Nothing:
        break;
    case Run_Claims::Refused::Port:
        return Report({}, Exit_Port, refused, Json::object(), false);
    case Run_Claims::Refused::Record:
        return Usage_Error(refused, false);
    case Run_Claims::Refused::Not_Made:
        return Internal_Failure(refused);
    }
    options.job = job;
    options.json = m_args.json;
    options.language = m_language;
    options.log = m_args.log ? (m_args.json ? stderr : stdout) : nullptr;
    // One module draws the single command's bar; stations a line each, redrawn in place.
    options.progress = m_args.ports.size() == 1 && !job.repeat ? Stderr_Is_Terminal() : Stderr_Moves_Cursor();
    options.record = m_args.record_file.empty() ? nullptr : &record;
    // Module after module into a record: a module its last run finished and left in its socket
    // is taken away, not written again.
    if (job.repeat && !m_args.record_file.empty())
        options.previous = Previous_Modules(m_args.record_file, options.ports);
    options.interrupts = m_interrupts;
    // One module on one port is reported as a single command is.
    if (!job.repeat && m_args.ports.size() == 1)
        options.report_single = [this](const Module_Outcome& outcome) { return Report_Module(outcome); };
    Production production(options);
    return production.Run();
}
} // namespace

int main(int argc, char** argv)
{
    Prepare_Console();
    int status = Exit_Internal;
    {
        Cli cli(Language_For_Locale(System_Locale_Is_Chinese()));
        status = cli.Main(Command_Line_Arguments(argc, argv));
    }
    // Every port is closed now: a console that is being closed may end the program.
    Interrupts_Handled();
    Restore_Console();
    return status;
}
