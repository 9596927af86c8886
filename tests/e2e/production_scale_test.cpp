// The production window at the desktop's text scale under GTK: GDK_DPI_SCALE given by CTest per
// entry (1, 1.25, 1.5, 2), each entry on an X server of its own large enough for sixteen tiles at
// 200 %. Four and sixteen tiles in both languages, each tile showing every text it can show: no
// text cut, nothing out of the window. And a screen of another DPI lays the tiles out anew.
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <wx/button.h>
#include <wx/font.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include "protocol/texts.h"
#include "ui/layout_check.h"
#include "ui/ui_test_support.h"
#include "window/layout_scale.h"
#include "window/production_frame.h"

namespace
{
using ui_test::Process_Events;

double Text_Scale()
{
    const char* value = std::getenv("GDK_DPI_SCALE");
    return value ? std::atof(value) : 1.0;
}

// A setup of `slots` slots named as a line names its sockets, on ports that lead nowhere (the
// layout needs no module).
std::string Write_Setup(const std::string& folder, int slots)
{
    std::string list;
    for (int i = 0; i < slots; ++i)
        list += std::string(list.empty() ? "" : ", ") + "{\"name\": \"" + static_cast<char>('A' + i / 4) +
                std::to_string(i % 4 + 1) + "\", \"port\": \"COM" + std::to_string(i + 1) + "\"}";
    const std::string path = folder + "/tiles" + std::to_string(slots) + ".json";
    std::ofstream(path) << R"({"name": "Line 2, delay 42",
 "job": {"command": "write-config", "config": {"input_polarity": 0, "output_polarity": 0, "mode": "1000",
         "time_base_a": 2, "delay_a": 42, "time_base_c": 2, "delay_c": 5, "loop_l": 0, "clock_calibration": 50},
         "verify": true},
 "slots": [)" + list + R"(], "record": "line.jsonl", "socket_alarm": 3}
)";
    return path;
}

// Every state a tile says in words, the widest first.
std::vector<wxString> State_Texts(Language_Id language)
{
    std::vector<wxString> texts;
    for (const Text_Id id : {Text_Id::Production_Failed_Take_Away, Text_Id::Production_Done_Take_Away,
                             Text_Id::Production_Waiting, Text_Id::Production_Verifying, Text_Id::Production_Ended,
                             Text_Id::Production_Not_Started})
        texts.push_back(wxString::FromUTF8(Say(language, id, {})));
    texts.push_back(wxString::FromUTF8(Say(language, Text_Id::Production_Writing, {"100"})));
    return texts;
}

// Every tile with its socket alarm up (the most its tile shows at once), and then each state
// text in turn: the layout holds every one of them whole.
void Expect_Every_Text_Fits(Production_Frame* production, Language_Id language)
{
    for (Production_Frame::Tile& tile : production->m_tiles)
    {
        tile.told.alarm_pending = true;
        tile.told.alarm_failures = 100;
        tile.told.device = "/dev/serial/by-path/pci-0000:00:14.0-usb-0:4.3:1.0-port0";
    }
    production->Show_Run();
    Process_Events(100);
    ASSERT_TRUE(production->m_tiles.back().acknowledge->IsShown());
    EXPECT_EQ(layout_check::Cut_Texts_In(production), std::vector<std::string>());
    EXPECT_EQ(layout_check::Out_Of_Window(production), std::vector<std::string>());
    for (const wxString& text : State_Texts(language))
    {
        for (Production_Frame::Tile& tile : production->m_tiles)
        {
            tile.state->SetLabelText(text);
            tile.panel->Layout();
        }
        Process_Events(30);
        EXPECT_EQ(layout_check::Cut_Texts_In(production), std::vector<std::string>()) << text;
    }
    // The second stop's label, which the button is sized for.
    production->m_btn_stop->SetLabel(wxString::FromUTF8(Say(language, Text_Id::Production_Stop_Now, {})));
    Process_Events(30);
    EXPECT_EQ(layout_check::Cut_Texts_In(production), std::vector<std::string>());
}

using Production_Scale = ui_test::Frame_Test;

TEST_F(Production_Scale, FourAndSixteenTilesFitAtTheScreensScaleInBothLanguages)
{
    for (const int slots : {4, 16})
    {
        const std::string setup = Write_Setup(port_dir, slots);
        for (const Language_Id language : {Language_Id::English, Language_Id::Chinese})
        {
            SCOPED_TRACE(std::to_string(slots) + (language == Language_Id::English ? " English" : " Chinese"));
            auto* production = new Production_Frame(frame, language);
            production->Show();
            // The text grows a little more or less than the scale asked (hinting).
            EXPECT_NEAR(Layout_Scale::For(production).Factor(), Text_Scale(), 0.1);
            ASSERT_TRUE(production->Open_Setup(setup));
            Process_Events(200);
            ASSERT_EQ(production->m_tiles.size(), static_cast<size_t>(slots));
            EXPECT_EQ(layout_check::Cut_Texts_In(production), std::vector<std::string>());
            EXPECT_EQ(layout_check::Out_Of_Window(production), std::vector<std::string>());
            Expect_Every_Text_Fits(production, language);
            // The window as drawn, scaled, holds four tiles without growing.
            if (slots == 4)
            {
                EXPECT_EQ(production->GetSize(), Layout_Scale::For(production).Scaled(wxSize(960, 720)));
            }
            production->Destroy();
            Process_Events(50);
        }
    }
}

// As when the window moves to a screen of another DPI: the fonts grow as that screen's do and
// the screen's event comes. The tiles are laid out anew, every text whole, and what the run
// told them (an alarm waiting for its acknowledgement) stays; back on the first screen the
// window fits its tiles again.
TEST_F(Production_Scale, AScreenOfAnotherDpiLaysTheTilesOutAnew)
{
    if (Text_Scale() != 1.0)
        GTEST_SKIP() << "the screen's change is taken from 100 %";
    const std::string setup = Write_Setup(port_dir, 16);
    for (const Language_Id language : {Language_Id::English, Language_Id::Chinese})
    {
        SCOPED_TRACE(language == Language_Id::English ? "English" : "Chinese");
        auto* production = new Production_Frame(frame, language);
        production->Show();
        ASSERT_TRUE(production->Open_Setup(setup));
        Process_Events(200);
        production->m_tiles[5].told.alarm_pending = true;
        production->m_tiles[5].told.alarm_failures = 3;
        production->Show_Run();
        const wxSize at_first = production->GetSize();

        // The fonts of what outlives the tiles' new layout: the tiles built anew take theirs from
        // the window's panel, as a screen's new fonts reach them.
        std::vector<std::pair<wxWindow*, wxFont>> fonts = {{production, production->GetFont()},
                                                           {production->m_panel, production->m_panel->GetFont()}};
        for (wxWindow* child : production->m_panel->GetChildren())
            if (!dynamic_cast<wxPanel*>(child))
                fonts.emplace_back(child, child->GetFont());
        for (const double factor : {1.5, 1.0})
        {
            SCOPED_TRACE(factor);
            for (const auto& [window, font] : fonts)
                window->SetFont(font.Scaled(static_cast<float>(factor)));
            wxDPIChangedEvent moved(wxSize(96, 96), wxSize(static_cast<int>(96 * factor), static_cast<int>(96 * factor)));
            moved.SetEventObject(production);
            production->GetEventHandler()->ProcessEvent(moved);
            Process_Events(200);
            ASSERT_EQ(production->m_tiles.size(), 16u);
            EXPECT_EQ(layout_check::Cut_Texts_In(production), std::vector<std::string>());
            EXPECT_EQ(layout_check::Out_Of_Window(production), std::vector<std::string>());
            EXPECT_EQ(production->m_tiles[5].look, Tile_Look::Alarm);
            EXPECT_TRUE(production->m_tiles[5].acknowledge->IsShown());
            EXPECT_FALSE(production->m_tiles[4].acknowledge->IsShown());
            EXPECT_EQ(production->m_tiles[5].name->GetLabelText(), "B2");
            if (factor > 1.0)
            {
                EXPECT_GT(production->GetSize().x, at_first.x);
            }
        }
        // Back at the first fonts the tiles need what they needed at first.
        EXPECT_LE(production->GetMinSize().x, at_first.x);
        production->Destroy();
        Process_Events(50);
    }
}
} // namespace
