// The production line: --repeat on one port, stations on several ports at once, --verify and
// --record, Ctrl+C across stations. The real program in a process of its own against module
// simulators on pseudo-terminals, one per port.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <map>
#include <set>
#include <regex>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/cli_support.h"
#include "cli/outcome.h"
#include "cli/production.h"
#include "platform/digest.h"
#include "stations/report.h"
#include "stations/station.h"
#include "protocol/config_block.h"
#include "sim/module_simulator.h"

namespace
{
using namespace cli_test;

// ---------------------------------------------------------------- production line

// Three modules one after another on the same port; Ctrl+C while the third is written ends the
// run once it is done, never in the middle of a module.
TEST_F(Cli_Test, RepeatWritesModuleAfterModuleAndStopsCleanly)
{
    Cli_Process line({"--port", "COM1", "--repeat", "write-config", "--set", "delay_a=42"}, dir);
    std::vector<std::unique_ptr<Module_Simulator>> modules;
    const Config_Parameters p = Defaults_With_Delay_A(42);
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
    EXPECT_EQ(o.out, "COM1\t1\tok\tWrite Configs successful\nCOM1\t2\tok\tWrite Configs successful\n"
                     "COM1\t3\tok\tWrite Configs successful\n");
    EXPECT_NE(o.err.find("modules 3, failed 0"), std::string::npos) << o.err;
}


// ---------------------------------------------------------------- one module is written once

struct Stays_Case
{
    const char* name;
    std::vector<std::string> command;
    std::chrono::milliseconds silence; // after its line
};

void PrintTo(const Stays_Case& c, std::ostream* out)
{
    *out << c.name;
}

class Repeat_Module_Stays : public Cli_Test, public ::testing::WithParamInterface<Stays_Case>
{
};

// A finished module that stays on its USB port but is silent for a while (slow to answer
// again, slow to start its new program) is still the same module: it is written once. It is
// gone once its port goes away, and the next module is written.
TEST_P(Repeat_Module_Stays, IsWrittenOnce)
{
    const Stays_Case& c = GetParam();
    std::vector<std::string> arguments = {"--port", "COM1", "--repeat"};
    arguments.insert(arguments.end(), c.command.begin(), c.command.end());
    Cli_Process line(arguments, dir);
    ASSERT_TRUE(Wait_For_Lines(line, 1, 60s)) << line.Err();
    const int restarts = sim->Restart_Count();
    sim->Set_Silent(true);
    std::this_thread::sleep_for(c.silence);
    sim->Set_Silent(false);
    std::this_thread::sleep_for(5s);
    EXPECT_EQ(sim->Restart_Count(), restarts) << "written again";
    EXPECT_EQ(line.Lines(), 1);

    // Unplugged: the port goes; the next module comes.
    Swap_Module();
    ASSERT_TRUE(Wait_For_Lines(line, 2, 60s)) << line.Err();
    line.Interrupt();
    const Outcome o = line.Wait(15000);
    EXPECT_EQ(o.status, 0) << o.err;
    ASSERT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 2) << o.out;
    EXPECT_EQ(o.out.substr(0, 10), "COM1\t1\tok\t");
    EXPECT_EQ(o.out.substr(o.out.find('\n') + 1, 10), "COM1\t2\tok\t");
    EXPECT_NE(o.err.find("modules 2, failed 0"), std::string::npos) << o.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cli_Test, Repeat_Module_Stays,
    ::testing::Values(Stays_Case{"SilentAfterItsWrite", {"write-config", "--set", "delay_a=42"}, 1500ms},
                      Stays_Case{"SlowToStartItsNewFirmware", {"firmware", "quick"}, 4000ms}),
    [](const ::testing::TestParamInfo<Stays_Case>& info) { return std::string(info.param.name); });

// A quick hand: the next module is plugged in 300 ms after the last was pulled out. The port's
// absence is caught all the same, and the next module written.
TEST_F(Cli_Test, RepeatSeesAQuickSwap)
{
    Cli_Process line({"--port", "COM1", "--repeat", "firmware", "quick"}, dir);
    ASSERT_TRUE(Wait_For_Lines(line, 1, 60s)) << line.Err();
    std::this_thread::sleep_for(1s);
    Swap_Module(300ms);
    ASSERT_TRUE(Wait_For_Lines(line, 2, 40s)) << line.Err();
    line.Interrupt();
    const Outcome o = line.Wait(15000);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find("COM1: modules 2, failed 0"), std::string::npos) << o.err;
}

// On a port that stays when the module is taken away (an adapter's), a module is gone only
// after 8 s of silence in a row: a short silence is the same module; after a long one the
// next module is written.
TEST_F(Cli_Test, RepeatOnAPortThatStaysWaitsForLongSilence)
{
    Cli_Process line({"--port", "COM1", "--repeat", "write-config", "--set", "delay_a=42"}, dir);
    ASSERT_TRUE(Wait_For_Lines(line, 1, 60s)) << line.Err();
    const int restarts = sim->Restart_Count();
    sim->Set_Silent(true);
    std::this_thread::sleep_for(2s);
    sim->Set_Silent(false);
    std::this_thread::sleep_for(4s);
    EXPECT_EQ(sim->Restart_Count(), restarts) << "written again";
    // Taken away; the next module, holding the example configuration, is put on 10 s later.
    const auto away = Clock::now();
    sim->Set_Silent(true);
    sim->Set_Copy(1, Example_Config_Block());
    sim->Set_Copy(2, Example_Config_Block());
    sim->Clear_Record();
    std::this_thread::sleep_for(10s);
    sim->Set_Silent(false);
    ASSERT_TRUE(Wait_For_Lines(line, 2, 60s)) << line.Err();
    line.Interrupt();
    const Outcome o = line.Wait(15000);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find("modules 2, failed 0"), std::string::npos) << o.err;
    // Its write began after the 10 s, and it holds what was written.
    const auto record = sim->Record();
    const auto loader = std::find_if(record.begin(), record.end(), [](const Module_Simulator::Record_Entry& e) {
        return e.is_request && e.bytes == Text("AT+FWU\r\n");
    });
    ASSERT_NE(loader, record.end());
    EXPECT_GE(loader->time - away, 10s);
    EXPECT_NE(sim->Copy(1), Example_Config_Block());
}

// ---------------------------------------------------------------- stations

// Cli_Test with more modules, on COM2, COM3, ... of the same port folder.
class Stations_Test : public Cli_Test
{
protected:
    Module_Simulator& Add_Module(int port)
    {
        more.push_back(std::make_unique<Module_Simulator>(dir, port));
        EXPECT_TRUE(more.back()->Start());
        return *more.back();
    }
    void TearDown() override
    {
        more.clear();
        Cli_Test::TearDown();
    }

    // The JSON objects of standard output, one a line.
    static std::vector<nlohmann::json> Objects(const std::string& out)
    {
        std::vector<nlohmann::json> objects;
        size_t at = 0;
        for (size_t end; (end = out.find('\n', at)) != std::string::npos; at = end + 1)
            objects.push_back(nlohmann::json::parse(out.substr(at, end - at)));
        return objects;
    }
    std::vector<nlohmann::json> Record(const std::string& path) const
    {
        std::ifstream file(path);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        return Objects(text);
    }

    // Once the program holds its record open (and, with `started`, has written its run's start
    // there), the disk is full for its files (their size limit is 0), though they open: every
    // write to one fails. The record is the first such write, after a module. Not sooner: a
    // sanitizer's run-time writes files of its own as it starts.
    static void Disk_Full_Once_The_Record_Is_Open(const Cli_Process& process, const std::string& record,
                                                  bool started = false)
    {
        const std::string fds = "/proc/" + std::to_string(process.Pid()) + "/fd";
        const fs::path target = fs::weakly_canonical(record);
        const auto deadline = Clock::now() + 20s;
        for (bool open = false; !open;)
        {
            ASSERT_LT(Clock::now(), deadline) << "the record was never opened";
            std::error_code error;
            for (const fs::directory_entry& fd : fs::directory_iterator(fds, error))
                open = open || fs::read_symlink(fd.path(), error) == target;
            open = open && (!started || fs::file_size(record, error) > 0);
            if (!open)
                std::this_thread::sleep_for(5ms);
        }
        rlimit limit = {};
        ASSERT_EQ(prlimit(process.Pid(), RLIMIT_FSIZE, nullptr, &limit), 0);
        limit.rlim_cur = 0;
        ASSERT_EQ(prlimit(process.Pid(), RLIMIT_FSIZE, &limit, nullptr), 0);
    }

    std::vector<std::unique_ptr<Module_Simulator>> more;
};

// Four stations at once: a silent module, a module of another model and a module taken away
// during its write fail each on their own; the good one is written and verified. Every module
// has its line and its record. (How fast the good one is among the others, the stations
// benchmark shows.)
TEST_F(Stations_Test, EachStationFailsOrSucceedsOnItsOwn)
{
    Module_Simulator& silent = Add_Module(2);
    Module_Simulator& other_model = Add_Module(3);
    Module_Simulator& taken_away = Add_Module(4);
    silent.Set_Silent(true);
    other_model.Set_Model_Code(0x4102);
    const std::string record = dir + "/record.jsonl";
    Cli_Process run({"--json", "--record", record, "--port", "COM1", "--port", "COM2", "--port", "COM3", "--port",
                     "COM4", "write-config", "--set", "delay_a=42", "--verify"},
                    dir);
    // Taken away in the middle of the read-back.
    ASSERT_TRUE(taken_away.Wait_For_Requests(10, 20s));
    taken_away.Stop();
    const Outcome o = run.Wait(90000);
    EXPECT_EQ(o.status, 5) << "the highest of 0, 4, 5 and 4: " << o.err;

    std::map<std::string, nlohmann::json> modules, summaries;
    for (const nlohmann::json& object : Objects(o.out))
        (object.contains("module") ? modules : summaries)[object["port"]] = object;
    ASSERT_EQ(modules.size(), 4u) << o.out;
    ASSERT_EQ(summaries.size(), 4u) << o.out;
    const struct
    {
        const char* port;
        int result;
        int exit_status;
    } expected[] = {{"COM1", 5, 0}, {"COM2", -204, 4}, {"COM3", -202, 5}, {"COM4", -204, 4}};
    for (const auto& e : expected)
    {
        const nlohmann::json& line = modules[e.port];
        EXPECT_EQ(line["module"], 1) << e.port;
        EXPECT_EQ(line["result"], e.result) << e.port;
        EXPECT_EQ(line["exit_status"], e.exit_status) << e.port;
        EXPECT_EQ(summaries[e.port]["modules"], 1) << e.port;
        EXPECT_EQ(summaries[e.port]["failed"], e.exit_status ? 1 : 0) << e.port;
        EXPECT_EQ(summaries[e.port]["exit_status"], e.exit_status) << e.port;
    }
    EXPECT_EQ(modules["COM1"]["message"], "Write Configs successful");
    EXPECT_EQ(modules["COM1"]["read"]["delay_a"], 42);
    EXPECT_EQ(sim->Copy(1), Copy_With(Defaults_With_Delay_A(42)));
    EXPECT_EQ(sim->Copy(2), Copy_With(Defaults_With_Delay_A(42)));

    const std::vector<nlohmann::json> lines = Record(record);
    std::multiset<std::string> recorded;
    for (const nlohmann::json& line : lines)
        recorded.insert(line["port"].get<std::string>());
    EXPECT_EQ(recorded, (std::multiset<std::string>{"COM1", "COM2", "COM3", "COM4"}));
    for (const nlohmann::json& line : lines)
    {
        const std::string port = line["port"];
        EXPECT_TRUE(std::regex_match(line["time"].get<std::string>(),
                                     std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z")));
        EXPECT_EQ(line["command"], "write-config");
        EXPECT_TRUE(line["variant"].is_null());
        EXPECT_EQ(line["written"]["delay_a"], 42) << port;
        EXPECT_EQ(line["result"], modules[port]["result"]) << port;
        EXPECT_EQ(line["exit_status"], modules[port]["exit_status"]) << port;
        EXPECT_EQ(line["message"], modules[port]["message"]) << port;
        EXPECT_EQ(line.contains("read"), port == "COM1") << port;
    }
}

// With --repeat every station takes module after module on its own and counts its own.
TEST_F(Stations_Test, RepeatingStationsCountTheirOwnModules)
{
    Add_Module(2);
    Cli_Process run({"--repeat", "--port", "COM1", "--port", "COM2", "firmware", "quick"}, dir);
    ASSERT_TRUE(Wait_For_Lines(run, 2, 60s)) << run.Err();
    // The module on COM1 is replaced; COM2's stays.
    Swap_Module();
    ASSERT_TRUE(Wait_For_Lines(run, 3, 60s)) << run.Err();
    run.Interrupt();
    const Outcome o = run.Wait(15000);
    EXPECT_EQ(o.status, 0) << o.err;
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = o.out.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(o.out.substr(at, end - at));
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"COM1\t1\tok\tFirmware Update successful",
                                               "COM1\t2\tok\tFirmware Update successful",
                                               "COM2\t1\tok\tFirmware Update successful"}));
    EXPECT_NE(o.err.find("COM1: modules 2, failed 0"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("COM2: modules 1, failed 0"), std::string::npos) << o.err;
}

// --verify reads the module back and names what it holds that was not meant.
TEST_F(Stations_Test, VerifyCatchesAModuleThatStoresSomethingElse)
{
    // Delay A's low byte in copy 1: 2042 (1 s, 42) is 07 FA; the module keeps FB, 2043.
    sim->Set_Stored_Value(0x1B - 1, 0xFB);
    const Outcome o = Run({"--port", "COM1", "write-config", "--set", "delay_a=42", "--verify"}, 90000);
    EXPECT_EQ(o.status, 7) << o.err;
    EXPECT_NE(o.err.find("Verify failed: copy 1: delay_a meant 42, read 43; check sum does not match"),
              std::string::npos)
        << o.err;
    EXPECT_EQ(o.out, "");
}

// Each record line is written before the station takes its next module: a kill between two
// modules loses none of those finished. (A kill keeps what the system holds in memory for the
// file; that each line is also synced to the disk, this cannot show.)
TEST_F(Stations_Test, TheRecordSurvivesAKillBetweenModules)
{
    const std::string record = dir + "/record.jsonl";
    Cli_Process run({"--repeat", "--record", record, "--port", "COM1", "write-config", "--set", "delay_a=42"}, dir);
    for (int module = 1; module <= 2; ++module)
    {
        ASSERT_TRUE(Wait_For_Lines(run, module, 60s)) << run.Err();
        Swap_Module();
    }
    // The third module is being waited for: the program is killed, no chance to tidy up.
    ASSERT_TRUE(sim->Wait_For_Requests(1, 10s));
    kill(run.Pid(), SIGKILL);
    run.Wait(5000);
    // The run's start, then its modules; no end, since it never ended.
    const std::vector<nlohmann::json> lines = Record(record);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0]["event"], "start");
    EXPECT_EQ(lines[1]["module"], 1);
    EXPECT_EQ(lines[2]["module"], 2);
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ(lines[i]["exit_status"], 0);
}

// A record file that cannot be opened is refused before the first byte.
TEST_F(Stations_Test, ARecordThatCannotBeOpenedSendsNothing)
{
    const Outcome o = Run({"--record", dir + "/missing/record.jsonl", "--port", "COM1", "firmware", "quick"});
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("cannot open the record file"), std::string::npos) << o.err;
    EXPECT_EQ(sim->Request_Count(), 0u);
}

// The first Ctrl+C lets every station finish its module; the second stops them all at once.
TEST_F(Stations_Test, CtrlCFinishesTheModulesInHandThenStopsAtOnce)
{
    Module_Simulator& second = Add_Module(2);
    Cli_Process run({"--port", "COM1", "--port", "COM2", "write-config", "--set", "delay_a=42"}, dir);
    ASSERT_TRUE(sim->Wait_For_Requests(3, 15s));
    ASSERT_TRUE(second.Wait_For_Requests(3, 15s));
    run.Interrupt();
    Outcome o = run.Wait(60000);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find("finishing the modules in hand; Ctrl+C again to stop now"), std::string::npos) << o.err;
    EXPECT_EQ(sim->Copy(1), Copy_With(Defaults_With_Delay_A(42)));
    EXPECT_EQ(second.Copy(1), Copy_With(Defaults_With_Delay_A(42)));

    sim->Set_Silent(true);
    second.Set_Silent(true);
    sim->Clear_Record();
    second.Clear_Record();
    Cli_Process stopped({"--port", "COM1", "--port", "COM2", "firmware", "standard"}, dir);
    ASSERT_TRUE(sim->Wait_For_Requests(1, 5s));
    ASSERT_TRUE(second.Wait_For_Requests(1, 5s));
    stopped.Interrupt();
    std::this_thread::sleep_for(500ms);
    // The modules are asked again at each of their time-outs (2 s): the second Ctrl+C waits for
    // none (one request may have been on its way as it came).
    const size_t asked = sim->Request_Count();
    const size_t second_asked = second.Request_Count();
    stopped.Interrupt();
    o = stopped.Wait(30000);
    EXPECT_EQ(o.status, 130) << o.err;
    EXPECT_EQ(o.signal, 0);
    EXPECT_NE(o.err.find("COM1: modules 1, failed 1, stopped"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("COM2: modules 1, failed 1, stopped"), std::string::npos) << o.err;
    EXPECT_LE(sim->Request_Count(), asked + 1);
    EXPECT_LE(second.Request_Count(), second_asked + 1);
}

// A progress line per station where a person watches, redrawn in place; in a pipe nothing but
// the module lines.
TEST_F(Stations_Test, ProgressLinesOnlyOnATerminal)
{
    Add_Module(2);
    const std::vector<std::string> arguments = {"--port", "COM1", "--port", "COM2", "firmware", "quick"};
    Cli_Process watched(arguments, dir, true);
    Outcome o = watched.Wait(60000);
    EXPECT_EQ(o.status, 0) << o.err;
    for (const char* line : {"COM1  module 1  [", "COM2  module 1  [", "\x1b[2A"})
        EXPECT_NE(o.err.find(line), std::string::npos) << line;
    EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 2) << o.out;

    o = Run(arguments);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err.find("module 1  ["), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find('\x1b'), std::string::npos) << o.err;
    EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 2) << o.out;
}

} // namespace

// ---------------------------------------------------------------- nothing lost on a stop

namespace
{
using namespace cli_test;

// Waits until the module has received `count` requests that are these bytes.
bool Wait_For_Request(const Module_Simulator& module, const std::vector<uint8_t>& bytes, size_t count,
                      std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    for (;;)
    {
        size_t seen = 0;
        for (const auto& entry : module.Record())
            seen += entry.is_request && entry.bytes == bytes;
        if (seen >= count)
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
}

const std::vector<uint8_t> Loader_Request = Text("AT+FWU\r\n");
} // namespace

// A record line that cannot be written stops every station, not only its own: each finishes
// the module in hand and takes no further one, and no module appears on standard output
// without its record line. The modules are told on standard error with their record lines,
// and so is the run's end.
TEST_F(Stations_Test, ARecordThatFailsStopsEveryStationAfterTheModulesInHand)
{
    Module_Simulator& second = Add_Module(2);
    const std::string record = dir + "/record.jsonl";
    Cli_Process run({"--repeat", "--record", record, "--port", "COM1", "--port", "COM2", "write-config", "--set",
                     "delay_a=42"},
                    dir);
    Disk_Full_Once_The_Record_Is_Open(run, record, true);
    const Outcome o = run.Wait(90000);
    ASSERT_NE(o.status, -1) << "still taking modules: " << run.Err();
    EXPECT_EQ(o.status, 6) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find("cannot write the record; finishing the modules in hand, then stopping"), std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find("not in the record: {\"time\": "), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("\"port\": \"COM1\", \"module\": 1"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("\"port\": \"COM2\", \"module\": 1"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("\"event\": \"end\""), std::string::npos) << o.err;
    EXPECT_EQ(sim->Copy(1), Copy_With(Defaults_With_Delay_A(42)));
    EXPECT_EQ(second.Copy(1), Copy_With(Defaults_With_Delay_A(42)));
    const std::vector<nlohmann::json> lines = Record(record);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["event"], "start");
}

// A run whose start cannot be written takes no module: the start is told on standard error as
// any line that is not in the record, status 6, and nothing is sent.
TEST_F(Stations_Test, ARunWhoseStartCannotBeWrittenTakesNoModule)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's run-time writes files of its own before the program ignores the size limit";
#endif
    // The record as an earlier run left it, and no file may grow beyond its size: the run's
    // claims (smaller files of their own) are made, its start line is not.
    const std::string record = dir + "/record.jsonl";
    {
        std::ofstream earlier(record);
        for (int i = 0; i < 8; ++i)
            earlier << R"({"time": "2026-12-13T08:00:00Z", "operator": "", "event": "start", "setup": ""})" << "\n";
    }
    const std::string size = std::to_string(fs::file_size(record));
    Cli_Process run({"--repeat", "--record", record, "--port", "COM1", "write-config", "--set", "delay_a=42"}, dir,
                    false, "en_US.UTF-8", false, 0, {"/usr/bin/prlimit", "--fsize=" + size});
    const Outcome o = run.Wait(30000);
    EXPECT_EQ(o.status, 6) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find("p8r5262-cli: not in the record: {\"time\": "), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("\"event\": \"start\""), std::string::npos) << o.err;
    EXPECT_EQ(sim->Request_Count(), 0u);
}

// One module on one port is reported as a single command is, also when its record line cannot
// be written: with --json still the one object, not saved (status 6), and the line that is
// not in the record on standard error.
TEST_F(Stations_Test, ASingleModuleWhoseRecordFailsIsStillReported)
{
    for (const bool json : {true, false})
    {
        const std::string record = dir + "/record.jsonl";
        std::vector<std::string> arguments = {"--record", record, "--port", "COM1", "write-config", "--set",
                                              "delay_a=42"};
        if (json)
            arguments.insert(arguments.begin(), "--json");
        Cli_Process run(arguments, dir);
        Disk_Full_Once_The_Record_Is_Open(run, record);
        const Outcome o = run.Wait(60000);
        EXPECT_EQ(o.status, 6) << o.err;
        EXPECT_NE(o.err.find("not in the record: {\"time\": "), std::string::npos) << o.err;
        if (json)
        {
            const std::vector<nlohmann::json> objects = Objects(o.out);
            ASSERT_EQ(objects.size(), 1u) << o.out;
            EXPECT_EQ(objects[0]["exit_status"], 6) << o.out;
            EXPECT_EQ(objects[0]["message"], "Write Configs successful; but not in the record") << o.out;
        }
        else
        {
            EXPECT_EQ(o.out, "");
            EXPECT_NE(o.err.find("p8r5262-cli: Write Configs successful; but not in the record\n"), std::string::npos)
                << o.err;
        }
        EXPECT_EQ(sim->Copy(1), Copy_With(Defaults_With_Delay_A(42)));
        fs::remove(record);
    }
}

// A line that went into the record whole but that the disk did not confirm is said as what it
// is: written, not confirmed, not to be added again (it is in the file, once); the module is
// still not saved as promised (status 6).
TEST_F(Stations_Test, ALineTheDiskDidNotConfirmIsSaidAsWritten)
{
#ifndef P8_FAIL_FSYNC
    GTEST_SKIP() << "no preloaded disk under a sanitizer";
#else
    const std::string record = dir + "/record.jsonl";
    Cli_Process run({"--json", "--record", record, "--port", "COM1", "write-config", "--set", "delay_a=42"}, dir,
                    false, "en_US.UTF-8", false, 0, {"/usr/bin/env", std::string("LD_PRELOAD=") + P8_FAIL_FSYNC});
    const Outcome o = run.Wait(60000);
    EXPECT_EQ(o.status, 6) << o.err;
    EXPECT_NE(o.err.find("written to the record, but the disk did not confirm it (do not add it again): {\"time\": "),
              std::string::npos)
        << o.err;
    EXPECT_EQ(o.err.find("not in the record"), std::string::npos) << o.err;
    const std::vector<nlohmann::json> objects = Objects(o.out);
    ASSERT_EQ(objects.size(), 1u) << o.out;
    EXPECT_EQ(objects[0]["message"], "Write Configs successful; written to the record, but the disk did not confirm it");
    std::ifstream in(record);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(lines[0])["module"], 1);
#endif
}

// A record is a file on a disk, the only place where a line can be on the disk before the next
// module: a device or a FIFO (read or not) is refused before the first byte, named with the
// reason, and never opened; with --json as the one object.
TEST_F(Stations_Test, ARecordThatIsNoFileIsRefusedBeforeTheFirstByte)
{
    const std::string fifo = dir + "/record.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string read_fifo = dir + "/read.fifo";
    ASSERT_EQ(mkfifo(read_fifo.c_str(), 0600), 0);
    const int reader = open(read_fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    for (const std::string& record : {std::string("/dev/null"), fifo, read_fifo})
        for (const bool json : {false, true})
        {
            std::vector<std::string> arguments = {"--record", record, "--port", "COM1", "firmware", "quick"};
            if (json)
                arguments.insert(arguments.begin(), "--json");
            const Outcome o = Run(arguments, 10000);
            EXPECT_EQ(o.status, 2) << record << o.err;
            const std::string message = "the record " + record + " is not a file";
            EXPECT_NE(o.err.find(message), std::string::npos) << o.err;
            if (json)
            {
                const std::vector<nlohmann::json> objects = Objects(o.out);
                ASSERT_EQ(objects.size(), 1u) << o.out;
                EXPECT_EQ(objects[0]["exit_status"], 2) << o.out;
                EXPECT_NE(objects[0]["message"].get<std::string>().find(message), std::string::npos) << o.out;
            }
            else
            {
                EXPECT_EQ(o.out, "") << record;
            }
        }
    char byte;
    EXPECT_EQ(read(reader, &byte, 1), 0) << "the FIFO was written to";
    close(reader);
    EXPECT_EQ(sim->Request_Count(), 0u);
}

// A hang-up (the terminal closed, the ssh link lost) is a first Ctrl+C: the modules in hand
// are finished, not cut off half written.
TEST_F(Stations_Test, AHangUpFinishesTheModulesInHand)
{
    Module_Simulator& second = Add_Module(2);
    const std::string record = dir + "/record.jsonl";
    Cli_Process run({"--record", record, "--port", "COM1", "--port", "COM2", "write-config", "--set", "delay_a=42"},
                    dir);
    ASSERT_TRUE(sim->Wait_For_Requests(3, 15s));
    ASSERT_TRUE(second.Wait_For_Requests(3, 15s));
    run.Hang_Up();
    const Outcome o = run.Wait(60000);
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find("finishing the modules in hand; Ctrl+C again to stop now"), std::string::npos) << o.err;
    for (Module_Simulator* module : {sim.get(), &second})
    {
        EXPECT_EQ(module->Copy(1), Copy_With(Defaults_With_Delay_A(42)));
        EXPECT_FALSE(module->In_Loader());
    }
    EXPECT_EQ(Record(record).size(), 2u);
}

// A reader that closes the pipe (`| head`) is no reason to leave a module half written: the
// modules in hand are finished and recorded, and no further one is taken.
TEST_F(Stations_Test, AClosedStandardOutputFinishesTheModulesInHand)
{
    // COM2's module takes longer to restart: it is in hand when COM1's line finds no reader.
    Module_Simulator& second = Add_Module(2);
    second.Set_Restart_Delay(3s);
    const std::string record = dir + "/record.jsonl";
    Cli_Process run({"--repeat", "--record", record, "--port", "COM1", "--port", "COM2", "write-config", "--set",
                     "delay_a=42"},
                    dir, false, "en_US.UTF-8", true);
    const Outcome o = run.Wait(90000);
    ASSERT_NE(o.status, -1) << "still taking modules: " << run.Err();
    EXPECT_EQ(o.signal, 0) << o.err;
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find("standard output is closed; finishing the modules in hand, then stopping"),
              std::string::npos)
        << o.err;
    for (Module_Simulator* module : {sim.get(), &second})
    {
        EXPECT_EQ(module->Copy(1), Copy_With(Defaults_With_Delay_A(42)));
        EXPECT_FALSE(module->In_Loader());
    }
    std::multiset<std::string> recorded;
    for (const nlohmann::json& line : Record(record))
        if (line.contains("module"))
            recorded.insert(line["port"].get<std::string>());
    EXPECT_EQ(recorded, (std::multiset<std::string>{"COM1", "COM2"}));
}

// A second Ctrl+C during the read-back of --verify: the module was written, so it is reported
// and recorded as stopped, with what was written.
TEST_F(Stations_Test, AModuleStoppedInItsReadBackIsReportedAndRecorded)
{
    const std::string record = dir + "/record.jsonl";
    Cli_Process run({"--record", record, "--port", "COM1", "write-config", "--set", "delay_a=42", "--verify"}, dir);
    // The read-back begins with the second loader request.
    ASSERT_TRUE(Wait_For_Request(*sim, Loader_Request, 2, 60s));
    run.Interrupt();
    std::this_thread::sleep_for(200ms);
    run.Interrupt();
    const Outcome o = run.Wait(5000);
    EXPECT_EQ(o.status, 130) << o.err;
    EXPECT_EQ(o.signal, 0);
    EXPECT_NE(o.err.find("p8r5262-cli: stopped"), std::string::npos) << o.err;
    const std::vector<nlohmann::json> lines = Record(record);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["port"], "COM1");
    EXPECT_EQ(lines[0]["exit_status"], 130);
    EXPECT_EQ(lines[0]["result"], 5);
    EXPECT_EQ(lines[0]["message"], "verify: stopped");
    EXPECT_EQ(lines[0]["written"]["delay_a"], 42);
    EXPECT_FALSE(lines[0].contains("read"));
}

// A station's exit status is the worst of its modules', in the order of the numbers as among
// stations: a verify failure (7) then a module that does not come back (5) gives 7.
TEST_F(Stations_Test, AStationsStatusIsItsWorstNotItsLast)
{
    sim->Set_Stored_Value(0x1B - 1, 0xFB);
    Cli_Process run({"--repeat", "--port", "COM1", "write-config", "--set", "delay_a=42", "--verify"}, dir);
    ASSERT_TRUE(Wait_For_Lines(run, 1, 90s)) << run.Err();
    sim->Stop();
    std::this_thread::sleep_for(1s);
    sim = std::make_unique<Module_Simulator>(dir, 1);
    sim->Set_No_Comeback(true);
    ASSERT_TRUE(sim->Start());
    ASSERT_TRUE(Wait_For_Lines(run, 2, 60s)) << run.Err();
    run.Interrupt();
    const Outcome o = run.Wait(15000);
    EXPECT_NE(o.out.find("COM1\t1\tFAILED\tVerify failed"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("COM1\t2\tFAILED\t"), std::string::npos) << o.out;
    EXPECT_EQ(o.status, 7) << o.err;
}

// ---------------------------------------------------------------- one station in this process

namespace
{
// Where a station reports: what it was told, and on the first report a failure of its own
// when asked to.
class Test_Sink : public Station_Sink
{
public:
    bool Module_Done(const Module_Outcome& outcome) override
    {
        outcomes.push_back(outcome);
        if (throw_once)
        {
            throw_once = false;
            throw std::runtime_error("the report failed");
        }
        return true;
    }
    bool Taking_Modules() const override { return true; }

    std::vector<Module_Outcome> outcomes;
    bool throw_once = false;
};

Station_Job Write_Job(bool repeat)
{
    Profile config;
    config.delay_a = 42;
    Station_Job job = Write_Config_Job(config, false);
    job.repeat = repeat;
    return job;
}
} // namespace

// A Ctrl+C that came before the module was in hand: the module is not written at all.
TEST_F(Cli_Test, ACtrlCBeforeTheWriteStartsWritesNothing)
{
    setenv("P8R5262_PORT_DIR", dir.c_str(), 1);
    std::atomic<int> interrupts{1};
    Headless_Host::Options options;
    options.interrupts = &interrupts;
    options.interrupts_to_stop = 2;
    for (const bool repeat : {false, true})
    {
        Test_Sink sink;
        Station station("COM1", Write_Job(repeat), options, sink);
        station.Run();
        EXPECT_EQ(sim->Request_Count(), 0u) << "repeat " << repeat;
        EXPECT_TRUE(sink.outcomes.empty()) << "repeat " << repeat;
    }
}

// A failure inside the station's own work ends that module with "Internal failure: ..."
// (status 1), not the program (and with it every other station's module); a module whose
// report fails is reported again as that failure, under its own number.
TEST_F(Cli_Test, AFailureInsideAStationIsReportedAsItsModule)
{
    setenv("P8R5262_PORT_DIR", dir.c_str(), 1);
    Test_Sink sink;
    sink.throw_once = true;
    Station station("COM1", Write_Job(false), Headless_Host::Options{}, sink);
    station.Run();
    ASSERT_EQ(sink.outcomes.size(), 2u);
    EXPECT_EQ(sink.outcomes[0].exit_status, Exit_Success);
    EXPECT_EQ(sink.outcomes[1].exit_status, Exit_Internal);
    EXPECT_EQ(sink.outcomes[1].message, "Internal failure: the report failed");
    // Both reports are of the one module there was.
    EXPECT_EQ(sink.outcomes[0].module, 1);
    EXPECT_EQ(sink.outcomes[1].module, 1);
    EXPECT_EQ(station.Modules(), 1);
    EXPECT_EQ(station.Failed(), 1);
    EXPECT_EQ(station.Exit_Status(), Exit_Internal);
}

// ---------------------------------------------------------------- the lines on a terminal

namespace
{
// The columns a character takes on the terminal the tests emulate: CJK ideographs, their
// punctuation and full-width forms take two.
int Emulated_Columns(char32_t code)
{
    return (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF) ||
                   (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
                   (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60) ||
                   (code >= 0xFFE0 && code <= 0xFFE6)
               ? 2
               : 1;
}

// The UTF-8 character at `at`: its length, its code point; false when the bytes there are
// no whole UTF-8 character.
bool Decode(const std::string& text, size_t at, size_t* length, char32_t* code)
{
    const auto byte = static_cast<unsigned char>(text[at]);
    *length = byte < 0x80 ? 1 : (byte & 0xE0) == 0xC0 ? 2 : (byte & 0xF0) == 0xE0 ? 3 : (byte & 0xF8) == 0xF0 ? 4 : 0;
    if (*length == 0 || at + *length > text.size())
        return false;
    *code = *length == 1 ? byte : byte & (0x7F >> *length);
    for (size_t i = 1; i < *length; ++i)
    {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return false;
        *code = (*code << 6) | (next & 0x3F);
    }
    return true;
}

size_t Display_Columns(const std::string& text)
{
    size_t columns = 0, length = 0;
    char32_t code = 0;
    for (size_t at = 0; at < text.size(); at += length)
    {
        if (!Decode(text, at, &length, &code))
        {
            length = 1;
            code = 0xFFFD;
        }
        columns += static_cast<size_t>(Emulated_Columns(code));
    }
    return columns;
}

bool Whole_Utf8(const std::string& text)
{
    size_t length = 0;
    char32_t code = 0;
    for (size_t at = 0; at < text.size(); at += length)
        if (!Decode(text, at, &length, &code))
            return false;
    return true;
}

// What a terminal `width` columns wide and `height` rows high (0: without end) has of `stream`
// once it has drawn it, its scrollback first: text, CR, LF, and the three sequences the
// progress lines use (cursor up, erase to the end of the screen or the line). A character that
// does not fit on its row goes to the next, as xterm's do. The cursor goes up no higher than
// the screen's top row: a row that scrolled off above it stays in the scrollback as it was.
std::vector<std::string> Screen(const std::string& stream, size_t width = 0, size_t height = 0)
{
    // A row is its cells, each one character's bytes (a wide character's second cell empty).
    std::vector<std::vector<std::string>> rows(1);
    size_t row = 0, column = 0;
    size_t top = 0; // the screen's top row; those above it are the scrollback
    const auto next_row = [&] {
        ++row;
        column = 0;
        if (row >= rows.size())
            rows.resize(row + 1);
        if (height > 0 && row >= top + height)
            top = row + 1 - height;
    };
    for (size_t i = 0; i < stream.size();)
    {
        const char c = stream[i];
        if (c == '\x1b' && i + 1 < stream.size() && stream[i + 1] == '[')
        {
            size_t end = i + 2;
            while (end < stream.size() && std::isdigit(static_cast<unsigned char>(stream[end])))
                ++end;
            const int n = end > i + 2 ? std::stoi(stream.substr(i + 2, end - i - 2)) : 1;
            const char command = end < stream.size() ? stream[end] : 0;
            if (width > 0)
                column = std::min(column, width - 1);
            if (command == 'A')
                row = row >= top + static_cast<size_t>(n) ? row - n : top;
            else if (command == 'J')
            {
                rows[row].resize(std::min(column, rows[row].size()));
                rows.resize(row + 1);
            }
            else if (command == 'K')
                rows[row].resize(std::min(column, rows[row].size()));
            i = end + 1;
            continue;
        }
        if (c == '\r')
        {
            column = 0;
            ++i;
            continue;
        }
        if (c == '\n')
        {
            next_row();
            ++i;
            continue;
        }
        size_t length = 1;
        char32_t code = 0xFFFD;
        if (!Decode(stream, i, &length, &code))
            length = 1;
        const size_t columns = static_cast<size_t>(Emulated_Columns(code));
        if (width > 0 && column + columns > width)
            next_row();
        if (rows[row].size() < column + columns)
            rows[row].resize(column + columns, " ");
        rows[row][column] = stream.substr(i, length);
        if (columns == 2)
            rows[row][column + 1].clear();
        column += columns;
        i += length;
    }
    std::vector<std::string> lines;
    for (const auto& cells : rows)
    {
        std::string line;
        for (const std::string& cell : cells)
            line += cell;
        lines.push_back(line);
    }
    return lines;
}
} // namespace

// With --log on the terminal where the progress lines are drawn, every log line stays on the
// screen: a redraw takes away only the lines it drew itself.
TEST_F(Stations_Test, ProgressLinesNeverEraseLogLines)
{
    Add_Module(2);
    Cli_Process watched({"--json", "--log", "--port", "COM1", "--port", "COM2", "firmware", "quick"}, dir, true);
    const Outcome o = watched.Wait(60000);
    EXPECT_EQ(o.status, 0) << o.err;
    // A log line: the station's port, then the time of day.
    const std::regex log_line("COM[12] [0-9]{2}:[0-9]{2}:[0-9]{2}  ");
    const auto written = std::distance(std::sregex_iterator(o.err.begin(), o.err.end(), log_line),
                                       std::sregex_iterator());
    ASSERT_GT(written, 10);
    long shown = 0;
    for (const std::string& line : Screen(o.err))
        shown += std::regex_search(line, log_line);
    EXPECT_EQ(shown, written);
}

// Progress lines fit the terminal, however long their slots and whatever the language (a
// Chinese character takes two columns), so that each takes one row and every redraw takes them
// all away: once the run is over nothing of them is left on the screen. The width is asked at
// every redraw: after the window narrows, the lines fit the new width. No line is cut inside a
// character.
TEST_F(Stations_Test, ProgressLinesFitTheTerminal)
{
    fs::create_directories(dir + "/by-path");
    std::vector<std::string> slots;
    for (int port = 1; port <= 4; ++port)
    {
        slots.push_back(dir + "/by-path/pci-0000:00:14.0-usb-0:" + std::to_string(port) + ":1.0");
        Module_Simulator& module = port == 1 ? *sim : Add_Module(port);
        module.Set_Slot_Link(slots.back());
        ASSERT_TRUE(module.Wait_For_Link(true, 5s));
    }
    const auto arguments = [&](int first) {
        return std::vector<std::string>{"--port", slots[first], "--port", slots[first + 1], "firmware", "quick"};
    };
    Cli_Process english(arguments(0), dir, true, "en_US.UTF-8", false, 80);
    Cli_Process chinese(arguments(2), dir, true, "zh_CN.UTF-8", false, 100);
    // A few redraws at 100 columns, then the window is narrowed to 50.
    std::this_thread::sleep_for(1500ms);
    chinese.Resize(50);
    std::this_thread::sleep_for(300ms);
    const size_t narrowed = chinese.Err().size();
    const struct
    {
        const char* name;
        Outcome outcome;
        size_t first_width;  // the terminal's at the start
        size_t narrowed_at;  // where in standard error it narrowed to `last_width`
        size_t last_width;
    } runs[] = {{"English, 80 columns", english.Wait(60000), 80, 0, 80},
                {"Chinese, 100 then 50 columns", chinese.Wait(60000), 100, narrowed, 50}};
    for (const auto& run : runs)
    {
        const std::string& err = run.outcome.err;
        EXPECT_EQ(run.outcome.status, 0) << run.name << ": " << err;
        EXPECT_TRUE(Whole_Utf8(err)) << run.name;
        ASSERT_NE(err.find("\x1b[2A"), std::string::npos) << run.name << ": " << err;
        // Only the stations' summaries are left (long enough to wrap, which they may). The
        // terminal does not reflow its rows when it narrows, as xterm does not.
        for (const std::string& row : Screen(err, run.first_width))
            EXPECT_EQ(row.find_first_of("[%#"), std::string::npos) << run.name << ": " << row;
        // Every progress line drawn once narrowed takes less than the width (the first line
        // after that point may have begun before it).
        std::vector<std::string> drawn;
        for (size_t at = run.narrowed_at, end; (end = err.find('\n', at)) != std::string::npos; at = end + 1)
            drawn.push_back(err.substr(at, end - at));
        for (size_t i = run.narrowed_at > 0 ? 1 : 0; i < drawn.size(); ++i)
        {
            // What follows the redraw's erasing is the line (the terminal sends CR LF).
            std::string line = drawn[i];
            if (const size_t erase = line.rfind("\x1b[J"); erase != std::string::npos)
                line.erase(0, erase + 3);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.find('[') != std::string::npos)
            {
                EXPECT_LT(Display_Columns(line), run.last_width) << run.name << ": " << line;
            }
        }
    }
}

// Progress lines fit the terminal's height too: more stations than it has rows, and the first
// are drawn a line each, the rest counted in one line, all of them a row short of the height
// (the cursor's), so that every redraw takes them all away and nothing of them is left, on the
// screen or in its scrollback, once the run is over.
TEST_F(Stations_Test, ProgressLinesFitTheTerminalsHeight)
{
    constexpr int Stations = 6;
    constexpr unsigned short Rows = 4;
    std::vector<std::string> arguments;
    for (int port = 1; port <= Stations; ++port)
    {
        if (port > 1)
            Add_Module(port);
        arguments.insert(arguments.end(), {"--port", "COM" + std::to_string(port)});
    }
    arguments.insert(arguments.end(), {"firmware", "quick"});
    Cli_Process run(arguments, dir, true, "en_US.UTF-8", false, 80, {}, Rows);
    const Outcome o = run.Wait(120000);
    EXPECT_EQ(o.status, 0) << o.err;
    // Two stations' lines and the other four counted, redrawn: up three rows, never more.
    EXPECT_NE(o.err.find("\x1b[3A"), std::string::npos) << o.err;
    const std::regex up("\x1b\\[([0-9]+)A");
    for (auto at = std::sregex_iterator(o.err.begin(), o.err.end(), up); at != std::sregex_iterator(); ++at)
        EXPECT_LE(std::stoi((*at)[1]), Rows - 1) << o.err;
    const std::regex rest("\\+4 more: ([0-9]+) (waiting|writing|verifying|to take away|done)"
                          "(, [0-9]+ (waiting|writing|verifying|to take away|done))*\r?\n");
    EXPECT_TRUE(std::regex_search(o.err, rest)) << o.err;
    EXPECT_EQ(o.err.find("COM3  module"), std::string::npos) << "the third station is counted, not drawn";
    for (const std::string& row : Screen(o.err, 80, Rows))
    {
        EXPECT_EQ(row.find_first_of("[%#"), std::string::npos) << row;
        EXPECT_EQ(row.find(" more: "), std::string::npos) << row;
    }
}

// A module's text line is one line of four fields, whatever its message holds (an internal
// failure's text has a line feed).
TEST(Production_Lines, AMessageNeverBreaksItsLine)
{
    Production_Options options;
    options.ports = {{"COM1", ""}, {"COM2", ""}};
    options.job = Write_Job(false);
    Production production(options);
    Module_Outcome outcome;
    outcome.port = "COM2";
    outcome.module = 1;
    outcome.exit_status = Exit_Internal;
    outcome.message = "Entry: Internal failure: Dec 13 2026, 97:\nstd::bad_alloc\tat once";

    char pattern[] = "/tmp/p8-lines-XXXXXX";
    const int file = mkstemp(pattern);
    ASSERT_GE(file, 0);
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    dup2(file, STDOUT_FILENO);
    static_cast<Station_Events&>(production).Module_Done(outcome, Unrecorded());
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(file);
    std::ifstream in(pattern);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    unlink(pattern);
    EXPECT_EQ(text, "COM2\t1\tFAILED\tEntry: Internal failure: Dec 13 2026, 97: std::bad_alloc at once\n");
}

// ---------------------------------------------------------------- stations bound to slots

// Two stations named by their sockets' slot links (as udev's /dev/serial/by-path), whose
// modules come back under another COM name after every restart: each station follows its own
// module, writes and verifies it, and the record names each slot once with the device it led
// to. The same run named by COM numbers loses both modules at their first restart, as it must.
TEST_F(Stations_Test, StationsBySlotFollowTheirModulesWhateverTheirNumbers)
{
    Module_Simulator& second = Add_Module(2);
    fs::create_directories(dir + "/by-path");
    const std::string slot_1 = dir + "/by-path/pci-0000:00:14.0-usb-0:3:1.0";
    const std::string slot_2 = dir + "/by-path/pci-0000:00:14.0-usb-0:4:1.0";
    sim->Set_Slot_Link(slot_1);
    sim->Set_Renumber_Every_Restart(11);
    second.Set_Slot_Link(slot_2);
    second.Set_Renumber_Every_Restart(12);
    const std::string record = dir + "/record.jsonl";
    Outcome o = Run({"--json", "--record", record, "--port", slot_1, "--port", slot_2, "write-config", "--set",
                     "delay_a=42", "--verify"},
                    120000);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_GE(sim->Restart_Count(), 4);
    for (Module_Simulator* module : {sim.get(), &second})
    {
        EXPECT_EQ(module->Copy(1), Copy_With(Defaults_With_Delay_A(42)));
        EXPECT_EQ(module->Copy(2), Copy_With(Defaults_With_Delay_A(42)));
    }
    std::multiset<std::string> lines;
    for (const nlohmann::json& line : Objects(o.out))
        if (line.contains("module"))
        {
            lines.insert(line["port"].get<std::string>());
            EXPECT_EQ(line["exit_status"], 0) << line.dump();
            EXPECT_EQ(line["read"]["delay_a"], 42) << line.dump();
        }
    EXPECT_EQ(lines, (std::multiset<std::string>{slot_1, slot_2}));
    std::multiset<std::string> recorded;
    for (const nlohmann::json& line : Record(record))
    {
        recorded.insert(line["port"].get<std::string>());
        // The device the slot led to at the module's last open, a pseudo-terminal here.
        EXPECT_EQ(line["device"].get<std::string>().compare(0, 9, "/dev/pts/"), 0) << line.dump();
    }
    EXPECT_EQ(recorded, (std::multiset<std::string>{slot_1, slot_2}));

    // By COM numbers: after the first restart COM1's module is COM11, COM2's COM12.
    o = Run({"--json", "--port", "COM1", "--port", "COM2", "write-config", "--set", "delay_a=43"}, 120000);
    EXPECT_EQ(o.status, 5) << o.err;
    for (const nlohmann::json& line : Objects(o.out))
    {
        if (line.contains("module"))
        {
            EXPECT_EQ(line["result"], -203) << line.dump();
        }
    }
}

// A module moved by hand to another socket during its job is not followed there: its station
// fails it as not come back, and nothing opens it in a socket that is no station's.
TEST_F(Stations_Test, AModuleMovedToAnotherSocketIsNotFollowed)
{
    fs::create_directories(dir + "/by-path");
    const std::string slot_1 = dir + "/by-path/pci-0000:00:14.0-usb-0:3:1.0";
    const std::string slot_2 = dir + "/by-path/pci-0000:00:14.0-usb-0:4:1.0";
    sim->Set_Restart_Delay(3s);
    sim->Set_Slot_Link(slot_1);
    Cli_Process run({"--json", "--port", slot_1, "write-config", "--set", "delay_a=42"}, dir);
    ASSERT_TRUE(Wait_For_Request(*sim, Loader_Request, 1, 10s));
    // Away for its restart: taken out and put into the other socket.
    ASSERT_TRUE(sim->Wait_For_Link(false, 5s));
    sim->Set_Slot_Link(slot_2);
    const size_t sent = sim->Request_Count();
    const Outcome o = run.Wait(60000);
    EXPECT_EQ(o.status, 5) << o.err;
    const std::vector<nlohmann::json> lines = Objects(o.out);
    ASSERT_EQ(lines.size(), 1u) << o.out;
    EXPECT_EQ(lines[0]["result"], -203);
    EXPECT_TRUE(fs::is_symlink(slot_2));
    EXPECT_EQ(sim->Request_Count(), sent);
}

// Two slots that come to lead to one device during a run (a by-path and a by-id link, which
// cannot be told while the socket is empty at the start): both stations see it, neither writes
// the module, and each says so, naming both slots. Mended, the next module in the first socket
// is written; a slot that comes to lead to the module its neighbour is writing meanwhile gets
// nothing of it, and that module is finished.
TEST_F(Stations_Test, TwoSlotsThatComeToLeadToOneDeviceNeitherWrites)
{
    fs::create_directories(dir + "/by-path");
    fs::create_directories(dir + "/by-id");
    const std::string slot_a = dir + "/by-path/pci-0000:00:14.0-usb-0:3:1.0";
    const std::string slot_b = dir + "/by-id/usb-P8R5262_E66038B7-if00";
    const Config_Block before = sim->Copy(1);
    Cli_Process run({"--json", "--repeat", "--port", slot_a, "--port", slot_b, "write-config", "--set", "delay_a=42"},
                    dir);
    // Both sockets empty; then the module is plugged in and both links appear.
    std::this_thread::sleep_for(1s);
    fs::create_symlink(sim->Device_Path(), slot_b);
    fs::create_symlink(sim->Device_Path(), slot_a);
    ASSERT_TRUE(Wait_For_Lines(run, 2, 20s)) << run.Err();
    std::this_thread::sleep_for(1500ms);
    std::vector<nlohmann::json> lines = Objects(run.Out());
    ASSERT_EQ(lines.size(), 2u) << run.Out();
    std::set<std::string> ports;
    for (const nlohmann::json& line : lines)
    {
        ports.insert(line["port"].get<std::string>());
        EXPECT_EQ(line["exit_status"], 3) << line.dump();
        EXPECT_EQ(line["result"], -200) << line.dump();
        const std::string other = line["port"] == slot_a ? slot_b : slot_a;
        EXPECT_EQ(line["message"], line["port"].get<std::string>() + " and " + other + " lead to the same device " +
                                       sim->Device_Path() + ": not written")
            << line.dump();
    }
    EXPECT_EQ(ports, (std::set<std::string>{slot_a, slot_b}));
    EXPECT_EQ(sim->Copy(1), before);
    EXPECT_FALSE(Wait_For_Request(*sim, Loader_Request, 1, 0ms));

    // Mended: the by-id link goes with the module, and the next one is plugged into the first
    // socket and written there. Meanwhile the second slot is made to lead to that module,
    // through its port's link, which follows it across its restarts.
    fs::remove(slot_a);
    fs::remove(slot_b);
    sim->Stop();
    std::this_thread::sleep_for(1s);
    sim = std::make_unique<Module_Simulator>(dir, 1);
    sim->Set_Slot_Link(slot_a);
    ASSERT_TRUE(sim->Start());
    ASSERT_TRUE(Wait_For_Request(*sim, Loader_Request, 1, 15s));
    fs::create_symlink(dir + "/COM1", slot_b);
    const auto written = [&] {
        for (const nlohmann::json& line : Objects(run.Out()))
            if (line["port"] == slot_a && line["module"] == 2)
                return true;
        return false;
    };
    const auto deadline = Clock::now() + 60s;
    while (!written() && Clock::now() < deadline)
        std::this_thread::sleep_for(100ms);
    std::this_thread::sleep_for(1s);
    run.Interrupt();
    const Outcome o = run.Wait(30000);
    EXPECT_EQ(o.status, 3) << o.err;
    EXPECT_EQ(sim->Copy(1), Copy_With(Defaults_With_Delay_A(42)));
    EXPECT_FALSE(sim->In_Loader());
    int second_slot_lines = 0;
    for (const nlohmann::json& line : Objects(o.out))
    {
        if (!line.contains("module"))
            continue;
        if (line["port"] == slot_a && line["module"] == 2)
        {
            EXPECT_EQ(line["exit_status"], 0) << line.dump();
            continue;
        }
        // Every other module line is a refusal that names both slots.
        EXPECT_EQ(line["exit_status"], 3) << line.dump();
        const std::string message = line["message"];
        EXPECT_NE(message.find(slot_a), std::string::npos) << message;
        EXPECT_NE(message.find(slot_b), std::string::npos) << message;
        EXPECT_EQ(message.substr(message.size() - 13), ": not written") << message;
        second_slot_lines += line["port"] == slot_b && line["module"].get<int>() >= 2;
    }
    EXPECT_GE(second_slot_lines, 1) << o.out;
}

// A station whose thread cannot be made (here each thread's stack is as big as the bound on
// the program's memory leaves room for twice) ends the run cleanly: no station takes a module,
// nothing is sent, the message names the station, a summary for each, status 1.
TEST_F(Stations_Test, AStationThatCannotBeStartedBeginsNoModule)
{
    const std::vector<std::string> limits = {"/usr/bin/prlimit", "--stack=1073741824", "--as=2600000000", "--"};
    {
        // A sanitizer's runtime does not start with the memory bounded: nothing to see then.
        Cli_Process version({"--version"}, dir, false, "en_US.UTF-8", false, 0, limits);
        if (version.Wait(10000).status != 0)
            GTEST_SKIP() << "the program does not run with its memory bounded";
    }
    for (int port = 2; port <= 4; ++port)
        Add_Module(port);
    Cli_Process run({"--json", "--port", "COM1", "--port", "COM2", "--port", "COM3", "--port", "COM4", "firmware",
                     "quick"},
                    dir, false, "en_US.UTF-8", false, 0, limits);
    const Outcome o = run.Wait(60000);
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_EQ(o.signal, 0);
    EXPECT_TRUE(std::regex_search(o.err, std::regex("p8r5262-cli: COM[1-4]: the station could not be started \\(.+\\); "
                                                    "no module is written\n")))
        << o.err;
    const std::vector<nlohmann::json> lines = Objects(o.out);
    ASSERT_EQ(lines.size(), 4u) << o.out;
    for (const nlohmann::json& line : lines)
        EXPECT_EQ(line["modules"], 0) << line.dump();
    EXPECT_EQ(lines.back()["exit_status"], 1);
    size_t sent = sim->Request_Count();
    for (const auto& module : more)
        sent += module->Request_Count();
    EXPECT_EQ(sent, 0u);

    // One module on one port is a single command: its one JSON object says so.
    const std::vector<std::string> tighter = {"/usr/bin/prlimit", "--stack=1073741824", "--as=900000000", "--"};
    Cli_Process single({"--json", "--port", "COM1", "firmware", "quick"}, dir, false, "en_US.UTF-8", false, 0, tighter);
    const Outcome one = single.Wait(60000);
    EXPECT_EQ(one.status, 1) << one.err;
    const std::vector<nlohmann::json> objects = Objects(one.out);
    ASSERT_EQ(objects.size(), 1u) << one.out;
    EXPECT_EQ(objects[0]["exit_status"], 1);
    EXPECT_EQ(objects[0]["result"], 0);
    EXPECT_TRUE(std::regex_match(objects[0]["message"].get<std::string>(),
                                 std::regex("COM1: the station could not be started \\(.+\\); no module is written")))
        << objects[0].dump();
    EXPECT_EQ(std::count(one.err.begin(), one.err.end(), '\n'), 1) << one.err;
    EXPECT_EQ(sim->Request_Count(), 0u);
}

// ---------------------------------------------------------------- a production setup

namespace
{
using namespace cli_test;

// A setup of two slots named A1 and A2 on COM1 and COM2, a configuration inline, its record
// beside it; `more` members added to the object.
std::string Setup_Text(int socket_alarm, bool verify)
{
    return R"({
  "name": "Line 2, delay 42",
  "job": {"command": "write-config", "config": {"input_polarity": 0, "output_polarity": 0, "mode": "1000",
          "time_base_a": 2, "delay_a": 42, "time_base_c": 2, "delay_c": 5, "loop_l": 0, "clock_calibration": 50},
          "verify": )" +
           std::string(verify ? "true" : "false") + R"(},
  "slots": [{"name": "A1", "port": "COM1"}, {"name": "A2", "port": "COM2"}],
  "record": "records/line2.jsonl",
  "socket_alarm": )" +
           std::to_string(socket_alarm) + "\n}\n";
}
} // namespace

// `run SETUP` is the run its flags would make: a station a slot, module after module, each
// line and the record naming the slot, the setup and the digest of what was written; a slot
// whose module fails raises its socket alarm (K = 1 here), said on standard error and recorded,
// and goes on. Ctrl+C finishes the modules in hand as with the flags.
TEST_F(Stations_Test, ASetupRunsItsSlotsAsItsFlagsWould)
{
    Module_Simulator& other_model = Add_Module(2);
    other_model.Set_Model_Code(0x4102);
    fs::create_directory(dir + "/records");
    const std::string setup = Write_File("line2.json", Setup_Text(1, true));
    Cli_Process run({"--json", "run", setup}, dir);
    const auto lines = [&run] {
        const std::string out = run.Out();
        return std::count(out.begin(), out.end(), '\n');
    };
    const auto deadline = Clock::now() + 90s;
    while (lines() < 2 && Clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    ASSERT_EQ(lines(), 2) << run.Out() << run.Err();
    run.Interrupt();
    const Outcome o = run.Wait(30000);
    EXPECT_EQ(o.status, 5) << o.err;
    EXPECT_EQ(sim->Copy(1), Copy_With(Defaults_With_Delay_A(42)));

    std::map<std::string, nlohmann::json> by_slot;
    for (const nlohmann::json& object : Objects(o.out))
        if (object.contains("result"))
            by_slot[object["slot"]] = object;
    ASSERT_EQ(by_slot.size(), 2u) << o.out;
    EXPECT_EQ(by_slot["A1"]["port"], "COM1");
    EXPECT_EQ(by_slot["A1"]["exit_status"], 0) << o.out;
    EXPECT_EQ(by_slot["A2"]["port"], "COM2");
    EXPECT_EQ(by_slot["A2"]["exit_status"], 5) << o.out;
    EXPECT_NE(o.err.find("A2 (COM2): socket alarm: the last 1 modules failed"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("A1 (COM1): socket alarm"), std::string::npos) << o.err;

    // The run's start before its first module, its end after the last: when the line ran.
    const std::string record_file = dir + "/records/line2.jsonl";
    const std::vector<nlohmann::json> record = Record(record_file);
    ASSERT_EQ(record.size(), 5u);
    for (const auto& [line, word] : {std::pair<nlohmann::json, const char*>{record.front(), "start"},
                                     std::pair<nlohmann::json, const char*>{record.back(), "end"}})
    {
        nlohmann::json expected{{"time", line["time"]}, {"operator", ""}, {"event", word}, {"setup", "Line 2, delay 42"}};
        // The start names the setup to the byte.
        if (std::string(word) == "start")
        {
            const std::string text = Setup_Text(1, true);
            expected["setup_sha256"] = Sha256_Hex(text.data(), text.size());
        }
        EXPECT_EQ(line, expected);
    }
    int alarms = 0;
    for (size_t i = 1; i + 1 < record.size(); ++i)
    {
        const nlohmann::json& line = record[i];
        EXPECT_EQ(line["setup"], "Line 2, delay 42") << line.dump();
        if (line.contains("alarm"))
        {
            ++alarms;
            EXPECT_EQ(line["slot"], "A2");
            EXPECT_EQ(line["failed_in_a_row"], 1);
            continue;
        }
        // What is written is one configuration: one digest, whatever the module.
        EXPECT_EQ(line["sha256"], record[1]["sha256"]);
        EXPECT_EQ(line["sha256"].get<std::string>().size(), 64u);
        EXPECT_EQ(line["written"]["delay_a"], 42);
    }
    EXPECT_EQ(alarms, 1);

    // The report of that record reads every line: the run is the time the line ran.
    const Outcome report = Run({"report", "--json", record_file});
    ASSERT_EQ(report.status, 0) << report.err;
    const nlohmann::json read = nlohmann::json::parse(report.out);
    EXPECT_EQ(read["unreadable"], nlohmann::json::array());
    EXPECT_EQ(read["events"], (nlohmann::json{{"start", 1}, {"end", 1}}));
    EXPECT_EQ(read["total"]["modules"], 2);
    EXPECT_EQ(read["total"]["seconds_ran"], Record_Time(record.back()["time"].get<std::string>()).value() -
                                                Record_Time(record.front()["time"].get<std::string>()).value());
}

// A setup that does not pass its checks, or a run given what its setup holds, sends nothing:
// status 2, the file and the key named.
TEST_F(Stations_Test, ASetupThatIsRefusedSendsNothing)
{
    std::string unknown_key = Setup_Text(3, false);
    unknown_key.insert(unknown_key.rfind('}'), ", \"speed\": 1");
    const std::string bad = Write_File("bad.json", unknown_key);
    const std::string good = Write_File("good.json", Setup_Text(3, false));
    struct Case
    {
        const char* name;
        std::vector<std::string> arguments;
        const char* said;
    };
    const Case cases[] = {
        {"an unknown key", {"run", bad}, "speed"},
        {"a setup that is not there", {"run", dir + "/none.json"}, "none.json"},
        {"a port beside the setup", {"--port", "COM1", "run", good}, "run takes its slots"},
        {"a record beside the setup", {"--record", dir + "/r.jsonl", "run", good}, "run takes its slots"},
        {"no setup", {"run"}, "setup"},
    };
    for (const Case& c : cases)
    {
        const Outcome o = Run(c.arguments);
        EXPECT_EQ(o.status, 2) << c.name << ": " << o.err;
        EXPECT_NE(o.err.find(c.said), std::string::npos) << c.name << ": " << o.err;
        EXPECT_EQ(o.out, "") << c.name;
    }
    EXPECT_EQ(sim->Request_Count(), 0u);
    EXPECT_FALSE(fs::exists(dir + "/records"));
}
