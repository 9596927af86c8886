// The Windows production window under Wine at the screen's DPI (96 in the shared prefix, 144 in a
// prefix of its own): a setup of two slots on two Linux simulators, linked as COM ports by
// run_wine_production_test.sh, which names the setup in P8_TEST_SETUP (a Windows path) and the
// language in P8_TEST_LANGUAGE ("zh" or "en"). Both modules are written, each tile says so, the
// record has both lines, and the tiles are whole and inside the window at the screen's scale.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/evtloop.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include <nlohmann/json.hpp>

#include "protocol/texts.h"
#include "ui/layout_check.h"
#include "window/layout_scale.h"
#include "window/production_frame.h"

namespace
{
using Clock = std::chrono::steady_clock;

void Process_Events(int milliseconds)
{
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    do
    {
        wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        while (loop && loop->Pending())
            loop->Dispatch();
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (Clock::now() < end);
}

template <typename Done>
bool Wait_Until(Done done, int milliseconds)
{
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done() && Clock::now() < end)
        Process_Events(50);
    return done();
}

int Screen_Dpi()
{
    const char* value = std::getenv("P8_TEST_DPI");
    return value ? std::atoi(value) : 96;
}

TEST(Production_Win_Test, TwoSlotsWriteBothModulesAtTheScreensDpi)
{
    const char* setup = std::getenv("P8_TEST_SETUP");
    if (!setup)
        GTEST_SKIP() << "needs two simulators: run through run_wine_production_test.sh";
    const char* language_name = std::getenv("P8_TEST_LANGUAGE");
    const Language_Id language =
        language_name && std::string(language_name) == "zh" ? Language_Id::Chinese : Language_Id::English;
    const auto say = [language](Text_Id id) { return wxString::FromUTF8(Say(language, id, {})); };

    auto* production = new Production_Frame(nullptr, language);
    production->Show();
    Process_Events(200);
    EXPECT_NEAR(Layout_Scale::For(production).Factor(), Screen_Dpi() / 96.0, 0.15);
    ASSERT_TRUE(production->Open_Setup(setup));
    ASSERT_EQ(production->m_tiles.size(), 2u);
    Process_Events(200);
    EXPECT_EQ(layout_check::Cut_Texts_In(production), std::vector<std::string>());
    EXPECT_EQ(layout_check::Out_Of_Window(production), std::vector<std::string>());

    production->Start_Run();
    ASSERT_TRUE(production->Running());
    const auto both_done = [production] {
        for (const Production_Frame::Tile& tile : production->m_tiles)
            if (tile.look != Tile_Look::Done)
                return false;
        return true;
    };
    const bool done = Wait_Until(both_done, 120000);
    EXPECT_TRUE(done) << production->m_tiles[0].state->GetLabelText().utf8_str().data() << " / "
                      << production->m_tiles[1].state->GetLabelText().utf8_str().data() << " / "
                      << production->m_tiles[0].reason->GetLabelText().utf8_str().data();
    for (const Production_Frame::Tile& tile : production->m_tiles)
    {
        EXPECT_EQ(tile.state->GetLabelText(), say(Text_Id::Production_Done_Take_Away));
        EXPECT_EQ(tile.counts->GetLabelText(),
                  wxString::FromUTF8(Say(language, Text_Id::Production_Slot_Counts, {"1", "0", "100.0 %"})));
    }
    // At work, the tiles' texts whole and inside the window.
    EXPECT_EQ(layout_check::Cut_Texts_In(production), std::vector<std::string>());
    EXPECT_EQ(layout_check::Out_Of_Window(production), std::vector<std::string>());

    production->Stop_Run();
    production->Stop_Run();
    EXPECT_TRUE(Wait_Until([production] { return !production->Running(); }, 20000));

    // The record beside the setup: one line a slot, each module written with what was meant.
    std::string record_path = setup;
    record_path = record_path.substr(0, record_path.find_last_of('\\') + 1) + "line.jsonl";
    std::ifstream record(record_path);
    std::vector<std::string> slots;
    std::vector<std::string> events;
    for (std::string line; std::getline(record, line);)
    {
        const nlohmann::json module = nlohmann::json::parse(line);
        // The window's own lines: the setup opened, the start, the two stops, the run's end.
        if (module.contains("event"))
        {
            events.push_back(module["event"]);
            continue;
        }
        EXPECT_EQ(module["exit_status"], 0) << line;
        EXPECT_EQ(module["written"]["delay_a"], 42) << line;
        slots.push_back(module["slot"]);
    }
    std::sort(slots.begin(), slots.end());
    EXPECT_EQ(slots, (std::vector<std::string>{"W1", "W2"}));
    EXPECT_EQ(events, (std::vector<std::string>{"setup", "start", "stop", "stop-now", "end"}));
    production->Destroy();
    Process_Events(100);
}
} // namespace
