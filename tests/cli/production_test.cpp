// The production line: --repeat on one port, stations on several ports at once, --verify and
// --record, Ctrl+C across stations. The real program in a process of its own against module
// simulators on pseudo-terminals, one per port.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <regex>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/cli_support.h"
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

    std::vector<std::unique_ptr<Module_Simulator>> more;
};

// Four stations at once: a silent module, a module of another model and a module taken away
// during its write fail each on their own; the good one is written (and verified) as fast as
// alone. Every module has its line and its record.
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
    // Written and read back in the time one station takes alone, whatever the others do.
    EXPECT_LT(modules["COM1"]["seconds"].get<double>(), 45.0);
    EXPECT_EQ(sim->Copy(1), Copy_With(Defaults_With_Delay_A(42)));
    EXPECT_EQ(sim->Copy(2), Copy_With(Defaults_With_Delay_A(42)));

    const std::vector<nlohmann::json> lines = Record(record);
    ASSERT_EQ(lines.size(), 4u);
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

// Each record line is on the disk before the station takes its next module: a kill between
// two modules loses none of those finished.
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
    const std::vector<nlohmann::json> lines = Record(record);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0]["module"], 1);
    EXPECT_EQ(lines[1]["module"], 2);
    for (const nlohmann::json& line : lines)
        EXPECT_EQ(line["exit_status"], 0);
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
    const auto pressed = Clock::now();
    stopped.Interrupt();
    o = stopped.Wait(3000);
    EXPECT_EQ(o.status, 130) << o.err;
    EXPECT_LT(Clock::now() - pressed, 1500ms);
    const size_t sent = sim->Request_Count() + second.Request_Count();
    std::this_thread::sleep_for(3200ms);
    EXPECT_EQ(sim->Request_Count() + second.Request_Count(), sent);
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
