// The production window at work for a picture: eight slots on eight module simulators in this
// process, four modules written (done), one that fails (a module of another model), three being
// written. Once the tiles show that, runs the shell command given with "%g" replaced by the
// window's place on the screen (WxH+X+Y), to shoot it, and ends. tools/screenshot.sh runs it
// under Xvfb, the pointer out of the window's way (over a tile a tooltip would show in the picture).
//
//   production-shot LANGUAGE (en or zh) COMMAND
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/timer.h>

#include "sim/module_simulator.h"
#include "window/production_frame.h"

namespace
{
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

class Shot_App : public wxApp
{
public:
    bool OnInit() override { return true; }
};

constexpr int Slots = 8;
constexpr int Failing_Slot = 4;      // its module is of another model
constexpr int First_Late_Slot = 5;   // these get their modules later: still being written
constexpr auto Late_Modules_After = 11s;
constexpr auto Longest = 120s;

std::string Write_Setup(const std::string& dir)
{
    std::string list;
    for (int i = 0; i < Slots; ++i)
        list += std::string(list.empty() ? "" : ", ") + "{\"name\": \"" + static_cast<char>('A' + i / 4) +
                std::to_string(i % 4 + 1) + "\", \"port\": \"COM" + std::to_string(i + 1) + "\"}";
    const std::string path = dir + "/line2.json";
    std::ofstream(path) << R"({"name": "Line 2, delay 42", "job": {"command": "write-config", "config": {
 "input_polarity": 0, "output_polarity": 0, "mode": "1000", "time_base_a": 2, "delay_a": 42, "time_base_c": 2,
 "delay_c": 5, "loop_l": 0, "clock_calibration": 50}}, "slots": [)" +
                               list + R"(], "record": "line2.jsonl", "socket_alarm": 3}
)";
    return path;
}

bool At_Work(const Production_Frame& production)
{
    if (production.m_tiles.size() != static_cast<size_t>(Slots))
        return false;
    for (int i = 0; i < Slots; ++i)
    {
        const Tile_Look look = production.m_tiles[static_cast<size_t>(i)].look;
        const Tile_Look meant =
            i == Failing_Slot ? Tile_Look::Failed : i >= First_Late_Slot ? Tile_Look::Working : Tile_Look::Done;
        if (look != meant)
            return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: %s en|zh COMMAND\n", argv[0]);
        return 2;
    }
    const Language_Id language = std::string(argv[1]) == "zh" ? Language_Id::Chinese : Language_Id::English;
    std::string command = argv[2];
    char pattern[] = "/tmp/p8-production-shot-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    setenv("P8R5262_PORT_DIR", dir.c_str(), 1);
    int wx_argc = 1;
    wxApp::SetInstance(new Shot_App());
    if (!wxEntryStart(wx_argc, argv) || !wxTheApp->CallOnInit())
    {
        std::fprintf(stderr, "no display: run under xvfb-run\n");
        return 1;
    }
    int status = 1;
    {
        std::vector<std::unique_ptr<Module_Simulator>> modules;
        for (int i = 0; i < First_Late_Slot; ++i)
        {
            modules.push_back(std::make_unique<Module_Simulator>(dir, i + 1));
            if (i == Failing_Slot)
                modules.back()->Set_Model_Code(0x4102);
            modules.back()->Start();
        }
        auto* production = new Production_Frame(nullptr, language);
        production->Move(0, 0);
        production->Show();
        if (production->Open_Setup(Write_Setup(dir)))
        {
            production->Start_Run();
            const auto started = Clock::now();
            wxGUIEventLoop loop;
            wxTimer timer;
            bool late_on = false;
            timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
                if (!late_on && Clock::now() - started >= Late_Modules_After)
                {
                    late_on = true;
                    for (int i = First_Late_Slot; i < Slots; ++i)
                    {
                        modules.push_back(std::make_unique<Module_Simulator>(dir, i + 1));
                        modules.back()->Start();
                    }
                }
                if (At_Work(*production) || Clock::now() - started >= Longest)
                    loop.Exit();
            });
            timer.Start(100);
            loop.Run();
            timer.Stop();
            // Every tile drawn as it is now.
            production->Update();
            wxGUIEventLoop settle;
            wxTimer settled;
            settled.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { settle.Exit(); });
            settled.StartOnce(400);
            settle.Run();
            if (!At_Work(*production))
                std::fprintf(stderr, "the tiles are not all where they were meant to be; shooting them as they are\n");
            const wxRect rect = production->GetScreenRect();
            const std::string geometry = std::to_string(rect.width) + "x" + std::to_string(rect.height) + "+" +
                                         std::to_string(rect.x) + "+" + std::to_string(rect.y);
            for (size_t at = command.find("%g"); at != std::string::npos; at = command.find("%g"))
                command.replace(at, 2, geometry);
            status = std::system(command.c_str()) == 0 ? 0 : 1;
        }
        // The stations end at once with the window.
        production->Destroy();
        wxTheApp->ProcessPendingEvents();
        modules.clear();
    }
    wxEntryCleanup();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return status;
}
