// The production window against the module simulator: File → Production..., a setup opened,
// its slots as tiles, a run whose stations write real modules on pseudo-terminals and keep the
// record, the tiles and the header drawn from the stations while they run, the socket alarm
// until acknowledged, the stops, a close while stations run, and setups that are refused.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "e2e/e2e_support.h"
#include "e2e/production_support.h"
#include "protocol/config_block.h"
#include "ui/layout_check.h"
#include "window/production_frame.h"

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using e2e::Press;
using e2e::Shown;
using e2e::Station_Lines;
using ui_test::Expect_Message_Box;
using ui_test::Process_Events;
using ui_test::Wait_Until;

// A setup of the slots given (name, port) writing a configuration with delay A of 42 (the
// simulator holds 10) and reading it back, its record beside it unless `record` says otherwise;
// `more` members added to the object.
std::string Setup_Text(const std::vector<std::pair<std::string, std::string>>& slots, int socket_alarm,
                       const std::string& record = "line.jsonl", const std::string& more = "")
{
    std::string list;
    for (const auto& [name, port] : slots)
        list += std::string(list.empty() ? "" : ", ") + "{\"name\": \"" + name + "\", \"port\": \"" + port + "\"}";
    return R"({
  "name": "Line 2, delay 42",
  "job": {"command": "write-config", "config": {"input_polarity": 0, "output_polarity": 0, "mode": "1000",
          "time_base_a": 2, "delay_a": 42, "time_base_c": 2, "delay_c": 5, "loop_l": 0, "clock_calibration": 50},
          "verify": true},
  "slots": [)" + list +
           R"(],
  "record": ")" + record +
           R"(",
  "socket_alarm": )" + std::to_string(socket_alarm) +
           more + "\n}\n";
}


class Production_Test : public e2e::Production_Window_Test
{
protected:
    // Copy 1 of a module that held `before` once the setup's configuration is written.
    static Config_Block Written(Config_Block before, const Production_Frame& production)
    {
        Encode_Parameters(Config_Parameters_Of(*production.m_setup->job.meant), before);
        Store_Config_Block_CRC(before);
        return before;
    }
};

// Two slots on two modules: each tile goes from its module written and verified to "take it
// away", the modules hold what was meant, the tiles and the header count them; taken away, the
// slots wait again, and Stop ends the run with the two modules in the record.
TEST_F(Production_Test, TwoSlotsWriteTheirModulesAndTheRunEndsAtStop)
{
    Module_Simulator& second = Add_Module(2);
    const Config_Block before = sim->Copy(1);
    const std::string setup = Write_File("line2.json", Setup_Text({{"A1", "COM1"}, {"A2", "COM2"}}, 3));

    Production_Frame* production = Choose_Production();
    ASSERT_NE(production, nullptr);
    EXPECT_TRUE(production->IsShown());
    EXPECT_EQ(Choose_Production(), production) << "one production window at a time";
    EXPECT_FALSE(production->m_btn_start->IsEnabled()) << "no setup yet";

    // The units as the system would describe them at their first open (a pseudo-terminal has
    // no USB identity): each tile names its unit by its serial number.
    const std::string first_device = sim->Device_Path();
    const std::string second_device = second.Device_Path();
    production->m_describe = [first_device, second_device](const std::string& device) {
        Port_Description unit;
        unit.serial = device == first_device ? "A50285BI" : device == second_device ? "B7730C12" : "";
        return unit;
    };
    ASSERT_TRUE(production->Open_Setup(setup));
    ASSERT_EQ(production->m_tiles.size(), 2u);
    EXPECT_EQ(production->m_grid->GetCols(), 2);
    EXPECT_EQ(Shown(production->m_st_setup), "Line 2, delay 42");
    const char* const names[] = {"A1", "A2"};
    const char* const ports[] = {"COM1", "COM2"};
    for (size_t i = 0; i < 2; ++i)
    {
        const Production_Frame::Tile& tile = production->m_tiles[i];
        EXPECT_EQ(Shown(tile.name), names[i]);
        EXPECT_EQ(Shown(tile.port), ports[i]);
        EXPECT_EQ(Shown(tile.state), "Not started");
    }

    Press(production->m_btn_start);
    EXPECT_TRUE(production->Running());
    EXPECT_FALSE(production->m_btn_start->IsEnabled());
    EXPECT_FALSE(production->m_btn_open->IsEnabled());
    EXPECT_TRUE(production->m_btn_stop->IsEnabled());
    const auto done = [production] {
        for (const Production_Frame::Tile& tile : production->m_tiles)
            if (tile.look != Tile_Look::Done)
                return false;
        return true;
    };
    ASSERT_TRUE(Wait_Until(done, 90000)) << Shown(production->m_tiles[0].state) << " / "
                                         << Shown(production->m_tiles[1].state) << " / "
                                         << Shown(production->m_st_status);
    EXPECT_EQ(sim->Copy(1), Written(before, *production));
    EXPECT_EQ(second.Copy(1), Written(before, *production));
    EXPECT_TRUE(Shown(production->m_tiles[0].port).EndsWith("  serial A50285BI")) << Shown(production->m_tiles[0].port);
    EXPECT_TRUE(Shown(production->m_tiles[1].port).EndsWith("  serial B7730C12")) << Shown(production->m_tiles[1].port);
    for (const Production_Frame::Tile& tile : production->m_tiles)
    {
        EXPECT_EQ(Shown(tile.state), "Done: take it away");
        EXPECT_EQ(Shown(tile.reason), "");
        EXPECT_NE(Shown(tile.port).find("  serial "), wxString::npos) << Shown(tile.port);
        EXPECT_EQ(Shown(tile.counts), "OK 1  failed 0  yield 100.0 %");
        EXPECT_EQ(tile.panel->GetBackgroundColour(), Tile_Colour(Tile_Look::Done));
        EXPECT_FALSE(tile.alarm->IsShown());
    }
    EXPECT_EQ(Shown(production->m_st_modules), "Modules 2");
    EXPECT_EQ(Shown(production->m_st_ok), "OK 2");
    EXPECT_EQ(Shown(production->m_st_failed), "Failed 0");
    EXPECT_EQ(Shown(production->m_st_yield), "Yield 100.0 %");
    EXPECT_NE(Shown(production->m_st_an_hour), "- an hour");
    EXPECT_NE(Shown(production->m_st_time), "Time 0:00:00");

    // Taken away: each slot waits for its next module.
    sim->Stop();
    second.Stop();
    const auto waiting = [production] {
        for (const Production_Frame::Tile& tile : production->m_tiles)
            if (tile.look != Tile_Look::Waiting)
                return false;
        return true;
    };
    ASSERT_TRUE(Wait_Until(waiting, 30000));
    EXPECT_EQ(Shown(production->m_tiles[0].state), "Waiting for a module");
    EXPECT_EQ(Shown(production->m_tiles[0].counts), "OK 1  failed 0  yield 100.0 %") << "the counts stay";

    Press(production->m_btn_stop);
    EXPECT_EQ(production->m_btn_stop->GetLabel(), "Stop Now") << "until the run has ended";
    ASSERT_TRUE(Wait_Until([production] { return !production->Running(); }, 10000));
    EXPECT_EQ(Shown(production->m_st_status), "The run has ended");
    EXPECT_EQ(Shown(production->m_tiles[1].state), "Ended");
    EXPECT_EQ(Shown(production->m_st_modules), "Modules 2");
    EXPECT_TRUE(production->m_btn_start->IsEnabled());
    EXPECT_TRUE(production->m_btn_open->IsEnabled());
    EXPECT_FALSE(production->m_btn_stop->IsEnabled());

    const std::vector<nlohmann::json> record = Station_Lines(port_dir + "/line.jsonl");
    ASSERT_EQ(record.size(), 2u);
    std::vector<std::string> slots;
    for (const nlohmann::json& line : record)
    {
        slots.push_back(line["slot"]);
        EXPECT_EQ(line["module"], 1) << line.dump();
        EXPECT_EQ(line["exit_status"], 0) << line.dump();
        EXPECT_EQ(line["setup"], "Line 2, delay 42") << line.dump();
        EXPECT_EQ(line["written"]["delay_a"], 42) << line.dump();
    }
    std::sort(slots.begin(), slots.end());
    EXPECT_EQ(slots, (std::vector<std::string>{"A1", "A2"}));
}

// A module that fails: its tile says so with the reason, the socket alarm (after one failure
// here) turns it orange until its button is pressed. While the station runs no other setup is
// opened, and a close asks first, the main window's too: "no" keeps both windows and the run,
// "yes" stops it at once, the record says the run ended, and the production window goes.
TEST_F(Production_Test, AFailedModuleRaisesTheAlarmUntilAcknowledgedAndACloseAsksFirst)
{
    sim->Set_Model_Code(0x4102);
    const std::string setup = Write_File("one.json", Setup_Text({{"B4", "COM1"}}, 1));
    Production_Frame* production = Choose_Production();
    ASSERT_NE(production, nullptr);
    ASSERT_TRUE(production->Open_Setup(setup));
    EXPECT_EQ(production->m_grid->GetCols(), 1);
    Press(production->m_btn_start);

    Production_Frame::Tile& tile = production->m_tiles[0];
    ASSERT_TRUE(Wait_Until([&tile] { return tile.look == Tile_Look::Alarm; }, 60000)) << Shown(tile.state);
    // The tick after the alarm has drawn the station's own state too.
    ASSERT_TRUE(Wait_Until([&tile] { return Shown(tile.state) == "Failed: take it away"; }, 5000));
    // The tile flashes: its alarm's colour is shown between the flash's.
    EXPECT_TRUE(Wait_Until([&tile] { return tile.panel->GetBackgroundColour() == Tile_Colour(Tile_Look::Alarm); },
                           1000));
    EXPECT_TRUE(tile.alarm->IsShown());
    EXPECT_TRUE(tile.acknowledge->IsShown());
    EXPECT_EQ(Shown(tile.alarm), "Socket alarm: the last 1 modules failed; check the socket and its cable");
    EXPECT_EQ(Shown(tile.counts), "OK 0  failed 1  yield 0.0 %");
    EXPECT_EQ(Shown(production->m_st_failed), "Failed 1");
    EXPECT_EQ(Shown(production->m_st_yield), "Yield 0.0 %");
    const std::vector<nlohmann::json> record = Station_Lines(port_dir + "/line.jsonl");
    ASSERT_EQ(record.size(), 2u) << "the module and the alarm";
    EXPECT_EQ(Shown(tile.reason), wxString::FromUTF8(record[0]["message"].get<std::string>()));
    EXPECT_NE(Shown(tile.reason), "");
    EXPECT_EQ(record[1]["alarm"], "socket");

    // The alarm stays through the ticks until its button is pressed.
    Process_Events(600);
    EXPECT_EQ(tile.look, Tile_Look::Alarm);
    Press(tile.acknowledge);
    EXPECT_EQ(tile.look, Tile_Look::Failed);
    EXPECT_EQ(tile.panel->GetBackgroundColour(), Tile_Colour(Tile_Look::Failed));
    EXPECT_FALSE(tile.alarm->IsShown());
    EXPECT_FALSE(tile.acknowledge->IsShown());
    Process_Events(600);
    EXPECT_EQ(tile.look, Tile_Look::Failed);

    wxString message;
    bool opened = true;
    wxTEST_DIALOG(opened = production->Open_Setup(setup), Expect_Message_Box(wxID_OK, &message));
    EXPECT_FALSE(opened);
    EXPECT_NE(message.find("a run is going on"), wxString::npos) << message;

    bool closed = true;
    wxTEST_DIALOG(closed = frame->Close(), Expect_Message_Box(wxID_NO, &message));
    EXPECT_FALSE(closed);
    EXPECT_NE(message.find("Stop it at once"), wxString::npos) << message;
    EXPECT_TRUE(production->Running());
    Process_Events(100);
    ASSERT_NE(frame->m_production, nullptr);
    EXPECT_TRUE(frame->IsShown());
    EXPECT_FALSE(frame->m_closing.load()) << "the main window goes on as before";

    const auto asked = Clock::now();
    wxTEST_DIALOG(closed = production->Close(), Expect_Message_Box(wxID_YES));
    EXPECT_TRUE(closed);
    // Its run's thread is joined before the close returns.
    EXPECT_LT(Clock::now() - asked, std::chrono::seconds(5));
    ASSERT_TRUE(Wait_Until([this] { return frame->m_production == nullptr; }, 2000));
    EXPECT_EQ(Station_Lines(port_dir + "/line.jsonl").size(), 2u);
    // The close's stop, then the run's end: the record says when the line ran.
    std::vector<std::string> events;
    for (const nlohmann::json& line : e2e::Record_Lines(port_dir + "/line.jsonl"))
        if (line.contains("event"))
            events.push_back(line["event"]);
    EXPECT_EQ(events, (std::vector<std::string>{"setup", "start", "stop-now", "end"}));
}

// A setup that does not pass its checks, its ports' or its record's gets one box naming the
// file and what is wrong, and no tile; over a setup that is open, the window keeps it. Nothing
// reaches a module.
TEST_F(Production_Test, ASetupThatIsRefusedShowsOneBoxAndNoTile)
{
    fs::create_directory(port_dir + "/folder");
    const std::string good = Setup_Text({{"A1", "COM1"}, {"A2", "COM2"}}, 3);
    const struct
    {
        const char* name;
        std::string file;
        std::string text; // empty: no such file
        const char* said;
    } cases[] = {
        {"an unknown key", "unknown.json", Setup_Text({{"A1", "COM1"}}, 3, "line.jsonl", ",\n  \"speed\": 1"),
         "speed"},
        {"no such file", "none.json", "", "none.json"},
        {"one port twice", "twice.json", Setup_Text({{"A1", "COM1"}, {"A2", "COM1"}}, 3), "the same port as"},
        {"a record in no folder", "nofolder.json", Setup_Text({{"A1", "COM1"}}, 3, "records/line.jsonl"),
         "cannot open the record file"},
        {"a record that is a folder", "folder.json", Setup_Text({{"A1", "COM1"}}, 3, "folder"), "is not a file"},
    };
    Production_Frame* production = Choose_Production();
    ASSERT_NE(production, nullptr);
    const auto refused = [production](const std::string& path) {
        wxString message;
        bool opened = true;
        wxTEST_DIALOG(opened = production->Open_Setup(path), Expect_Message_Box(wxID_OK, &message));
        EXPECT_FALSE(opened) << path;
        return message;
    };
    for (const auto& c : cases)
    {
        const std::string path = c.text.empty() ? port_dir + "/" + c.file : Write_File(c.file, c.text);
        const wxString message = refused(path);
        EXPECT_NE(message.find(c.file), wxString::npos) << c.name << ": " << message;
        EXPECT_NE(message.find(c.said), wxString::npos) << c.name << ": " << message;
        EXPECT_TRUE(production->m_tiles.empty()) << c.name;
        EXPECT_FALSE(production->m_btn_start->IsEnabled()) << c.name;
        EXPECT_EQ(Shown(production->m_st_setup), "No setup is open: open one to begin") << c.name;
    }
    EXPECT_FALSE(fs::exists(port_dir + "/records"));

    ASSERT_TRUE(production->Open_Setup(Write_File("good.json", good)));
    ASSERT_EQ(production->m_tiles.size(), 2u);
    refused(port_dir + "/unknown.json");
    EXPECT_EQ(production->m_tiles.size(), 2u);
    EXPECT_EQ(Shown(production->m_tiles[1].name), "A2");
    EXPECT_EQ(Shown(production->m_st_setup), "Line 2, delay 42");
    EXPECT_TRUE(production->m_btn_start->IsEnabled());
    EXPECT_EQ(sim->Request_Count(), 0u);
}

TEST(Production_Tiles, TheColumnsMakeTheSmallestSquareThatHoldsTheSlots)
{
    const std::pair<size_t, int> cases[] = {{1, 1}, {2, 2}, {3, 2}, {4, 2}, {5, 3}, {6, 3},
                                            {7, 3}, {9, 3}, {10, 4}, {12, 4}, {13, 4}, {16, 4}};
    for (const auto& [slots, columns] : cases)
        EXPECT_EQ(Tile_Columns(slots), columns) << slots;
}

using Production_Layout = ui_test::Frame_Test;

// Sixteen slots, the most a setup holds, in either language, and every tile with its alarm
// showing: a grid of four by four inside the window, no text cut, and the tiles growing with
// the window.
TEST_F(Production_Layout, SixteenTilesFitTheWindowAndGrowWithIt)
{
    std::vector<std::pair<std::string, std::string>> slots;
    for (int i = 0; i < 16; ++i)
        slots.emplace_back(std::string(1, static_cast<char>('A' + i / 4)) + std::to_string(i % 4 + 1),
                           "COM" + std::to_string(i + 1));
    const std::string setup = port_dir + "/sixteen.json";
    std::ofstream(setup) << Setup_Text(slots, 3);
    for (const Language_Id language : {Language_Id::English, Language_Id::Chinese})
    {
        SCOPED_TRACE(language == Language_Id::English ? "English" : "Chinese");
        auto* production = new Production_Frame(frame, language);
        production->Show();
        ASSERT_TRUE(production->Open_Setup(setup));
        Process_Events(200);
        ASSERT_EQ(production->m_tiles.size(), 16u);
        EXPECT_EQ(layout_check::Cut_Texts_In(production), std::vector<std::string>());
        EXPECT_EQ(layout_check::Out_Of_Window(production), std::vector<std::string>());

        for (Production_Frame::Tile& tile : production->m_tiles)
        {
            tile.told.alarm_pending = true;
            tile.told.alarm_failures = 100;
        }
        production->Show_Run();
        Process_Events(100);
        EXPECT_TRUE(production->m_tiles[15].acknowledge->IsShown());
        EXPECT_EQ(layout_check::Cut_Texts_In(production), std::vector<std::string>());
        EXPECT_EQ(layout_check::Out_Of_Window(production), std::vector<std::string>());

        const auto place = [production](size_t i) { return production->m_tiles[i].panel->GetPosition(); };
        for (size_t i = 0; i < 16; ++i)
        {
            if (i % 4)
            {
                EXPECT_GT(place(i).x, place(i - 1).x) << i;
                EXPECT_EQ(place(i).y, place(i - 1).y) << i;
            }
            else if (i)
            {
                EXPECT_GT(place(i).y, place(i - 4).y) << i;
            }
        }
        const wxSize tile = production->m_tiles[0].panel->GetSize();
        production->SetSize(production->GetSize() + wxSize(200, 200));
        Process_Events(100);
        EXPECT_GT(production->m_tiles[0].panel->GetSize().x, tile.x);
        EXPECT_GT(production->m_tiles[0].panel->GetSize().y, tile.y);
        EXPECT_EQ(layout_check::Out_Of_Window(production), std::vector<std::string>());
        production->Destroy();
        Process_Events(50);
    }
}
} // namespace
