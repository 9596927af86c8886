// The production window's run against four simulators bound to their sockets by slot links
// that follow each module through its renumbering, as udev's /dev/serial/by-path links do: the
// tiles count by value, a neighbour's restart fails no other slot, the record is the one the
// command-line tool writes for the same setup, and the stops end as the command line's do.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>

#include "e2e/e2e_support.h"
#include "e2e/production_support.h"
#include "window/production_frame.h"

namespace
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using e2e::Press;
using e2e::Shown;
using e2e::Station_Lines;
using ui_test::Expect_Message_Box;
using ui_test::Process_Events;
using ui_test::Wait_Until;

constexpr int Slots = 4;

// A module line without what differs from one run to the next: its time, its duration and the
// device the slot led to at the time.
nlohmann::json Lasting(nlohmann::json line)
{
    for (const char* key : {"time", "seconds", "device"})
        line.erase(key);
    return line;
}

// Module lines by slot, their lasting members.
std::map<std::string, std::vector<nlohmann::json>> By_Slot(const std::vector<nlohmann::json>& lines)
{
    std::map<std::string, std::vector<nlohmann::json>> slots;
    for (const nlohmann::json& line : lines)
        if (line.contains("module"))
            slots[line.value("slot", "")].push_back(Lasting(line));
    return slots;
}

class Production_Run_Test : public e2e::Module_Test
{
protected:
    void SetUp() override
    {
        Module_Test::SetUp();
        fs::create_directories(port_dir + "/by-path");
        for (int n = 1; n <= Slots; ++n)
            slot_links.push_back(port_dir + "/by-path/pci-0000:00:14.0-usb-0:" + std::to_string(n) + ":1.0");
        sim.reset();
        Plug_In_New_Modules();
    }

    // A new module in every socket (COM1 to COM4 at first), each coming back from a restart
    // under another COM number, its socket's link following it.
    void Plug_In_New_Modules()
    {
        modules.clear();
        more_modules.clear();
        sim.reset();
        for (int n = 1; n <= Slots; ++n)
        {
            auto module = std::make_unique<Module_Simulator>(port_dir, n);
            module->Set_Renumber_Every_Restart(10 + n);
            module->Set_Slot_Link(slot_links[n - 1]);
            std::string error;
            ASSERT_TRUE(module->Start(&error)) << error;
            ASSERT_TRUE(module->Wait_For_Link(true, 5s));
            modules.push_back(module.get());
            if (n == 1)
                sim = std::move(module);
            else
                more_modules.push_back(std::move(module));
        }
    }

    void TearDown() override
    {
        Module_Test::TearDown();
        more_modules.clear();
    }

    // A setup of the four slots writing delay A of 42 and reading it back into `record`.
    std::string Write_Setup(const std::string& file, const std::string& record, int socket_alarm = 3)
    {
        std::string list;
        for (int n = 0; n < Slots; ++n)
            list += std::string(n ? ", " : "") + "{\"name\": \"S" + std::to_string(n + 1) + "\", \"port\": \"" +
                    slot_links[n] + "\"}";
        const std::string path = port_dir + "/" + file;
        std::ofstream(path) << R"({
  "name": "Four sockets",
  "job": {"command": "write-config", "config": {"input_polarity": 0, "output_polarity": 0, "mode": "1000",
          "time_base_a": 2, "delay_a": 42, "time_base_c": 2, "delay_c": 5, "loop_l": 0, "clock_calibration": 50},
          "verify": true},
  "slots": [)" + list + R"(],
  "record": ")" + record + R"(",
  "socket_alarm": )" + std::to_string(socket_alarm) + R"(
}
)";
        return path;
    }

    Production_Frame* Open_Production(const std::string& setup)
    {
        wxCommandEvent event(wxEVT_MENU, ID_MENU_PRODUCTION);
        event.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(event);
        Process_Events(50);
        Production_Frame* production = frame->m_production;
        if (production && !production->Open_Setup(setup))
            return nullptr;
        return production;
    }

    static bool All(const Production_Frame* production, Tile_Look look)
    {
        return std::all_of(production->m_tiles.begin(), production->m_tiles.end(),
                           [look](const Production_Frame::Tile& tile) { return tile.look == look; });
    }

    // `p8r5262-cli run SETUP` in the port folder, its output in cli.out.
    pid_t Start_Cli(const std::string& setup)
    {
        const pid_t child = fork();
        if (child == 0)
        {
            setenv("P8R5262_PORT_DIR", port_dir.c_str(), 1);
            setenv("LC_ALL", "C", 1);
            const std::string out = port_dir + "/cli.out";
            if (!freopen(out.c_str(), "w", stdout) || dup2(fileno(stdout), 2) < 0)
                _exit(127);
            execl(P8_CLI_PATH, P8_CLI_PATH, "run", setup.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        return child;
    }

    // Its exit status, once it has ended (at most a minute; then it is killed).
    static int Wait_Cli(pid_t child)
    {
        int status = 0;
        const auto deadline = Clock::now() + 60s;
        while (waitpid(child, &status, WNOHANG) == 0)
        {
            if (Clock::now() > deadline)
            {
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                return -1;
            }
            std::this_thread::sleep_for(20ms);
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // `p8r5262-cli run SETUP` until its record holds `modules` module lines, then its first
    // Ctrl+C; its exit status.
    int Cli_Run_Until(const std::string& setup, const std::string& record, size_t modules)
    {
        const pid_t child = Start_Cli(setup);
        const auto counted = [&] {
            const std::vector<nlohmann::json> lines = fs::exists(record) ? Station_Lines(record)
                                                                           : std::vector<nlohmann::json>();
            return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [](const nlohmann::json& line) {
                return line.contains("module");
            }));
        };
        const auto deadline = Clock::now() + 90s;
        while (counted() < modules && Clock::now() < deadline)
            std::this_thread::sleep_for(100ms);
        kill(child, SIGINT);
        return Wait_Cli(child);
    }

    std::string Content(const std::string& name) const
    {
        std::ifstream in(port_dir + "/" + name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::vector<std::unique_ptr<Module_Simulator>> more_modules;
    std::vector<Module_Simulator*> modules;
    std::vector<std::string> slot_links;
};

// Four slots, each module restarting twice and coming back under another number while its
// neighbours work: every tile goes from waiting through writing and verifying to "take it
// away", none fails, the counts and the yield are exact, and the record holds the very lines the
// command-line tool writes for the same setup (but for their times and devices).
TEST_F(Production_Run_Test, FourSlotsFollowTheirModulesAndRecordWhatTheCommandLineRecords)
{
    const std::string setup = Write_Setup("four.json", "window.jsonl");
    Production_Frame* production = Open_Production(setup);
    ASSERT_NE(production, nullptr);
    ASSERT_EQ(production->m_tiles.size(), static_cast<size_t>(Slots));

    Press(production->m_btn_start);
    // Every look a tile takes, in order, once each.
    std::vector<std::vector<Tile_Look>> looks(Slots);
    const auto seen = [&] {
        for (int i = 0; i < Slots; ++i)
            if (looks[i].empty() || looks[i].back() != production->m_tiles[i].look)
                looks[i].push_back(production->m_tiles[i].look);
        return All(production, Tile_Look::Done);
    };
    ASSERT_TRUE(Wait_Until(seen, 90000)) << Shown(production->m_st_status);
    for (int i = 0; i < Slots; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_GE(modules[i]->Restart_Count(), 2);
        EXPECT_EQ(looks[i].back(), Tile_Look::Done);
        EXPECT_NE(std::find(looks[i].begin(), looks[i].end(), Tile_Look::Working), looks[i].end());
        EXPECT_EQ(std::find(looks[i].begin(), looks[i].end(), Tile_Look::Failed), looks[i].end())
            << "a neighbour's restart failed this slot";
        EXPECT_EQ(Shown(production->m_tiles[i].counts), "OK 1  failed 0  yield 100.0 %");
    }
    EXPECT_EQ(Shown(production->m_st_modules), "Modules 4");
    EXPECT_EQ(Shown(production->m_st_yield), "Yield 100.0 %");

    Press(production->m_btn_stop);
    ASSERT_TRUE(Wait_Until([production] { return !production->Running(); }, 10000));
    const auto window_lines = Station_Lines(port_dir + "/window.jsonl");
    ASSERT_EQ(By_Slot(window_lines).size(), static_cast<size_t>(Slots));

    // The same setup, the command line's record: its modules are written again as they were.
    const std::string cli_setup = Write_Setup("four-cli.json", "cli.jsonl");
    EXPECT_EQ(Cli_Run_Until(cli_setup, port_dir + "/cli.jsonl", Slots), 0) << Content("cli.out");
    EXPECT_EQ(By_Slot(Station_Lines(port_dir + "/cli.jsonl")), By_Slot(window_lines));
}

// The first Stop lets every slot finish the module in hand: each is written, verified and
// recorded, and then the run ends by itself, as after the command line's first Ctrl+C. A second
// Stop ends the modules in hand at once, each recorded as stopped (status 130) with the very
// line the command line records after its second Ctrl+C.
TEST_F(Production_Run_Test, StopFinishesTheModulesInHandAndASecondStopEndsThemAsTheCommandLineDoes)
{
    const std::string setup = Write_Setup("four.json", "window.jsonl");
    Production_Frame* production = Open_Production(setup);
    ASSERT_NE(production, nullptr);
    Press(production->m_btn_start);
    ASSERT_TRUE(Wait_Until([&] { return All(production, Tile_Look::Working); }, 30000))
        << Shown(production->m_st_status);
    Press(production->m_btn_stop);
    ASSERT_TRUE(Wait_Until([production] { return !production->Running(); }, 60000));
    std::vector<nlohmann::json> lines = Station_Lines(port_dir + "/window.jsonl");
    ASSERT_EQ(lines.size(), static_cast<size_t>(Slots));
    for (int i = 0; i < Slots; ++i)
    {
        EXPECT_EQ(lines[i]["exit_status"], 0) << lines[i].dump();
        EXPECT_EQ(Shown(production->m_tiles[i].counts), "OK 1  failed 0  yield 100.0 %") << i;
    }

    // Modules that fall silent once they are being written keep their slots in hand until the
    // second Stop, which ends them without waiting for their time-outs.
    Press(production->m_btn_start);
    ASSERT_TRUE(Wait_Until([&] { return All(production, Tile_Look::Working); }, 30000))
        << Shown(production->m_st_status);
    for (Module_Simulator* module : modules)
        module->Set_Silent(true);
    Press(production->m_btn_stop);
    Process_Events(200);
    EXPECT_TRUE(production->Running());
    // A module waited for is asked again at each of its time-outs: not one is waited out (one
    // request may have been on its way as the stop came). And the run ends well before the
    // modules would have failed by themselves, their time-outs run out (over ten seconds).
    std::vector<size_t> asked;
    for (Module_Simulator* module : modules)
        asked.push_back(module->Request_Count());
    Press(production->m_btn_stop);
    ASSERT_TRUE(Wait_Until([production] { return !production->Running(); }, 8000));
    for (int i = 0; i < Slots; ++i)
        EXPECT_LE(modules[i]->Request_Count(), asked[i] + 1) << i;
    lines = Station_Lines(port_dir + "/window.jsonl");
    ASSERT_EQ(lines.size(), static_cast<size_t>(2 * Slots));
    for (int i = Slots; i < 2 * Slots; ++i)
        EXPECT_EQ(lines[i]["exit_status"], 130) << lines[i].dump();
    for (int i = 0; i < Slots; ++i)
        EXPECT_EQ(Shown(production->m_tiles[i].counts), "OK 0  failed 0  yield -")
            << "a stopped module is neither ok nor failed";

    // The command line, stopped twice on the same modules falling silent as they are written.
    // (Modules cut short stay in their loader: the same run of the command line needs new ones.)
    Plug_In_New_Modules();
    const std::string cli_setup = Write_Setup("four-cli.json", "cli.jsonl");
    const pid_t child = Start_Cli(cli_setup);
    // Identified and being written: a few requests each.
    for (Module_Simulator* module : modules)
        ASSERT_TRUE(module->Wait_For_Requests(4, 10s));
    for (Module_Simulator* module : modules)
        module->Set_Silent(true);
    kill(child, SIGINT);
    std::this_thread::sleep_for(200ms);
    kill(child, SIGINT);
    EXPECT_EQ(Wait_Cli(child), 130) << Content("cli.out");
    std::vector<nlohmann::json> window_stopped(lines.begin() + Slots, lines.end());
    EXPECT_EQ(By_Slot(Station_Lines(port_dir + "/cli.jsonl")), By_Slot(window_stopped));
}

// A socket whose modules fall silent once they are being written (a contact that fails) raises
// its alarm at the second such module, not the first; its neighbours meanwhile go on with their
// modules while it waits for its answers, and write them as they do beside an empty socket.
TEST_F(Production_Run_Test, ASilentSocketRaisesItsAlarmAndItsNeighboursAreNotSlowed)
{
    // The fourth socket stays empty at first.
    more_modules.back().reset();
    const std::string setup = Write_Setup("four.json", "window.jsonl", 2);
    Production_Frame* production = Open_Production(setup);
    ASSERT_NE(production, nullptr);
    const auto three_done = [production] {
        for (int i = 0; i < 3; ++i)
            if (production->m_tiles[i].look != Tile_Look::Done)
                return false;
        return true;
    };
    // The three modules beside an empty socket.
    Press(production->m_btn_start);
    ASSERT_TRUE(Wait_Until(three_done, 60000)) << Shown(production->m_st_status);
    // The neighbours' module lines from the `first` on.
    const auto neighbours = [this](size_t first) {
        std::vector<nlohmann::json> found;
        const std::vector<nlohmann::json> lines = Station_Lines(port_dir + "/window.jsonl");
        for (size_t i = first; i < lines.size(); ++i)
            if (lines[i].contains("module") && lines[i]["slot"] != "S4")
                found.push_back(Lasting(lines[i]));
        return found;
    };
    const std::vector<nlohmann::json> alone = neighbours(0);
    ASSERT_EQ(alone.size(), 3u);

    // Taken away and new ones put in, while the fourth socket gets two modules that fall silent.
    const size_t before = Station_Lines(port_dir + "/window.jsonl").size();
    for (int i = 0; i < 3; ++i)
        modules[i]->Stop();
    // Each station has seen its module go before the next is put in (else it is the same module,
    // still to be taken away).
    ASSERT_TRUE(Wait_Until(
        [production] {
            for (int i = 0; i < 3; ++i)
                if (production->m_tiles[i].look != Tile_Look::Waiting)
                    return false;
            return true;
        },
        30000));
    for (int failures = 1; failures <= 2; ++failures)
    {
        SCOPED_TRACE(failures);
        // A new module each time (one cut short stays in its loader).
        auto silent = std::make_unique<Module_Simulator>(port_dir, 4);
        silent->Set_Slot_Link(slot_links[3]);
        std::string error;
        ASSERT_TRUE(silent->Start(&error)) << error;
        if (failures == 1)
        {
            for (int i = 0; i < 3; ++i)
                ASSERT_TRUE(modules[i]->Start(&error)) << error;
        }
        Production_Frame::Tile& tile = production->m_tiles[3];
        ASSERT_TRUE(Wait_Until([&tile] { return tile.look == Tile_Look::Working; }, 30000)) << Shown(tile.state);
        std::vector<size_t> asked;
        for (int i = 0; i < 3; ++i)
            asked.push_back(modules[i]->Request_Count());
        const size_t silent_asked = silent->Request_Count();
        silent->Set_Silent(true);
        const Tile_Look ends = failures == 2 ? Tile_Look::Alarm : Tile_Look::Failed;
        ASSERT_TRUE(Wait_Until([&tile] { return tile.look == Tile_Look::Failed || tile.look == Tile_Look::Alarm; },
                               60000))
            << Shown(tile.state);
        // The silent module is asked again at each of its time-outs, seconds apart. Its
        // neighbours, begun with it and at work all along (a module takes them longer than its
        // time-outs), are asked some ten times as often meanwhile; held while it waits, they
        // would be asked about once for each of its requests.
        if (failures == 1)
        {
            const size_t silent_requests = silent->Request_Count() - silent_asked;
            EXPECT_GE(silent_requests, 3u);
            for (int i = 0; i < 3; ++i)
                EXPECT_GT(modules[i]->Request_Count() - asked[i], 2 * silent_requests)
                    << "neighbour " << i << " beside the silent socket's " << silent_requests << " requests";
        }
        Process_Events(300);
        EXPECT_EQ(tile.look, ends) << "the alarm comes at the second failure in a row, not before";
        silent->Stop();
    }
    ASSERT_TRUE(Wait_Until(three_done, 60000)) << Shown(production->m_st_status);
    EXPECT_EQ(Shown(production->m_tiles[3].counts), "OK 0  failed 2  yield 0.0 %");
    // Written beside the silent socket as beside the empty one: the same lines (but for their
    // times and devices), their module the second.
    std::vector<nlohmann::json> beside = neighbours(before);
    ASSERT_EQ(beside.size(), 3u);
    std::sort(beside.begin(), beside.end(), [](const nlohmann::json& a, const nlohmann::json& b) {
        return a["slot"] < b["slot"];
    });
    std::vector<nlohmann::json> expected = alone;
    std::sort(expected.begin(), expected.end(), [](const nlohmann::json& a, const nlohmann::json& b) {
        return a["slot"] < b["slot"];
    });
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(beside[i]["exit_status"], 0) << beside[i].dump();
        expected[i]["module"] = 2;
        EXPECT_EQ(beside[i], expected[i]);
    }

    Press(production->m_btn_stop);
    ASSERT_TRUE(Wait_Until([production] { return !production->Running(); }, 10000));
    size_t alarms = 0;
    for (const nlohmann::json& line : Station_Lines(port_dir + "/window.jsonl"))
        if (line.contains("alarm"))
        {
            ++alarms;
            EXPECT_EQ(line["slot"], "S4");
            EXPECT_EQ(line["failed_in_a_row"], 2);
        }
    EXPECT_EQ(alarms, 1u);
}
// A command-line run holds its slots machine-wide: the production window, with a setup of the same
// slots open (which holds nothing), does not start, and the main window does not connect to the
// module a slot leads to; both name the process and what it runs. Once that run has ended, the
// window's starts.
TEST_F(Production_Run_Test, AnotherProgramsRunKeepsBothWindowsOffItsSlots)
{
    // Silent modules: the command line's stations wait for them, and no module restarts.
    for (Module_Simulator* module : modules)
        module->Set_Silent(true);
    const std::string cli_setup = Write_Setup("four-cli.json", "cli.jsonl");
    const pid_t child = Start_Cli(cli_setup);
    ASSERT_TRUE(Wait_Until([this] { return Content("cli.out").find("Waiting for modules") != std::string::npos; },
                           30000))
        << Content("cli.out");
    const std::string holder =
        "the production run of process " + std::to_string(child) + " (p8r5262-cli: run " + cli_setup + ")";

    const std::string setup = Write_Setup("four.json", "window.jsonl");
    Production_Frame* production = Open_Production(setup);
    ASSERT_NE(production, nullptr);
    wxString message;
    wxTEST_DIALOG(Press(production->m_btn_start), Expect_Message_Box(wxID_OK, &message));
    EXPECT_FALSE(production->Running());
    EXPECT_EQ(std::string(message.utf8_str()), setup + ": S1 (" + slot_links[0] + ") is held by " + holder + ": not started");
    for (const nlohmann::json& line : e2e::Record_Lines(port_dir + "/window.jsonl"))
        EXPECT_NE(line.value("event", ""), "start") << line.dump();

    frame->m_cbb_serial->SetValue("COM1");
    frame->m_status_bar->SetStatusText("", 1);
    Click(ID_BTN_CONNECT);
    EXPECT_FALSE(frame->Operation_Running());
    EXPECT_EQ(std::string(frame->m_status_bar->GetStatusText(1).utf8_str()),
              "COM1 leads to " + modules[0]->Device_Path() + ", the device of " + slot_links[0] + ", which " + holder +
                  " holds");

    // No module in hand: Ctrl+C ends it at once.
    kill(child, SIGINT);
    EXPECT_EQ(Wait_Cli(child), 0) << Content("cli.out");
    Press(production->m_btn_start);
    EXPECT_TRUE(production->Running()) << Shown(production->m_st_status);
}
} // namespace
