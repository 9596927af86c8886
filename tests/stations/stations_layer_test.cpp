// The stations' layer on its own, with no command-line tool: a small host that counts what it
// is told, stations against the simulator through real pseudo-terminals.

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stdlib.h>

#include "engine/engine.h"
#include "platform/record_file.h"
#include "port/port_slots.h"
#include "port/serial_port.h"
#include "protocol/config_block.h"
#include "protocol/results.h"
#include "sim/module_simulator.h"
#include "profile/profile.h"
#include "stations/previous_modules.h"
#include "stations/station_run.h"

namespace
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What a host is told, counted; safe from every station's thread.
class Counting_Events : public Station_Events
{
public:
    bool Module_Done(const Module_Outcome& outcome, const Unrecorded& unrecorded) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        outcomes.push_back(outcome);
        unwritten_lines += !unrecorded.Empty();
        return true;
    }
    void Socket_Alarm(const Socket_Alarm_Event& alarm, const Unrecorded&) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        alarms.push_back(alarm);
        modules_at_alarm.push_back(outcomes.size());
    }
    void State_Changed(const Station& station) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        states.push_back(station.Current_State());
    }
    void Stopped_Taking(const std::string& reason) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop_reasons.push_back(reason);
    }
    void Not_Started(const std::string& why) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        not_started.push_back(why);
    }
    void Finishing_Modules_In_Hand() override { ++finishing; }
    void Tick() override { ++ticks; }
    void Log_Line(const std::string&) override { ++log_lines; }
    void Progress(int, int) override {}
    void Progress_End() override {}

    size_t Modules() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return outcomes.size();
    }
    size_t Alarms() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return alarms.size();
    }
    std::vector<Station::State> States() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return states;
    }

    mutable std::mutex mutex;
    std::vector<Module_Outcome> outcomes;
    std::vector<Socket_Alarm_Event> alarms;
    std::vector<size_t> modules_at_alarm; // the modules told when each alarm came
    std::vector<Station::State> states;
    std::vector<std::string> stop_reasons;
    std::vector<std::string> not_started;
    int unwritten_lines = 0;
    std::atomic<int> finishing{0};
    std::atomic<int> ticks{0};
    std::atomic<int> log_lines{0};
};

class Stations_Layer_Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/p8-layer-XXXXXX";
        dir = mkdtemp(pattern);
        setenv("P8R5262_PORT_DIR", dir.c_str(), 1);
        sim = std::make_unique<Module_Simulator>(dir, 1);
        std::string error;
        ASSERT_TRUE(sim->Start(&error)) << error;
    }
    void TearDown() override
    {
        sim.reset();
        gone.clear();
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    static Station_Job Write_Job(bool repeat, bool verify = false)
    {
        Profile config;
        config.delay_a = 42;
        Station_Job job = Write_Config_Job(config, verify);
        job.repeat = repeat;
        return job;
    }

    // The module in the socket taken away, and another (as `prepare` makes it) plugged in.
    void Next_Module(const std::function<void(Module_Simulator&)>& prepare = nullptr)
    {
        sim->Stop();
        gone.push_back(std::move(sim));
        std::this_thread::sleep_for(1s);
        sim = std::make_unique<Module_Simulator>(dir, 1);
        if (prepare)
            prepare(*sim);
        ASSERT_TRUE(sim->Start());
    }

    static bool Wait_For(const std::function<bool()>& condition, std::chrono::seconds timeout)
    {
        const auto deadline = Clock::now() + timeout;
        while (!condition())
        {
            if (Clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }

    std::string dir;
    std::unique_ptr<Module_Simulator> sim;
    std::vector<std::unique_ptr<Module_Simulator>> gone;
};

// A module written and verified, taken away, the next one written: the station goes through
// its states in order, and the first stop, while it waits, ends the run with nothing in hand.
TEST_F(Stations_Layer_Test, AStationGoesThroughItsStatesInOrder)
{
    std::atomic<int> stops{0};
    Counting_Events events;
    Station_Run run({{{"COM1", "A1"}}, Write_Job(true, true), Language_Id::English, &stops, nullptr, nullptr, {}}, events);
    std::thread running([&run] { run.Run(); });
    ASSERT_TRUE(Wait_For([&] { return events.Modules() == 1; }, 60s));
    Next_Module();
    ASSERT_TRUE(Wait_For([&] { return events.Modules() == 2; }, 60s));
    ASSERT_TRUE(Wait_For([&] { return events.States().back() == Station::State::Take_Away; }, 10s));
    stops = 1;
    running.join();

    using S = Station::State;
    const std::vector<S> module = {S::Working, S::Verifying, S::Take_Away, S::Waiting};
    std::vector<S> expected = module;
    expected.insert(expected.end(), module.begin(), module.end() - 1);
    expected.push_back(S::Finished);
    EXPECT_EQ(events.States(), expected);
    ASSERT_EQ(events.outcomes.size(), 2u);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(events.outcomes[i].module, i + 1);
        EXPECT_EQ(events.outcomes[i].exit_status, Exit_Success) << events.outcomes[i].message;
        EXPECT_EQ(events.outcomes[i].slot, "A1");
    }
    const Station& station = *run.Stations().front();
    EXPECT_EQ(station.Modules(), 2);
    EXPECT_EQ(station.Failed(), 0);
    EXPECT_EQ(run.Exit_Status(), Exit_Success);
    EXPECT_TRUE(events.alarms.empty());
    EXPECT_EQ(events.finishing.load(), 0) << "nothing was in hand";
    EXPECT_GT(events.ticks.load(), 0);
}

// A socket whose modules all fail: the alarm comes once, with the module that completes the
// row of K (not one before), the slot goes on taking modules, and after a module that passes
// a new row is needed. The record holds a line for it after that module's line.
TEST_F(Stations_Layer_Test, TheSocketAlarmComesAfterKFailuresInARowNotBefore)
{
    const auto another_model = [](Module_Simulator& module) { module.Set_Model_Code(0x4102); };
    sim->Set_Model_Code(0x4102);
    const std::string record_path = dir + "/record.jsonl";
    Record_File record;
    ASSERT_EQ(record.Open(record_path), Record_File::Opened::Yes);
    std::atomic<int> stops{0};
    Counting_Events events;
    Station_Job job = Write_Job(true);
    job.socket_alarm = 3;
    job.setup = "line 2";
    Station_Run run({{{"COM1", "B4"}}, job, Language_Id::English, &stops, &record, nullptr, {}}, events);
    std::thread running([&run] { run.Run(); });
    // Two failures: no alarm yet.
    ASSERT_TRUE(Wait_For([&] { return events.Modules() == 1; }, 60s));
    Next_Module(another_model);
    ASSERT_TRUE(Wait_For([&] { return events.Modules() == 2; }, 60s));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(events.Alarms(), 0u) << "after K-1 failures";
    // The third: the alarm, once, and the slot still takes the next module, which passes.
    Next_Module(another_model);
    ASSERT_TRUE(Wait_For([&] { return events.Modules() == 3; }, 60s));
    Next_Module(another_model);
    ASSERT_TRUE(Wait_For([&] { return events.Modules() == 4; }, 60s));
    Next_Module();
    ASSERT_TRUE(Wait_For([&] { return events.Modules() == 5; }, 60s));
    stops = 1;
    running.join();

    ASSERT_EQ(events.alarms.size(), 1u);
    EXPECT_EQ(events.modules_at_alarm, std::vector<size_t>{3});
    EXPECT_EQ(events.alarms[0].port, "COM1");
    EXPECT_EQ(events.alarms[0].slot, "B4");
    EXPECT_EQ(events.alarms[0].failed_in_a_row, 3);
    EXPECT_EQ(events.outcomes[4].exit_status, Exit_Success);
    EXPECT_EQ(run.Stations().front()->Failed_In_A_Row(), 0);
    EXPECT_EQ(run.Stations().front()->Failed(), 4);

    std::ifstream in(record_path);
    std::vector<nlohmann::ordered_json> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(nlohmann::ordered_json::parse(line));
    ASSERT_EQ(lines.size(), 6u);
    const nlohmann::ordered_json& alarm = lines[3];
    EXPECT_EQ(alarm["alarm"], "socket");
    EXPECT_EQ(alarm["port"], "COM1");
    EXPECT_EQ(alarm["slot"], "B4");
    EXPECT_EQ(alarm["failed_in_a_row"], 3);
    EXPECT_EQ(alarm["setup"], "line 2");
    std::vector<std::string> keys;
    for (const auto& member : alarm.items())
        keys.push_back(member.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"time", "port", "slot", "alarm", "failed_in_a_row", "setup"}));
    for (size_t i : {0, 1, 2, 4, 5})
        EXPECT_TRUE(lines[i].contains("module")) << lines[i].dump();
}

// The first stop while a module is in hand: it is finished and written, and the run says so
// once; a second stop then ends the next module at once, and it is told as stopped.
TEST_F(Stations_Layer_Test, TheFirstStopFinishesTheModuleInHandTheSecondStopsAtOnce)
{
    std::atomic<int> stops{0};
    {
        Counting_Events events;
        Station_Run run({{{"COM1", ""}}, Write_Job(true), Language_Id::English, &stops, nullptr, nullptr, {}}, events);
        std::thread running([&run] { run.Run(); });
        ASSERT_TRUE(sim->Wait_For_Requests(3, 30s));
        stops = 1;
        running.join();
        ASSERT_EQ(events.outcomes.size(), 1u);
        EXPECT_EQ(events.outcomes[0].exit_status, Exit_Success) << events.outcomes[0].message;
        EXPECT_EQ(events.finishing.load(), 1);
        EXPECT_EQ(run.Exit_Status(), Exit_Success);
    }
    Next_Module();
    stops = 0;
    {
        Counting_Events events;
        Station_Run run({{{"COM1", ""}}, Write_Job(true), Language_Id::English, &stops, nullptr, nullptr, {}}, events);
        std::thread running([&run] { run.Run(); });
        ASSERT_TRUE(sim->Wait_For_Requests(3, 30s));
        stops = 1;
        ASSERT_TRUE(Wait_For([&] { return events.finishing.load() == 1; }, 5s));
        // Not one request more (but one on its way as the stop came): the module is cut where
        // it is, not finished.
        const size_t asked = sim->Request_Count();
        stops = 2;
        running.join();
        EXPECT_LE(sim->Request_Count(), asked + 1);
        ASSERT_EQ(events.outcomes.size(), 1u);
        EXPECT_EQ(events.outcomes[0].exit_status, Exit_Stopped);
        EXPECT_EQ(run.Exit_Status(), Exit_Stopped);
        EXPECT_TRUE(run.Stations().front()->Stopped());
    }
}

// The record names the unit: the slot's short name, the USB identity the system shows for the
// module's device (a sysfs tree made up here, since a pseudo-terminal has none), the setup and
// the digest of what is written, after the members records have always had, in their order.
TEST_F(Stations_Layer_Test, TheRecordNamesTheUnit)
{
    const std::string sys = dir + "/sys";
    const std::string usb = sys + "/devices/pci0000:00/usb1/1-3";
    fs::create_directories(usb + "/1-3:1.0");
    const std::pair<const char*, const char*> attributes[] = {
        {"idVendor", "1a86"}, {"idProduct", "7523"}, {"product", "USB Serial"}, {"serial", "A50285BI"}};
    for (const auto& [name, value] : attributes)
        std::ofstream(usb + "/" + name) << value << "\n";
    const std::string terminal = fs::path(sim->Device_Path()).filename().string();
    fs::create_directories(sys + "/class/tty/" + terminal);
    fs::create_directory_symlink(usb + "/1-3:1.0", sys + "/class/tty/" + terminal + "/device");

    const std::string record_path = dir + "/record.jsonl";
    Record_File record;
    ASSERT_EQ(record.Open(record_path), Record_File::Opened::Yes);
    Station_Job job = Write_Job(false);
    job.setup = "line 2";
    job.sha256 = std::string(64, 'a');
    Counting_Events events;
    Station_Run run({{{"COM1", "A1"}}, job, Language_Id::English, nullptr, &record,
                     [sys](const std::string& device) { return Describe_Device(device, sys); }, {}},
                    events);
    run.Run();
    ASSERT_EQ(events.outcomes.size(), 1u);
    EXPECT_EQ(events.outcomes[0].unit.serial, "A50285BI");

    std::ifstream in(record_path);
    std::string text;
    std::getline(in, text);
    const nlohmann::ordered_json line = nlohmann::ordered_json::parse(text);
    std::vector<std::string> keys;
    for (const auto& member : line.items())
        keys.push_back(member.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"time", "port", "module", "command", "variant", "written", "result",
                                              "message", "exit_status", "seconds", "slot", "unit", "setup",
                                              "sha256"}));
    EXPECT_EQ(line["slot"], "A1");
    EXPECT_EQ(line["unit"], nlohmann::ordered_json::parse(R"({"serial": "A50285BI", "vendor_id": "1a86",
                                                               "product_id": "7523", "product": "USB Serial"})"));
    EXPECT_EQ(line["setup"], "line 2");
    EXPECT_EQ(line["sha256"], std::string(64, 'a'));
    EXPECT_EQ(line["exit_status"], 0);
}
} // namespace

namespace
{
// A module the last run finished and the operator left in its socket over Stop and Start (the
// same unit, by its USB serial number) is not written or counted again: its station waits
// until it is taken away, and the next module, another unit, is written. A different unit in
// the socket at the start is written at once.
TEST_F(Stations_Layer_Test, AModuleLeftInItsSocketOverAStopIsNotWrittenAgain)
{
    // Each module its own unit, whatever device its restarts give it: the serial number counts
    // the modules put in.
    auto unit_number = std::make_shared<std::atomic<int>>(1);
    const Describe_Unit describe = [unit_number](const std::string&) {
        Port_Description unit;
        unit.serial = "UNIT" + std::to_string(unit_number->load());
        unit.vendor_id = "2e8a";
        unit.product_id = "000a";
        return unit;
    };
    const auto next_unit = [&] {
        ++*unit_number;
        Next_Module();
    };
    const std::string record_path = dir + "/record.jsonl";
    const std::vector<Station_Port> slots = {{"COM1", "A1"}};
    const auto run_until = [&](const std::function<bool(Counting_Events&, Station_Run&)>& done) {
        Record_File record;
        EXPECT_EQ(record.Open(record_path), Record_File::Opened::Yes);
        std::atomic<int> stops{0};
        auto events = std::make_unique<Counting_Events>();
        Station_Run run({slots, Write_Job(true), Language_Id::English, &stops, &record, describe,
                         Previous_Modules(record_path, slots)},
                        *events);
        std::thread running([&run] { run.Run(); });
        EXPECT_TRUE(Wait_For([&] { return done(*events, run); }, 60s));
        stops = 1;
        running.join();
        return events;
    };

    const auto first = run_until([](Counting_Events& e, Station_Run&) {
        return e.Modules() == 1 && e.States().back() == Station::State::Take_Away;
    });
    ASSERT_EQ(first->outcomes.size(), 1u);
    EXPECT_EQ(first->outcomes[0].unit.serial, "UNIT1");

    // Started again with the module still there: it is to be taken away, as its tile says.
    sim->Set_Copy(1, Example_Config_Block());
    const auto second = run_until([&](Counting_Events& e, Station_Run& run) {
        if (e.States().empty() || e.States().back() != Station::State::Take_Away)
            return false;
        EXPECT_EQ(run.Stations().front()->Left_From_Before(), Station::Left::Passed);
        // Then taken away, and the next unit put in.
        next_unit();
        return Wait_For([&] { return e.Modules() == 1; }, 60s);
    });
    ASSERT_EQ(second->outcomes.size(), 1u);
    EXPECT_EQ(second->outcomes[0].exit_status, Exit_Success);
    ASSERT_FALSE(gone.empty());
    EXPECT_EQ(gone.back()->Copy(1), Example_Config_Block()) << "the module left was written again";
    EXPECT_EQ(Config_Of_Block(sim->Copy(1)).delay_a, 42);

    // Another unit in the socket when the run starts: written at once.
    next_unit();
    const auto third = run_until([](Counting_Events& e, Station_Run&) { return e.Modules() == 1; });
    ASSERT_EQ(third->outcomes.size(), 1u);
    EXPECT_EQ(third->outcomes[0].unit.serial, "UNIT3");
}
} // namespace

namespace
{
// A module whose write was cut short is left in its loader, which answers no "AT": the station
// tells it from an empty socket by the loader's own answer, fails it once with the operator's
// remedy (not "waiting for a module" for ever), and waits until it is taken away.
TEST_F(Stations_Layer_Test, AModuleLeftInItsLoaderIsFailedOnceWithWhatToDo)
{
    {
        // Held open until the module has heard it: a terminal closed at once takes its bytes.
        Serial_Port port;
        ASSERT_TRUE(port.Open(sim->Device_Path(), Link_Way::USB));
        const std::string into_loader = "AT+FWU\r\n";
        port.Send(reinterpret_cast<const uint8_t*>(into_loader.data()), static_cast<int>(into_loader.size()));
        ASSERT_TRUE(Wait_For([&] { return sim->In_Loader(); }, 10s));
    }
    ASSERT_TRUE(Wait_For([&] { return !sim->Device_Path().empty(); }, 10s));
    std::atomic<int> stops{0};
    Counting_Events events;
    Station_Run run({{{"COM1", "A1"}}, Write_Job(true), Language_Id::English, &stops, nullptr, nullptr, {}}, events);
    std::thread running([&run] { run.Run(); });
    ASSERT_TRUE(Wait_For([&] { return events.Modules() == 1; }, 30s));
    // Looked at again and again while it stays: told once.
    std::this_thread::sleep_for(3s);
    stops = 1;
    running.join();
    ASSERT_EQ(events.outcomes.size(), 1u);
    EXPECT_EQ(events.outcomes[0].exit_status, Exit_No_Answer);
    EXPECT_EQ(events.outcomes[0].message,
              "The module is in its loader (a write was cut short): power it off and on, then put it back");
    EXPECT_EQ(run.Stations().front()->Failed(), 1);
    const std::vector<Station::State> states = events.States();
    ASSERT_GE(states.size(), 2u);
    EXPECT_EQ(states[states.size() - 2], Station::State::Take_Away);
    EXPECT_TRUE(sim->In_Loader()) << "nothing was written to it";
}
} // namespace
