// The production window heard and seen: its three sounds as WAV files, which of them a module's
// end and the socket alarm play under the setup's switches, a tile that flashes until it is
// acknowledged or its next module begins, and the main window keeping off the ports that the
// stations run on. Against the module simulator on pseudo-terminals; the sounds are counted as
// asked for, since a test machine has no speaker to hear them from, and a sound device that
// hangs is ALSA's file plugin writing into a FIFO that no one reads.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/panel.h>
#include <wx/sound.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>

#include "e2e/e2e_support.h"
#include "e2e/production_support.h"
#include "platform/sound_output.h"
#include "unit/sound_devices.h"
#include "window/production_frame.h"
#include "window/production_sounds.h"

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using e2e::Press;
using ui_test::Process_Events;
using ui_test::Wait_Until;

// A setup of the slots given (name, port) writing delay A of 42 and reading it back, with the
// socket alarm and the "sounds" member given (none when empty).
std::string Setup_Text(const std::vector<std::pair<std::string, std::string>>& slots, int socket_alarm,
                       const std::string& sounds = "")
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
  "record": "line.jsonl",
  "socket_alarm": )" + std::to_string(socket_alarm) +
           (sounds.empty() ? "" : ",\n  \"sounds\": " + sounds) + "\n}\n";
}

// A click on a tile, as the mouse delivers it.
void Click_On(wxWindow* window)
{
    wxMouseEvent event(wxEVT_LEFT_DOWN);
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
}

// Both colours of a flash are shown within a second, and the tile goes on changing.
bool Flashes(Production_Frame* production, size_t index)
{
    wxPanel* panel = production->m_tiles[index].panel;
    const wxColour own = Tile_Colour(production->m_tiles[index].look);
    return Wait_Until([panel, own] { return panel->GetBackgroundColour() != own; }, 1000) &&
           Wait_Until([panel, own] { return panel->GetBackgroundColour() == own; }, 1000);
}

// The tile shows its own colour, steadily, over more than a flash.
bool Steady(Production_Frame* production, size_t index)
{
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(700);
    while (Clock::now() < until)
    {
        Process_Events(20);
        if (production->m_tiles[index].panel->GetBackgroundColour() != Tile_Colour(production->m_tiles[index].look))
            return false;
    }
    return true;
}

TEST(Production_Sound_Files, TheThreeSoundsAreDistinctWavFilesThatWxTakes)
{
    const struct
    {
        Production_Sound sound;
        const char* name;
        int least_ms;
        int most_ms;
    } cases[] = {
        {Production_Sound::Failed, "failed", 400, 900},
        {Production_Sound::Alarm, "alarm", 1000, 2500},
        {Production_Sound::Pass, "pass", 30, 150},
    };
    std::vector<std::vector<uint8_t>> seen;
    for (const auto& c : cases)
    {
        const std::vector<uint8_t>& wav = Production_Sound_Wav(c.sound);
        ASSERT_GT(wav.size(), 44u) << c.name;
        EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF") << c.name;
        EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ") << c.name;
        const uint32_t riff_size = wav[4] | wav[5] << 8 | wav[6] << 16 | static_cast<uint32_t>(wav[7]) << 24;
        EXPECT_EQ(riff_size, wav.size() - 8) << c.name;
        Wav_Format format;
        ASSERT_TRUE(Read_Wav_Format(wav, &format)) << c.name;
        EXPECT_EQ(format.channels, 1) << c.name;
        EXPECT_EQ(format.rate, PRODUCTION_SOUND_RATE) << c.name;
        EXPECT_EQ(format.bits, 16) << c.name;
        EXPECT_EQ(format.data_offset, 44u) << c.name;
        EXPECT_EQ(format.data_bytes, wav.size() - 44) << c.name;
        const long ms = static_cast<long>(format.data_bytes / 2 * 1000 / PRODUCTION_SOUND_RATE);
        EXPECT_GE(ms, c.least_ms) << c.name;
        EXPECT_LE(ms, c.most_ms) << c.name;
        // Not silence, and not clipped.
        int loudest = 0;
        for (size_t i = format.data_offset; i + 1 < wav.size(); i += 2)
            loudest = std::max(loudest, std::abs(static_cast<int>(static_cast<int16_t>(wav[i] | wav[i + 1] << 8))));
        EXPECT_GT(loudest, 4000) << c.name;
        EXPECT_LT(loudest, 32767) << c.name;
        wxSound sound;
        EXPECT_TRUE(sound.Create(wav.size(), wav.data())) << c.name;
        EXPECT_TRUE(sound.IsOk()) << c.name;
        for (const std::vector<uint8_t>& other : seen)
            EXPECT_NE(wav, other) << c.name;
        seen.push_back(wav);
    }
}

// What the player reads of a WAV file: a file that is cut short, or is no PCM, is not played.
TEST(Production_Sound_Files, AWavFileThatIsNotWholePcmIsRefused)
{
    const std::vector<uint8_t>& good = Production_Sound_Wav(Production_Sound::Pass);
    const struct
    {
        const char* name;
        size_t at;     // the byte changed, or the length kept
        int value;     // -1: the file cut at `at`
    } cases[] = {
        {"no RIFF", 0, 'X'},
        {"no WAVE", 8, 'X'},
        {"not PCM", 20, 3},
        {"no format", 12, 'x'},
        {"cut in the header", 30, -1},
        {"cut in the samples", 100, -1},
        {"data larger than the file", 43, 0x7F},
    };
    for (const auto& c : cases)
    {
        std::vector<uint8_t> wav = good;
        if (c.value < 0)
            wav.resize(c.at);
        else
            wav[c.at] = static_cast<uint8_t>(c.value);
        Wav_Format format;
        EXPECT_FALSE(Read_Wav_Format(wav, &format)) << c.name;
    }
}

using Production_Heard_Test = e2e::Production_Window_Test;

// Which sound a module's end and the socket alarm ask for, under the setup's switches: a
// failure and the alarm by default, a pass only when asked for, nothing for a module the
// second stop cut short, and nothing of what is switched off.
TEST_F(Production_Heard_Test, EachEndPlaysItsOwnSoundAsTheSetupSwitchesIt)
{
    Production_Frame* production = Choose_Production();
    ASSERT_NE(production, nullptr);
    const struct
    {
        const char* sounds; // the setup's member; empty: left out
        int exit_status;    // of the module; -1: the socket alarm
        int failed, alarm, pass;
    } cases[] = {
        {"", Exit_Success, 0, 0, 0},
        {"", Exit_Verify_Failed, 1, 0, 0},
        {"", Exit_No_Answer, 1, 0, 0},
        {"", -1, 0, 1, 0},
        {"", Exit_Stopped, 0, 0, 0},
        {R"({"pass": true})", Exit_Success, 0, 0, 1},
        {R"({"pass": true})", Exit_Refused, 1, 0, 0},
        {R"({"failed": false})", Exit_Verify_Failed, 0, 0, 0},
        {R"({"failed": false})", -1, 0, 1, 0},
        {R"({"alarm": false})", -1, 0, 0, 0},
        {R"({"alarm": false})", Exit_Port, 1, 0, 0},
        {R"({"failed": false, "alarm": false, "pass": true})", Exit_Stopped, 0, 0, 0},
    };
    int file = 0;
    for (const auto& c : cases)
    {
        const std::string name = std::string(c.sounds) + " " + std::to_string(c.exit_status);
        ASSERT_TRUE(production->Open_Setup(
            Write_File("sounds" + std::to_string(file++) + ".json", Setup_Text({{"A1", "COM1"}}, 3, c.sounds))))
            << name;
        const int failed = production->m_sounds.Played(Production_Sound::Failed);
        const int alarm = production->m_sounds.Played(Production_Sound::Alarm);
        const int pass = production->m_sounds.Played(Production_Sound::Pass);
        if (c.exit_status < 0)
            production->On_Socket_Alarm(0, 3, Unrecorded());
        else
        {
            Module_Outcome outcome;
            outcome.port = "COM1";
            outcome.slot = "A1";
            outcome.module = 1;
            outcome.exit_status = c.exit_status;
            outcome.message = "as the case says";
            production->On_Module_Done(0, outcome, Unrecorded());
        }
        EXPECT_EQ(production->m_sounds.Played(Production_Sound::Failed) - failed, c.failed) << name;
        EXPECT_EQ(production->m_sounds.Played(Production_Sound::Alarm) - alarm, c.alarm) << name;
        EXPECT_EQ(production->m_sounds.Played(Production_Sound::Pass) - pass, c.pass) << name;
        // Seen as heard: a failure and the alarm flash, whether they sound or not. A click on the
        // tile stops a failure's flash; the alarm's waits for its button.
        Production_Frame::Tile& tile = production->m_tiles[0];
        EXPECT_EQ(Production_Frame::Flashing(tile),
                  c.exit_status < 0 || (c.exit_status != Exit_Success && c.exit_status != Exit_Stopped))
            << name;
        Click_On(tile.reason);
        EXPECT_EQ(Production_Frame::Flashing(tile), c.exit_status < 0) << name;
    }
}

// A module that fails: its tile flashes and the failure is heard once. Taken away, the tile
// flashes on, until the next module is in hand: then it stops without a click, before that
// module's end. No socket alarm here (0: never).
TEST_F(Production_Heard_Test, AFailedTileFlashesUntilTheNextModuleBegins)
{
    sim->Set_Model_Code(0x4102);
    Production_Frame* production = Choose_Production();
    ASSERT_NE(production, nullptr);
    ASSERT_TRUE(production->Open_Setup(Write_File("one.json", Setup_Text({{"B4", "COM1"}}, 0))));
    EXPECT_FALSE(production->m_flash_timer.IsRunning()) << "nothing flashes: no timer";
    Press(production->m_btn_start);
    Production_Frame::Tile& tile = production->m_tiles[0];
    ASSERT_TRUE(Wait_Until([&tile] { return tile.look == Tile_Look::Failed; }, 60000)) << tile.state->GetLabel();
    EXPECT_TRUE(Flashes(production, 0));
    EXPECT_EQ(production->m_sounds.Played(Production_Sound::Failed), 1);
    EXPECT_EQ(production->m_sounds.Played(Production_Sound::Alarm), 0);
    EXPECT_EQ(production->m_sounds.Played(Production_Sound::Pass), 0);


    // Taken away; the next module is a good one: its tile stops flashing as it
    // begins, while it is still written.
    sim->Stop();
    ASSERT_TRUE(Wait_Until([&tile] { return tile.look == Tile_Look::Waiting; }, 30000));
    EXPECT_TRUE(Production_Frame::Flashing(tile)) << "not acknowledged yet";
    EXPECT_TRUE(Flashes(production, 0));
    std::string error;
    sim = std::make_unique<Module_Simulator>(port_dir, 1);
    ASSERT_TRUE(sim->Start(&error)) << error;
    const Station& station = *production->m_run->Stations()[0];
    ASSERT_TRUE(Wait_Until([&tile] { return !Production_Frame::Flashing(tile); }, 60000));
    EXPECT_EQ(station.Modules(), 1) << "the flash stopped as the next module began, not at its end";
    ASSERT_TRUE(Wait_Until([&tile] { return tile.look == Tile_Look::Done; }, 60000));
    EXPECT_TRUE(Steady(production, 0));
    EXPECT_FALSE(production->m_flash_timer.IsRunning()) << "nothing flashes: the timer rests";
    EXPECT_EQ(production->m_sounds.Played(Production_Sound::Pass), 0) << "a pass is silent unless asked for";
    EXPECT_EQ(production->m_sounds.Played(Production_Sound::Failed), 1);
}

// The socket alarm sounds, and again while no one acknowledges it; its tile flashes, a click on
// the tile does not take the alarm away, its button does, and then it is quiet.
TEST_F(Production_Heard_Test, TheSocketAlarmSoundsAgainUntilItsButtonIsPressed)
{
    sim->Set_Model_Code(0x4102);
    Production_Frame* production = Choose_Production();
    ASSERT_NE(production, nullptr);
    ASSERT_TRUE(production->Open_Setup(Write_File("one.json", Setup_Text({{"B4", "COM1"}}, 1))));
    Press(production->m_btn_start);
    Production_Frame::Tile& tile = production->m_tiles[0];
    ASSERT_TRUE(Wait_Until([&tile] { return tile.look == Tile_Look::Alarm; }, 60000)) << tile.state->GetLabel();
    EXPECT_EQ(production->m_sounds.Played(Production_Sound::Failed), 1);
    EXPECT_EQ(production->m_sounds.Played(Production_Sound::Alarm), 1);
    EXPECT_TRUE(Flashes(production, 0));

    Click_On(tile.panel);
    EXPECT_TRUE(tile.told.alarm_pending);
    EXPECT_TRUE(Flashes(production, 0)) << "the alarm waits for its button";
    EXPECT_TRUE(Wait_Until([production] { return production->m_sounds.Played(Production_Sound::Alarm) == 2; }, 7000));

    Press(tile.acknowledge);
    EXPECT_FALSE(Production_Frame::Flashing(tile));
    EXPECT_TRUE(Steady(production, 0));
    Process_Events(6000);
    EXPECT_EQ(production->m_sounds.Played(Production_Sound::Alarm), 2);
    EXPECT_EQ(production->m_sounds.Played(Production_Sound::Failed), 1);
}

// A sound device that hangs holds nothing: a failed module's sound is said in the status line
// as one that could not be played, once, and the production window then closes at once (it
// would wait for its player otherwise, and the main window with it, for ever).
TEST_F(Production_Heard_Test, ASoundDeviceThatHangsIsSaidOnceAndHoldsNoClose)
{
    if (!sound_test::Have_Alsa())
        GTEST_SKIP() << "no ALSA library here: the sounds are left out, as on a system without it";
    const std::string fifo = port_dir + "/sound-device.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const sound_test::Alsa_Default device(port_dir, sound_test::File_Device(fifo));
    sim->Set_Model_Code(0x4102);
    Production_Frame* production = Choose_Production();
    ASSERT_NE(production, nullptr);
    ASSERT_TRUE(production->Open_Setup(Write_File("one.json", Setup_Text({{"B4", "COM1"}}, 0))));
    Press(production->m_btn_start);
    Production_Frame::Tile& tile = production->m_tiles[0];
    ASSERT_TRUE(Wait_Until([&tile] { return tile.look == Tile_Look::Failed; }, 60000)) << tile.state->GetLabel();
    EXPECT_EQ(production->m_sounds.Played(Production_Sound::Failed), 1);
    const wxString said = "A sound could not be played: the sound device does not answer; the run goes on";
    ASSERT_TRUE(Wait_Until([production, &said] { return e2e::Shown(production->m_st_status) == said; }, 20000))
        << e2e::Shown(production->m_st_status);

    // Once: more sounds for the device that hangs, and nothing is said of them.
    production->m_st_status->SetLabel("");
    production->m_sounds.Play(Production_Sound::Failed, Setup_Sounds());
    production->m_sounds.Play(Production_Sound::Alarm, Setup_Sounds());
    Process_Events(1500);
    EXPECT_EQ(e2e::Shown(production->m_st_status), "");

    Press(production->m_btn_stop);
    ASSERT_TRUE(Wait_Until([production] { return !production->Running(); }, 30000));
    sound_test::Returns_Within(std::chrono::seconds(20), "the production window's close", [&] {
        ASSERT_TRUE(production->Close());
        ASSERT_TRUE(Wait_Until([this] { return frame->m_production == nullptr; }, 10000));
    });
}

// While the stations run, the main window does not offer its operations on a port that leads to
// a slot's device, spelled as a COM name where the setup names a link to it; another port is
// offered as before, and the slot's once the run has ended.
TEST_F(Production_Heard_Test, TheMainWindowKeepsOffTheSlotsPortsWhileTheyRun)
{
    Add_Module(3);
    const std::string link = port_dir + "/socket-a";
    fs::create_symlink(port_dir + "/COM1", link);
    Production_Frame* production = Choose_Production();
    ASSERT_NE(production, nullptr);
    ASSERT_TRUE(production->Open_Setup(Write_File("one.json", Setup_Text({{"A1", link}}, 3))));
    EXPECT_TRUE(frame->m_btn_connect->IsEnabled()) << "no run yet";

    Press(production->m_btn_start);
    ASSERT_TRUE(production->Running());
    for (const char* port : {"COM1", "COM3", "COM1"})
    {
        SCOPED_TRACE(port);
        frame->m_cbb_serial->SetValue(port);
        const bool slot = std::string(port) == "COM1";
        EXPECT_EQ(frame->m_btn_connect->IsEnabled(), !slot);
        EXPECT_EQ(frame->m_btn_write_configs->IsEnabled(), !slot);
        EXPECT_EQ(frame->m_btn_read_input->IsEnabled(), !slot);
        frame->m_status_bar->SetStatusText("", 1);
        Click(ID_BTN_CONNECT);
        if (slot)
        {
            EXPECT_FALSE(frame->Operation_Running());
            EXPECT_EQ(frame->m_status_bar->GetStatusText(1),
                      "COM1 leads to the device of production slot A1: no operation from here while the production "
                      "window runs it");
        }
        else
        {
            ASSERT_TRUE(Wait_Idle(10000));
            EXPECT_EQ(frame->m_status_bar->GetStatusText(1), "Connect Module successful");
        }
    }

    // Its module written and read back, the slot waits for it to be taken away; the run ends there.
    ASSERT_TRUE(Wait_Until([production] { return production->m_tiles[0].look == Tile_Look::Done; }, 60000));
    frame->m_cbb_serial->SetValue("COM1");
    EXPECT_FALSE(frame->m_btn_connect->IsEnabled());
    Press(production->m_btn_stop);
    ASSERT_TRUE(Wait_Until([production] { return !production->Running(); }, 10000));
    EXPECT_TRUE(frame->m_btn_connect->IsEnabled()) << "the run has ended";
    EXPECT_TRUE(frame->m_btn_write_configs->IsEnabled());
    EXPECT_EQ(frame->m_status_bar->GetStatusText(1), "");
    Click(ID_BTN_CONNECT);
    ASSERT_TRUE(Wait_Idle(10000));
    EXPECT_EQ(frame->m_status_bar->GetStatusText(1), "Connect Module successful");
}
} // namespace
