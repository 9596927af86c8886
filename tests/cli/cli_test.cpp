// p8r5262-cli as a user runs it, one module at a time: the real program in a process of its
// own, against the module simulator on a pseudo-terminal linked as COM1 in a private port
// folder. The production line (--repeat, stations, verify, record) is production_test.cpp.
#include <algorithm>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "stations/headless_host.h"
#include "cli/cli_support.h"
#include "cli/outcome.h"
#include "protocol/config_block.h"
#include "protocol/frames.h"
#include "sim/module_simulator.h"

namespace
{
using namespace cli_test;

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
        // A pseudo-terminal: no USB ids, product, serial number or slot.
        {{"ports"}, "COM1\t" + sim->Device_Path() + "\t\t\t\t\n"},
        {{"--port", "COM1", "--json", "input"},
         "{\"command\": \"input\", \"port\": \"COM1\", \"result\": 4, \"message\": \"Read Input successful\", "
         "\"exit_status\": 0, \"input\": 1}\n"},
        {{"--json", "ports"},
         "{\"command\": \"ports\", \"port\": \"COM1\", \"device\": \"" + sim->Device_Path() +
             "\", \"slots\": [], \"vendor_id\": \"\", \"product_id\": \"\", \"product\": \"\", \"serial\": \"\"}\n"
             "{\"command\": \"ports\", \"ports\": [\"COM1\"], \"exit_status\": 0}\n"},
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

// --help of the tool and of each command, and --version: printed, status 0, no port touched.
TEST_F(Cli_Test, HelpAndVersion)
{
    Outcome o = Run({"--version"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, std::string("p8r5262-cli ") + P8_VERSION + "\n");

    o = Run({"--help"});
    EXPECT_EQ(o.status, 0);
    for (const char* command : {"ports", "connect", "input", "output", "trigger", "read-config", "write-config",
                                "firmware", "modes", "report"})
        EXPECT_NE(o.out.find(std::string("\n  ") + command + " "), std::string::npos) << command;

    // A command's own help names its own options, not another's.
    o = Run({"--port", "COM1", "write-config", "--help"});
    EXPECT_EQ(o.status, 0);
    EXPECT_NE(o.out.find("Usage: p8r5262-cli write-config"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("--in FILE"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("--set KEY=VALUE"), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find("--out"), std::string::npos) << o.out;
    EXPECT_EQ(sim->Request_Count(), 0u);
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
        Status_Case{"UnknownCommand", {"--port", "COM1", "blink"}, nullptr, 2, "unknown command: blink"},
        Status_Case{"UnknownOption", {"--fast", "connect"}, nullptr, 2, "not expected: --fast"},
        Status_Case{"OptionOfAnotherCommand", {"--port", "COM1", "connect", "--out", "x.json"}, nullptr, 2,
                    "not expected: x.json --out"},
        Status_Case{"MissingValue", {"connect", "--port"}, nullptr, 2, "--port: 1 required COMn|SLOT missing"},
        Status_Case{"NoImage", {"--port", "COM1", "firmware"}, nullptr, 2, "image is required"},
        Status_Case{"NoSuchImage", {"--port", "COM1", "firmware", "newest"}, nullptr, 2, "newest not in"},
        Status_Case{"RepeatWithAShortCommand", {"--port", "COM1", "--repeat", "connect"}, nullptr, 2,
                    "--repeat, --record and several --port go with write-config and firmware only"},
        Status_Case{"UsbOnlyOverTtl", {"--port", "COM1", "--ttl", "firmware", "standard"}, nullptr, 2, "USB only"},
        Status_Case{"NoPort", {"connect"}, nullptr, 3, "Serial port cannot be empty "},
        Status_Case{"NotAComName", {"--port", "com1", "input"}, nullptr, 3, "The serial port number is error"},
        Status_Case{"NotAComNameAmongSeveral", {"--port", "COM1", "--port", "com2", "firmware", "quick"}, nullptr, 3,
                    "com2: The serial port number is error"},
        Status_Case{"APortTwice", {"--port", "COM1", "--port", "COM1", "firmware", "quick"}, nullptr, 2,
                    "--port given twice: COM1"},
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
        {{"--in", Write_File("twice.json", "{" + whole + ", \"delay_a\": 5, \"delay_a\": 6}")},
         "key \"delay_a\" appears twice"},
        {{"--in", Write_File("leading_zero.json", "{" + whole + ", \"delay_a\": 05}")}, "not a JSON object"},
        {{"--in", Write_File("brackets.json", "{" + whole + ", \"delay_a\": [5}")}, "not a JSON object"},
        {{"--set", "delay_a=05"}, "key \"delay_a\" must be a whole number"},
        {{"--in", dir + "/none.json"}, "cannot read the file"},
        // A configuration is a few hundred bytes: a larger file is not read to its end.
        {{"--in", Write_File("padded.json", "{" + whole + ", \"delay_a\": 5}" + std::string(65536, ' '))},
         "larger than 65536 bytes"},
        {{"--in", "/dev/zero"}, "/dev/zero: larger than 65536 bytes"},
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

// A file saved by Windows Notepad begins with a byte-order mark.
TEST_F(Cli_Test, ConfigurationFileWithAByteOrderMarkIsRead)
{
    const std::string file = Write_File("notepad.json", "\xEF\xBB\xBF{\"input_polarity\": 0, \"output_polarity\": 0, "
                                                        "\"mode\": \"1000\", \"time_base_a\": 2, \"delay_a\": 42, "
                                                        "\"time_base_c\": 2, \"delay_c\": 5, \"loop_l\": 0, "
                                                        "\"clock_calibration\": 50}\r\n");
    const Outcome o = Run({"--port", "COM1", "write-config", "--in", file});
    EXPECT_EQ(o.status, 0) << o.err;
    const Config_Parameters p = Defaults_With_Delay_A(42);
    EXPECT_EQ(sim->Copy(1), Copy_With(p));
}

// --json prints one valid JSON object whatever the line holds: bytes that are no UTF-8, a
// usage error before --json, a refused configuration.
TEST_F(Cli_Test, JsonOutputIsAlwaysOneValidObject)
{
    const std::string bad_file = Write_File("bad.json", "{\"delay_a\": 5");
    struct Case
    {
        std::vector<std::string> arguments;
        int status;
        const char* port; // as echoed, when echoed
    } cases[] = {
        {{"--json", "--port", "COM\xff", "connect"}, 3, "COM\xEF\xBF\xBD"},
        {{"--port", "COM1\xc3", "--json", "input"}, 3, "COM1\xEF\xBF\xBD"},
        {{"--fast", "--json", "connect"}, 2, nullptr},
        {{"--port", "COM1", "output", "sideways", "--json"}, 2, nullptr},
        {{"--port", "COM1", "--json", "write-config", "--in", bad_file}, 2, nullptr},
    };
    for (const Case& c : cases)
    {
        const Outcome o = Run(c.arguments);
        EXPECT_EQ(o.status, c.status) << c.arguments[1];
        ASSERT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 1) << o.out;
        const nlohmann::json object = nlohmann::json::parse(o.out, nullptr, false);
        ASSERT_TRUE(object.is_object()) << o.out;
        EXPECT_EQ(object["exit_status"], c.status) << o.out;
        EXPECT_FALSE(object["message"].get<std::string>().empty()) << o.out;
        if (c.port)
        {
            EXPECT_EQ(object["port"], c.port) << o.out;
        }
    }
    EXPECT_EQ(sim->Request_Count(), 0u);
}

// The example configuration block as --out saves it.
const std::string Example_Config_Json =
    "{\"input_polarity\": 0, \"output_polarity\": 0, \"mode\": \"1000\", \"time_base_a\": 2, \"delay_a\": 10, "
    "\"time_base_c\": 2, \"delay_c\": 5, \"loop_l\": 0, \"clock_calibration\": 50}\n";

// --out is checked before the module is touched; a file that still cannot be written after
// the read does not lose the configuration: it goes to standard output, status 6.
TEST_F(Cli_Test, ReadConfigNeverLosesWhatItRead)
{
    Outcome o = Run({"--port", "COM1", "read-config", "--out", dir + "/missing/config.json"});
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("cannot write the file " + dir + "/missing/config.json"), std::string::npos) << o.err;
    EXPECT_EQ(sim->Request_Count(), 0u);

    const std::string folder = dir + "/vanishing";
    fs::create_directory(folder);
    Cli_Process reading({"--port", "COM1", "read-config", "--out", folder + "/config.json"}, dir);
    ASSERT_TRUE(sim->Wait_For_Requests(1, 5s));
    // The check left nothing behind, so the folder can go.
    ASSERT_TRUE(fs::remove(folder));
    o = reading.Wait(60000);
    EXPECT_EQ(o.status, 6) << o.err;
    EXPECT_EQ(o.out, Example_Config_Json);
    EXPECT_NE(o.err.find("the configuration follows on standard output"), std::string::npos) << o.err;
}

// A file that cannot be replaced after the read (here its folder takes no new entry, which
// stops root too) stays as it was: --out never truncates the old file first, and leaves no
// temporary file. The configuration goes to standard output, status 6, as above.
TEST_F(Cli_Test, ReadConfigKeepsTheOldFileWhenItCannotReplaceIt)
{
    const std::string folder = dir + "/kept";
    fs::create_directory(folder);
    const std::string file = folder + "/config.json";
    const std::string old(4000, 'o');
    std::ofstream(file, std::ios::binary) << old;
    const std::string lock = "chattr +i '" + folder + "' 2>/dev/null";
    // Locked once the read has begun: the check before the read would have found it.
    Cli_Process reading({"--port", "COM1", "read-config", "--out", file}, dir);
    ASSERT_TRUE(sim->Wait_For_Requests(1, 5s));
    if (std::system(lock.c_str()) != 0)
        GTEST_SKIP() << "chattr +i is not available here";
    const Outcome o = reading.Wait(60000);
    [[maybe_unused]] const int unlocked = std::system(("chattr -i '" + folder + "'").c_str());
    EXPECT_EQ(o.status, 6) << o.err;
    EXPECT_NE(o.err.find("cannot write the file " + file + "; the configuration follows on standard output"),
              std::string::npos)
        << o.err;
    EXPECT_NE(o.out.find("\"mode\": \"1000\""), std::string::npos) << o.out;
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// The check before the read tries what the save will do: a file is made and removed beside the
// target, so a folder that takes no new entry (immutable: that stops root too, which a
// read-only folder does not) is found before the module is touched, and nothing is left.
TEST_F(Cli_Test, ReadConfigFindsAFolderThatTakesNoNewEntryBeforeTheRead)
{
    const std::string folder = dir + "/locked";
    fs::create_directory(folder);
    const std::string file = folder + "/config.json";
    std::ofstream(file, std::ios::binary) << "old";
    if (std::system(("chattr +i '" + folder + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "chattr +i is not available here";
    const Outcome o = Run({"--port", "COM1", "read-config", "--out", file});
    [[maybe_unused]] const int unlocked = std::system(("chattr -i '" + folder + "'").c_str());
    EXPECT_EQ(o.status, 2) << o.err;
    EXPECT_NE(o.err.find("cannot write the file " + file + ": Operation not permitted"), std::string::npos) << o.err;
    EXPECT_EQ(sim->Request_Count(), 0u);
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// What stands at --out decides what the save does: a device is written through and stays the
// device it was (a copy of /dev/null, made with mknod: the system's own is not put at risk); a
// link to a file that does not exist yet stays a link, and the file is made where it leads,
// relative to the link's folder. A read that fails leaves such a link and its folder as they
// were.
TEST_F(Cli_Test, ReadConfigSavesThroughADeviceAndALinkToNothingYet)
{
    const std::string links = dir + "/links";
    fs::create_directories(links);
    fs::create_directories(dir + "/saved");
    const std::string link = links + "/config.json";
    fs::create_symlink("../saved/config.json", link);
    const auto entries = [this] {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(dir))
            if (entry.path().filename().string().compare(0, 3, "COM") != 0) // the simulator's port
                names.push_back(entry.path().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = entries();
    // No module on COM7: the command fails after its check.
    Outcome o = Run({"--port", "COM7", "read-config", "--out", link});
    EXPECT_EQ(o.status, 3) << o.err;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(entries(), before);

    o = Run({"--port", "COM1", "read-config", "--out", link});
    EXPECT_EQ(o.status, 0) << o.err;
    ASSERT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "../saved/config.json");
    std::ifstream in(dir + "/saved/config.json", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
              Example_Config_Json);

    const std::string device = dir + "/null";
    if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "mknod is not allowed here: --out on a device was not tried";
    const std::vector<std::string> with_device = entries();
    o = Run({"--port", "COM1", "read-config", "--out", device});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "Read Configs successful\n");
    struct stat status = {};
    ASSERT_EQ(lstat(device.c_str(), &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
    EXPECT_EQ(status.st_rdev, makedev(1, 3));
    EXPECT_EQ(entries(), with_device);
}

// An operation that fails inside ends with its reason, for the tool to print, not a bare code;
// also after it has shown a status on its way (restarting the port, the port restarted,
// verifying the model), which is no result and never a success.
struct Inside_Failure_Case
{
    const char* name;
    uint16_t start;
    int32_t after_status; // 0: after the first request
};

void PrintTo(const Inside_Failure_Case& c, std::ostream* out)
{
    *out << c.name;
}

// A host whose next pass fails inside (it cannot allocate its receive buffer) once the
// operation has shown the status, or has sent its first request.
class Breaking_Host : public Headless_Host
{
public:
    explicit Breaking_Host(int32_t after_status) : Headless_Host(Options{}), m_after_status(after_status) {}
    void Send(const uint8_t* bytes, int count) override
    {
        Headless_Host::Send(bytes, count);
        if (m_after_status == 0)
            Protocol_Engine().m_buffer_size = -1;
    }
    void Result(int32_t code) override
    {
        Headless_Host::Result(code);
        if (code == m_after_status)
            Protocol_Engine().m_buffer_size = -1;
    }

private:
    const int32_t m_after_status;
};

class Inside_Failure : public Cli_Test, public ::testing::WithParamInterface<Inside_Failure_Case>
{
};

TEST_P(Inside_Failure, EndsTheOperationWithItsReason)
{
    const Inside_Failure_Case& c = GetParam();
    setenv("P8R5262_PORT_DIR", dir.c_str(), 1);
    Breaking_Host host(c.after_status);
    const int32_t code = host.Run(c.start, "COM1", Link_Way::USB);
    EXPECT_EQ(code, 0);
    EXPECT_NE(host.Failure().find(": Internal failure: "), std::string::npos) << host.Failure();
    EXPECT_FALSE(host.Port().Is_Open());
}

INSTANTIATE_TEST_SUITE_P(
    Cli_Test, Inside_Failure,
    ::testing::Values(Inside_Failure_Case{"ConnectAfterItsRequest", START_CONNECT, 0},
                      Inside_Failure_Case{"ReadConfigsAfterRestartingThePort", START_READ_CONFIGS, 101},
                      Inside_Failure_Case{"WriteConfigsAfterThePortRestarted", START_WRITE_CONFIGS, 102},
                      Inside_Failure_Case{"ReadConfigsAfterVerifyingTheModel", START_READ_CONFIGS, 103}),
    [](const ::testing::TestParamInfo<Inside_Failure_Case>& info) { return std::string(info.param.name); });

// A status is never success, also where a caller finds one as the last word.
TEST(Result_Kinds, OnlyASuccessResultIsSuccess)
{
    for (int32_t code = 1; code <= 8; ++code)
        EXPECT_EQ(Exit_Of(code), Exit_Success) << code;
    for (const int32_t code : {101, 102, 103, 9, 100})
        EXPECT_EQ(Exit_Of(code), Exit_Internal) << code;
}

// ---------------------------------------------------------------- wrong answers

// A module that answers every request, but never with what the request waits for, gets no
// more time than a silent one: the request goes out five times, then the resend limit. The
// engine's rule for every operation is shown through the window; this case shows that the
// command-line tool passes it on.
struct Wrong_Answer_Case
{
    const char* name;
    std::vector<std::string> arguments;
    std::function<void(Module_Simulator&)> arrange;
    std::vector<uint8_t> repeated;
};

void PrintTo(const Wrong_Answer_Case& c, std::ostream* out)
{
    *out << c.name;
}

class Wrong_Answer : public Cli_Test, public ::testing::WithParamInterface<Wrong_Answer_Case>
{
};

TEST_P(Wrong_Answer, EndsWithTheResendLimit)
{
    const Wrong_Answer_Case& c = GetParam();
    c.arrange(*sim);
    std::vector<std::string> arguments = {"--port", "COM1"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const Outcome o = Run(arguments, 60000);
    EXPECT_EQ(o.status, 4) << o.err;
    EXPECT_NE(o.err.find("The number of resent data exceeds the limit"), std::string::npos) << o.err;
    size_t sent = 0;
    for (const auto& entry : sim->Record())
        sent += entry.is_request && entry.bytes == c.repeated;
    EXPECT_EQ(sent, 5u);
}

std::vector<uint8_t> Text(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::function<void(Module_Simulator&)> Answer_AT_With(const std::string& answer)
{
    return [answer](Module_Simulator& m) { m.Set_AT_Answer(answer); };
}

INSTANTIATE_TEST_SUITE_P(
    Cli_Test, Wrong_Answer,
    ::testing::Values(Wrong_Answer_Case{"ConnectAnsweredBusy", {"connect"}, Answer_AT_With("BUSY"), Text("AT\r\n")}),
    [](const ::testing::TestParamInfo<Wrong_Answer_Case>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- Ctrl+C

// A command that writes nothing stops at once: status 130, and not one request more.
TEST_F(Cli_Test, CtrlCStopsACommandThatWritesNothingAtOnce)
{
    sim->Set_Silent(true);
    const std::vector<std::string> commands[] = {{"connect"}, {"input"}, {"output"}, {"output", "off"},
                                                 {"trigger"}, {"read-config"}};
    for (const auto& command : commands)
    {
        sim->Clear_Record();
        std::vector<std::string> arguments = {"--port", "COM1"};
        arguments.insert(arguments.end(), command.begin(), command.end());
        Cli_Process process(arguments, dir);
        ASSERT_TRUE(sim->Wait_For_Requests(1, 5s)) << command[0];
        process.Interrupt();
        const Outcome o = process.Wait(30000);
        // Its own clean stop (port closed, "stopped" said), not an end by the signal.
        EXPECT_EQ(o.status, 130) << command[0] << ": " << o.err;
        EXPECT_EQ(o.signal, 0) << command[0];
        EXPECT_NE(o.err.find("p8r5262-cli: stopped"), std::string::npos) << o.err;
        // Stopped before its request's time-out: a resend would be due 2 to 3 s after it.
        EXPECT_EQ(sim->Request_Count(), 1u) << command[0];
    }
}

// The first Ctrl+C lets a configuration write finish its module, and says so.
TEST_F(Cli_Test, CtrlCLetsAWriteFinishItsModule)
{
    Cli_Process process({"--port", "COM1", "write-config", "--set", "delay_a=42"}, dir);
    ASSERT_TRUE(sim->Wait_For_Requests(3, 15s)); // "AT+FWU", identify, the first read
    process.Interrupt();
    const Outcome o = process.Wait(60000);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "Write Configs successful\n");
    EXPECT_NE(o.err.find("finishing this module; Ctrl+C again to stop now"), std::string::npos) << o.err;
    const Config_Parameters p = Defaults_With_Delay_A(42);
    EXPECT_EQ(sim->Copy(1), Copy_With(p));
    EXPECT_FALSE(sim->In_Loader());
}

// A second Ctrl+C stops a write at once, even one that would otherwise run on for a while.
TEST_F(Cli_Test, ASecondCtrlCStopsAWriteAtOnce)
{
    sim->Set_Silent(true);
    Cli_Process process({"--port", "COM1", "firmware", "quick"}, dir);
    ASSERT_TRUE(sim->Wait_For_Requests(1, 5s));
    process.Interrupt();
    // Still at work: the identify request follows the reconnect.
    ASSERT_TRUE(sim->Wait_For_Requests(2, 5s));
    EXPECT_NE(process.Err().find("finishing this module; Ctrl+C again to stop now"), std::string::npos);
    // Asked again at each time-out (2 s): the second Ctrl+C waits for none (one request may have
    // been on its way as it came).
    const size_t asked = sim->Request_Count();
    process.Interrupt();
    const Outcome o = process.Wait(30000);
    EXPECT_EQ(o.status, 130) << o.err;
    EXPECT_EQ(o.signal, 0);
    EXPECT_NE(o.err.find("p8r5262-cli: stopped"), std::string::npos) << o.err;
    EXPECT_LE(sim->Request_Count(), asked + 1);
}

} // namespace

namespace
{
using namespace cli_test;

// A port name and a slot (or two slots) that lead to one device would be two stations on one
// module, and so would two spellings of one slot whose socket is empty at the start (the usual
// start of --repeat): refused before a byte is sent. So is a slot that leads to something that
// is no serial device, which is never opened, also in a setup, which names it by its key.
TEST_F(Cli_Test, TwoNamesForOneDeviceAreRefused)
{
    fs::create_directories(dir + "/by-path");
    fs::create_directories(dir + "/fixture");
    const std::string occupied = dir + "/by-path/pci-0000:00:14.0-usb-0:3:1.0";
    const std::string empty = dir + "/by-path/pci-0000:00:14.0-usb-0:4:1.0";
    fs::create_symlink(sim->Device_Path(), occupied);
    fs::create_symlink(empty, dir + "/fixture/station-4");
    fs::create_symlink("/dev/null", dir + "/fixture/null");
    const struct
    {
        std::string first, second;
        std::string message;
    } cases[] = {
        {"COM1", occupied, "--port COM1 and " + occupied + " lead to the same device"},
        {empty, empty + "//", "--port " + empty + " and " + empty + "// name the same slot"},
        {empty, dir + "/by-path/./pci-0000:00:14.0-usb-0:4:1.0",
         "--port " + empty + " and " + dir + "/by-path/./pci-0000:00:14.0-usb-0:4:1.0 name the same slot"},
        {dir + "/fixture/../by-path/pci-0000:00:14.0-usb-0:4:1.0", empty,
         "--port " + dir + "/fixture/../by-path/pci-0000:00:14.0-usb-0:4:1.0 and " + empty + " name the same slot"},
        {dir + "/fixture/station-4", empty,
         "--port " + dir + "/fixture/station-4 and " + empty + " name the same slot"},
        {"COM1", dir + "/fixture/null", "--port " + dir + "/fixture/null (/dev/null): not a serial device"},
    };
    for (const auto& c : cases)
    {
        // Not refused, a station would wait for a module in its empty socket.
        const Outcome o = Run({"--port", c.first, "--port", c.second, "--repeat", "firmware", "quick"}, 10000);
        EXPECT_EQ(o.status, 2) << c.second;
        EXPECT_NE(o.err.find("p8r5262-cli: " + c.message + "\n"), std::string::npos) << o.err;
    }
    // A setup's port is named by its key there, slots counted from 0.
    const std::string setup = Write_File("null.json", R"({"name": "Line", "job": {"command": "firmware", "image": "quick"},
        "slots": [{"name": "A1", "port": "COM1"}, {"name": "A2", "port": ")" + dir + R"(/fixture/null"}],
        "record": "line.jsonl"})");
    const Outcome o = Run({"run", setup}, 10000);
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("p8r5262-cli: slots[1].port " + dir + "/fixture/null (/dev/null): not a serial device\n"),
              std::string::npos)
        << o.err;
    EXPECT_EQ(sim->Request_Count(), 0u);
}

// Stopped, or failed inside, an operation has no result: its object says "result": 0 (no
// code of the table) as module lines and records always have, so that every object has one.
TEST_F(Cli_Test, AnOutcomeWithoutAResultSaysResultZero)
{
    sim->Set_Silent(true);
    Cli_Process process({"--port", "COM1", "--json", "connect"}, dir);
    ASSERT_TRUE(sim->Wait_For_Requests(1, 5s));
    process.Interrupt();
    const Outcome o = process.Wait(3000);
    EXPECT_EQ(o.status, 130) << o.err;
    EXPECT_EQ(o.out, "{\"command\": \"connect\", \"port\": \"COM1\", \"result\": 0, \"message\": \"stopped\", "
                     "\"exit_status\": 130}\n");
}
} // namespace
