// Read Configs and Write Configs against the module simulator (and, where a test needs a
// reply the simulator never gives, a loader peer of its own), through the real window,
// reception thread and pseudo-terminals. Each case runs for several seconds of real time
// (two module restarts and their reconnects), so every case is its own test.
#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/gauge.h>
#include <wx/radiobut.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include "e2e/e2e_support.h"
#include "protocol/config_block.h"
#include "window/frame_host.h"
#include "protocol/frames.h"
#include "port/serial_port.h"

namespace
{
using e2e::Module_Test;
using ui_test::Expect_Message_Box;
using ui_test::Wait_Until;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

long long Ms(Clock::duration d)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

Bytes Block_Bytes(std::initializer_list<int> values)
{
    Bytes bytes;
    for (int v : values)
        bytes.push_back(static_cast<uint8_t>(v));
    return bytes;
}

Config_Block To_Block(const Bytes& bytes)
{
    Config_Block block{};
    std::copy(bytes.begin(), bytes.end(), block.begin());
    return block;
}

// Bytes 0..9 given, bytes 10..17 given, the CRC computed here (high byte first).
Config_Block Make_Copy(const Bytes& parameters, const Bytes& kept)
{
    Config_Block block{};
    std::copy(parameters.begin(), parameters.end(), block.begin());
    std::copy(kept.begin(), kept.end(), block.begin() + 10);
    const uint16_t crc = p8::Crc16(block.data(), 18);
    block[18] = static_cast<uint8_t>(crc >> 8);
    block[19] = static_cast<uint8_t>(crc & 0xFF);
    return block;
}

const Bytes No_Kept(8, 0);
const Bytes Kept_A = Block_Bytes({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88});
const Bytes Kept_B = Block_Bytes({0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8});

// Parameter bytes 0..9 of three configurations.
// The example: clock 50, polarities 0, mode 1000, "1 s" A 10, "1 s" C 5, L 0.
const Bytes Example_Parameters = Block_Bytes({0x96, 0x00, 0x03, 0xE8, 0x07, 0xDA, 0x07, 0xD5, 0x00, 0x00});
// Clock 7, input 3 / output 2 (0x0E), mode 0001, "1 min" A 25 (4025 = 0F B9), "10 h" C 999
// (7999 = 1F 3F), L 4321 (10 E1).
const Bytes Edge_Parameters_X = Block_Bytes({0x6B, 0x0E, 0x00, 0x01, 0x0F, 0xB9, 0x1F, 0x3F, 0x10, 0xE1});
// Clock 100, input 1 / output 3 (0x07), mode 4301 (10 CD), "10 ms" A 0, "10 min" C 123
// (5123 = 14 03), L 9999 (27 0F).
const Bytes Edge_Parameters_Y = Block_Bytes({0xC8, 0x07, 0x10, 0xCD, 0x00, 0x00, 0x14, 0x03, 0x27, 0x0F});

const char* const Text_Read_Ok = "Read Configs successful";
const char* const Text_Write_Ok = "Write Configs successful";
const char* const Text_Restarting = "Restart serial port...";
const char* const Text_Restarted = "Restart serial port successful...";
const char* const Text_Verifying = "Verification module model...";

Bytes Loader_Command()
{
    const std::string text = "AT+FWU\r\n";
    return Bytes(text.begin(), text.end());
}

Bytes Read_Request(uint16_t address)
{
    uint8_t buffer[16];
    const int n = p8::Build_Register_Read_Request(buffer, sizeof buffer, address);
    return Bytes(buffer, buffer + n);
}

Bytes Write_Request(uint8_t address, uint8_t value)
{
    uint8_t buffer[16];
    const int n = p8::Build_Register_Write_Request(buffer, sizeof buffer, address, value);
    return Bytes(buffer, buffer + n);
}

const Bytes Identify_Request = Block_Bytes({0x01, 0x09, 0x01, 0xE7, 0x90});
const Bytes Leave_Request = Block_Bytes({0x01, 0x09, 0x00, 0x26, 0x50});

// The requests of the read-back: the 40 registers in increasing order.
std::vector<Bytes> Read_Back_Requests()
{
    std::vector<Bytes> requests;
    for (int copy = 1; copy <= 2; ++copy)
        for (int n = 0; n < CONFIG_BLOCK_SIZE; ++n)
            requests.push_back(Read_Request(static_cast<uint16_t>((copy == 1 ? 0x10 : 0x90) + 2 * n)));
    return requests;
}

// The 24 register writes of the index table: bytes 0..9 then the CRC (18, 19) of copy 1 at
// 0x10.., then the same of copy 2 at 0x90...
std::vector<Bytes> Write_Requests(const Config_Block& copy_1, const Config_Block& copy_2)
{
    std::vector<Bytes> requests;
    const int written[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 18, 19};
    for (int copy = 1; copy <= 2; ++copy)
        for (int n : written)
            requests.push_back(Write_Request(static_cast<uint8_t>((copy == 1 ? 0x10 : 0x90) + 2 * n),
                                             (copy == 1 ? copy_1 : copy_2)[static_cast<size_t>(n)]));
    return requests;
}

std::string Hex(const Bytes& bytes)
{
    std::string text;
    char part[4];
    for (uint8_t b : bytes)
    {
        std::snprintf(part, sizeof part, " %02X", b);
        text += part;
    }
    return text;
}

// Where the wall time of a full read or write goes, from the module's record: the start,
// each restart (loader command or leave request until the next request or the end), and the
// round trips in between.
void Print_Phases(const char* what, const std::vector<Module_Simulator::Record_Entry>& record,
                  Clock::time_point click, Clock::time_point end)
{
    std::vector<Clock::time_point> requests;
    for (const auto& entry : record)
        if (entry.is_request)
            requests.push_back(entry.time);
    if (requests.size() < 3)
        return;
    const size_t last = requests.size() - 1;
    std::printf("[ measure ] %s: total %lld ms = start %lld + restart %lld + %zu round trips %lld "
                "(%.1f ms each) + restart %lld\n",
                what, Ms(end - click), Ms(requests[0] - click), Ms(requests[1] - requests[0]), last - 1,
                Ms(requests[last] - requests[1]), double(Ms(requests[last] - requests[1])) / double(last - 1),
                Ms(end - requests[last]));
}

std::vector<std::string> Hex_All(const std::vector<Bytes>& list)
{
    std::vector<std::string> texts;
    for (const Bytes& bytes : list)
        texts.push_back(Hex(bytes));
    return texts;
}

// The window's configuration controls, as text and selections.
struct Controls
{
    int input;
    int output;
    const char* mode;
    int base_a;
    const char* a;
    int base_c;
    const char* c;
    const char* l;
    const char* clock;
};

const Controls Example_Controls{0, 0, "1000", 2, "10", 2, "5", "0", "50"};
const Controls X_Controls{3, 2, "1", 4, "25", 7, "999", "4321", "7"};
const Controls Y_Controls{1, 3, "4301", 0, "0", 5, "123", "9999", "100"};

struct Progress_Post
{
    int value;
    int range;
};

// Module_Test with the gauge posts recorded (value and the gauge's range when it arrives)
// and helpers for the configuration controls.
class Config_Test : public Module_Test
{
protected:
    void SetUp() override
    {
        Module_Test::SetUp();
        if (!frame)
            return;
        frame->Bind(
            wxEVT_THREAD,
            [this](wxThreadEvent& event) {
                // A window being closed may still get the posts queued before.
                if (frame)
                    progress.push_back({event.GetInt(), frame->m_gauge->GetRange()});
                event.Skip();
            },
            ID_THREAD_PROGRESS);
    }

    void Set_Controls(const Controls& c)
    {
        frame->m_cbb_input_polarity->SetSelection(c.input);
        frame->m_cbb_output_polarity->SetSelection(c.output);
        frame->m_tc_delay_mode->SetValue(c.mode);
        frame->m_cbb_time_base_a->SetSelection(c.base_a);
        frame->m_tc_delay_a->SetValue(c.a);
        frame->m_cbb_time_base_c->SetSelection(c.base_c);
        frame->m_tc_delay_c->SetValue(c.c);
        frame->m_tc_loop_l->SetValue(c.l);
        frame->m_tc_clock_calibration->SetValue(c.clock);
    }

    void Expect_Controls(const Controls& c)
    {
        EXPECT_EQ(frame->m_cbb_input_polarity->GetSelection(), c.input);
        EXPECT_EQ(frame->m_cbb_output_polarity->GetSelection(), c.output);
        EXPECT_EQ(frame->m_tc_delay_mode->GetValue(), c.mode);
        EXPECT_EQ(frame->m_cbb_time_base_a->GetSelection(), c.base_a);
        EXPECT_EQ(frame->m_tc_delay_a->GetValue(), c.a);
        EXPECT_EQ(frame->m_cbb_time_base_c->GetSelection(), c.base_c);
        EXPECT_EQ(frame->m_tc_delay_c->GetValue(), c.c);
        EXPECT_EQ(frame->m_tc_loop_l->GetValue(), c.l);
        EXPECT_EQ(frame->m_tc_clock_calibration->GetValue(), c.clock);
    }

    // The message lines of the log, without their time.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        for (const std::string& line : Log())
        {
            const size_t gap = line.find("  ");
            texts.push_back(gap == std::string::npos ? line : line.substr(gap + 2));
        }
        return texts;
    }

    std::vector<Bytes> Request_Bytes() const
    {
        std::vector<Bytes> requests;
        for (const auto& entry : sim->Record())
            if (entry.is_request)
                requests.push_back(entry.bytes);
        return requests;
    }

    // Runs an operation that ends in an error box; returns the box's text.
    wxString Run_To_Error_Box(int button, int timeout_ms)
    {
        wxString message;
        wxTEST_DIALOG(
            {
                Click(button);
                Wait_Until([this] { return frame->m_command.load() == 0; }, timeout_ms);
                Wait_Until([this] { return frame->m_result_code.load() == 0; }, 3000);
            },
            Expect_Message_Box(wxID_OK, &message));
        return message;
    }

    std::vector<Progress_Post> progress;
};

// ------------------------------------------------------------------------------- write

struct Write_Case
{
    const char* name;
    Config_Block module_copy_1; // what the module holds before
    Config_Block module_copy_2;
    Controls controls;
    Config_Block expected_copy_1; // what it holds after
    Config_Block expected_copy_2;
};

// gtest names the case by its name instead of dumping its bytes.
void PrintTo(const Write_Case& c, std::ostream* out)
{
    *out << c.name;
}

class Config_Write : public Config_Test, public ::testing::WithParamInterface<Write_Case>
{
};

TEST_P(Config_Write, ReadsBackMergesAndWritesTheTwentyFourRegistersInOrder)
{
    const Write_Case& c = GetParam();
    sim->Set_Copy(1, c.module_copy_1);
    sim->Set_Copy(2, c.module_copy_2);
    Set_Controls(c.controls);

    wxTestingModalHook no_box_expected;
    const auto start = Clock::now();
    Click(ID_BTN_WRITE_CONFIGS);
    ASSERT_TRUE(Wait_Idle(40000));
    Print_Phases("full write", sim->Record(), start, Clock::now());
    no_box_expected.CheckUnmetExpectations();

    EXPECT_EQ(frame->m_status_bar->GetStatusText(1), Text_Write_Ok);
    EXPECT_FALSE(frame->m_serial_port->Is_Open());
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Write Configs", Text_Restarting, Text_Restarted,
                                                    Text_Verifying, "Write module configuration...",
                                                    Text_Restarting, Text_Write_Ok}));

    // Both copies end as expected and valid; bytes 10..17 kept what each copy held.
    const Config_Block held_1 = sim->Copy(1);
    const Config_Block held_2 = sim->Copy(2);
    EXPECT_EQ(Hex(Bytes(held_1.begin(), held_1.end())),
              Hex(Bytes(c.expected_copy_1.begin(), c.expected_copy_1.end())));
    EXPECT_EQ(Hex(Bytes(held_2.begin(), held_2.end())),
              Hex(Bytes(c.expected_copy_2.begin(), c.expected_copy_2.end())));
    EXPECT_TRUE(Config_Block_Valid(held_1));
    EXPECT_TRUE(Config_Block_Valid(held_2));

    // Loader command, identify, the full read-back, 24 writes in index order (registers
    // 0x24..0x32 and 0xA4..0xB2 never among them), leave.
    std::vector<Bytes> expected{Loader_Command(), Identify_Request};
    for (const Bytes& b : Read_Back_Requests())
        expected.push_back(b);
    for (const Bytes& b : Write_Requests(c.expected_copy_1, c.expected_copy_2))
        expected.push_back(b);
    expected.push_back(Leave_Request);
    EXPECT_EQ(Hex_All(Request_Bytes()), Hex_All(expected));

    // Each write goes out only after the echo of the one before.
    const auto record = sim->Record();
    std::vector<const Module_Simulator::Record_Entry*> writes;
    for (const auto& entry : record)
        if (entry.bytes.size() == 9 && entry.bytes[2] == p8::FRAME_REGISTER_WRITE)
            writes.push_back(&entry);
    ASSERT_EQ(writes.size(), 48u); // 24 requests, 24 echoes
    for (size_t i = 0; i < writes.size(); i += 2)
    {
        EXPECT_TRUE(writes[i]->is_request) << i;
        EXPECT_FALSE(writes[i + 1]->is_request) << i;
        EXPECT_EQ(writes[i + 1]->bytes, writes[i]->bytes) << i;
        if (i + 2 < writes.size())
        {
            EXPECT_GE(writes[i + 2]->time, writes[i + 1]->time) << i;
        }
    }
    for (const auto& entry : record)
        if (entry.is_request)
        {
            EXPECT_EQ(entry.speed.output, 115200u);
        }

    // The module restarts twice; the port is back no sooner than 500 ms + 2 s after each.
    EXPECT_EQ(sim->Restart_Count(), 2);
    EXPECT_FALSE(sim->In_Loader());
    const auto fwu_to_identify = Ms(record[1].time - record[0].time);
    EXPECT_GE(fwu_to_identify, 2500);
    EXPECT_LE(fwu_to_identify, 3800);

    // Gauge: 0 at the start, 0..69 during the read-back, 70..93 for the acknowledged writes,
    // 0 at the end; the range is 100 throughout.
    std::vector<int> expected_values{0};
    for (int v = 0; v <= 93; ++v)
        expected_values.push_back(v);
    expected_values.push_back(0);
    std::vector<int> values;
    for (const Progress_Post& p : progress)
    {
        values.push_back(p.value);
        EXPECT_EQ(p.range, 100) << "at value " << p.value;
    }
    EXPECT_EQ(values, expected_values);
    EXPECT_EQ(frame->m_gauge->GetValue(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Module_Test, Config_Write,
    ::testing::Values(
        // The window's start-up values are the example; the module held another configuration.
        Write_Case{"Example", Make_Copy(Edge_Parameters_Y, No_Kept), Make_Copy(Edge_Parameters_Y, No_Kept),
                   Example_Controls,
                   To_Block(Block_Bytes({0x96, 0x00, 0x03, 0xE8, 0x07, 0xDA, 0x07, 0xD5, 0x00, 0x00, 0x00,
                                         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x67, 0x79})),
                   To_Block(Block_Bytes({0x96, 0x00, 0x03, 0xE8, 0x07, 0xDA, 0x07, 0xD5, 0x00, 0x00, 0x00,
                                         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x67, 0x79}))},
        // Bytes 10..17 never written, equal in both copies: they enter both CRCs as read.
        Write_Case{"KeptBytesEqual", Make_Copy(Edge_Parameters_Y, Kept_A), Make_Copy(Edge_Parameters_Y, Kept_A),
                   Example_Controls, Make_Copy(Example_Parameters, Kept_A),
                   Make_Copy(Example_Parameters, Kept_A)},
        // Different in the two copies: each copy keeps its own, and its CRC matches them.
        Write_Case{"KeptBytesDiffer", Make_Copy(Edge_Parameters_Y, Kept_A), Make_Copy(Edge_Parameters_Y, Kept_B),
                   Example_Controls, Make_Copy(Example_Parameters, Kept_A),
                   Make_Copy(Example_Parameters, Kept_B)},
        // Mode "0001" is 00 01, "1 min" with 25 is 0F B9, input 3 / output 2 is 0x0E.
        Write_Case{"EdgeValues", Make_Copy(Example_Parameters, No_Kept), Make_Copy(Example_Parameters, No_Kept),
                   Controls{3, 2, "0001", 4, "25", 7, "999", "4321", "7"}, Make_Copy(Edge_Parameters_X, No_Kept),
                   Make_Copy(Edge_Parameters_X, No_Kept)}),
    [](const ::testing::TestParamInfo<Write_Case>& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------------------- read

struct Read_Case
{
    const char* name;
    bool copy_1_valid;
    bool copy_2_valid;
};

void PrintTo(const Read_Case& c, std::ostream* out)
{
    *out << c.name;
}

class Config_Read : public Config_Test, public ::testing::WithParamInterface<Read_Case>
{
};

TEST_P(Config_Read, ShowsTheFirstValidCopy)
{
    const Read_Case& c = GetParam();
    const Config_Block copy_1 = Make_Copy(Edge_Parameters_X, Kept_A);
    const Config_Block copy_2 = Make_Copy(Edge_Parameters_Y, Kept_B);
    sim->Set_Copy(1, copy_1);
    sim->Set_Copy(2, copy_2);
    if (!c.copy_1_valid)
        sim->Invalidate_Copy(1);
    if (!c.copy_2_valid)
        sim->Invalidate_Copy(2);
    const Config_Block held_1 = sim->Copy(1);
    const Config_Block held_2 = sim->Copy(2);
    Set_Controls(Example_Controls);

    const auto start = Clock::now();
    if (c.copy_1_valid || c.copy_2_valid)
    {
        wxTestingModalHook no_box_expected;
        Click(ID_BTN_READ_CONFIGS);
        ASSERT_TRUE(Wait_Idle(30000));
        no_box_expected.CheckUnmetExpectations();
        Print_Phases("full read", sim->Record(), start, Clock::now());
        EXPECT_EQ(frame->m_status_bar->GetStatusText(1), Text_Read_Ok);
        // Copy 1 when valid, else copy 2; mode 0001 shows as "1", 0F B9 as "1 min" and 25.
        Expect_Controls(c.copy_1_valid ? X_Controls : Y_Controls);
        EXPECT_EQ(frame->m_cbb_time_base_a->GetValue(), c.copy_1_valid ? "1 min" : "10 ms");
    }
    else
    {
        EXPECT_EQ(Run_To_Error_Box(ID_BTN_READ_CONFIGS, 30000),
                  "The module is not initialized, please write the delay configuration through the host "
                  "computer or manually set the delay mode");
        Expect_Controls(Example_Controls);
    }
    EXPECT_FALSE(frame->m_serial_port->Is_Open());
    EXPECT_EQ(frame->m_command.load(), 0);

    std::vector<std::string> messages{"Read Configs", Text_Restarting, Text_Restarted, Text_Verifying,
                                      "Read module configuration....", Text_Restarting};
    if (c.copy_1_valid || c.copy_2_valid)
        messages.push_back(Text_Read_Ok);
    EXPECT_EQ(Messages(), messages);

    // Nothing written: loader command, identify, the 40 reads, leave.
    std::vector<Bytes> expected{Loader_Command(), Identify_Request};
    for (const Bytes& b : Read_Back_Requests())
        expected.push_back(b);
    expected.push_back(Leave_Request);
    EXPECT_EQ(Hex_All(Request_Bytes()), Hex_All(expected));
    EXPECT_EQ(sim->Copy(1), held_1);
    EXPECT_EQ(sim->Copy(2), held_2);

    // Gauge: range 50 until the module has identified itself, then 100; 0, 0..69, 100; a
    // success sets it back to 0, a failure leaves it.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front().value, 0);
    EXPECT_EQ(progress.front().range, 50);
    std::vector<int> expected_values{0};
    for (int v = 0; v <= 69; ++v)
        expected_values.push_back(v);
    expected_values.push_back(100);
    expected_values.push_back(0);
    std::vector<int> values;
    for (size_t i = 0; i < progress.size(); ++i)
    {
        values.push_back(progress[i].value);
        if (i > 0)
        {
            EXPECT_EQ(progress[i].range, 100) << "post " << i;
        }
    }
    EXPECT_EQ(values, expected_values);
}

INSTANTIATE_TEST_SUITE_P(Module_Test, Config_Read,
                         ::testing::Values(Read_Case{"BothValid", true, true},
                                           Read_Case{"OnlyCopy2Valid", false, true},
                                           Read_Case{"NeitherValid", false, false}),
                         [](const ::testing::TestParamInfo<Read_Case>& info) {
                             return std::string(info.param.name);
                         });

// ------------------------------------------------------------------------------- checks

// The checks run in table order before the port is touched: a failed one leaves the log as
// it was (a start empties it, even one whose port does not open) and sends nothing.
TEST_F(Config_Test, ConfigFieldChecksComeFirstInTheirOrder)
{
    struct Field_Case
    {
        int button;
        const char* a;
        const char* c;
        const char* l;
        const char* clock;
        const char* mode;
        const char* port;
        const char* message;
    } cases[] = {
        {ID_BTN_WRITE_CONFIGS, "", "1000", "0", "50", "1000", "COM1", "The delay time A content is empty"},
        {ID_BTN_READ_CONFIGS, "1000", "5", "0", "50", "1000", "COM1",
         "The delay time A range is set incorrectly, the correct range (0-999)"},
        {ID_BTN_WRITE_CONFIGS, "10", "", "0", "50", "1000", "COM1", "The delay time C content is empty"},
        {ID_BTN_READ_CONFIGS, "10", "1000", "0", "50", "1000", "COM1",
         "The delay time C range is set incorrectly, the correct range (0-999)"},
        {ID_BTN_WRITE_CONFIGS, "10", "5", "", "50", "1000", "COM1", "The loop number L content is empty"},
        {ID_BTN_READ_CONFIGS, "10", "5", "12000", "50", "1000", "COM1",
         "The range of cycle times L is set incorrectly, the correct range (0-9999)"},
        {ID_BTN_WRITE_CONFIGS, "10", "5", "0", "", "1000", "COM1", "The clock calibration content is empty"},
        {ID_BTN_READ_CONFIGS, "10", "5", "0", "101", "1000", "COM1",
         "The clock calibration range is set incorrectly, the correct range (0-100)"},
        {ID_BTN_WRITE_CONFIGS, "10", "5", "0", "50", "", "COM1",
         "Selecting delay mode failed, please select specific delay option"},
        // The port check comes before the fields.
        {ID_BTN_WRITE_CONFIGS, "", "5", "0", "50", "1000", "", "Serial port cannot be empty "},
        // The edges of every range pass: the start goes on to open the port (absent here).
        {ID_BTN_WRITE_CONFIGS, "999", "0", "9999", "100", "1000", "COM7",
         "Serial port does not exist or is occupied"},
    };
    // Typing stops at 3 digits (A, C) and 4 (L); the checks do not rely on that.
    for (wxTextCtrl* field : {frame->m_tc_delay_a, frame->m_tc_delay_c, frame->m_tc_loop_l})
        field->SetMaxLength(0);
    for (const Field_Case& c : cases)
    {
        Set_Controls(Example_Controls);
        frame->m_tc_delay_a->SetValue(c.a);
        frame->m_tc_delay_c->SetValue(c.c);
        frame->m_tc_loop_l->SetValue(c.l);
        frame->m_tc_clock_calibration->SetValue(c.clock);
        frame->m_tc_delay_mode->SetValue(c.mode);
        frame->m_cbb_serial->SetValue(c.port);
        frame->List_Box_Update("before", true);
        wxString message;
        wxTEST_DIALOG(
            {
                Click(c.button);
                Wait_Until([this] { return frame->m_result_code.load() == 0; }, 3000);
            },
            Expect_Message_Box(wxID_OK, &message));
        EXPECT_EQ(message, c.message) << c.a << "/" << c.c << "/" << c.l << "/" << c.clock << "/" << c.mode;
        EXPECT_EQ(frame->m_command.load(), 0);
        EXPECT_FALSE(frame->m_serial_port->Is_Open());
        const bool reached_the_port = std::string(c.port) == "COM7";
        const auto messages = Messages();
        const bool kept = std::find(messages.begin(), messages.end(), "before") != messages.end();
        EXPECT_EQ(kept, !reached_the_port) << c.message;
    }
    EXPECT_EQ(sim->Request_Count(), 0u);
}

TEST_F(Config_Test, ConfigButtonsAreDisabledWhileTtlIsSelected)
{
    const struct
    {
        wxRadioButton* button;
        int id;
        bool enabled;
    } ways[] = {{frame->m_rb_ttl, ID_RB_TTL, false}, {frame->m_rb_usb, ID_RB_USB, true}};
    for (const auto& way : ways)
    {
        way.button->SetValue(true);
        wxCommandEvent chosen(wxEVT_RADIOBUTTON, way.id);
        frame->GetEventHandler()->ProcessEvent(chosen);
        EXPECT_EQ(frame->m_btn_read_configs->IsEnabled(), way.enabled) << way.id;
        EXPECT_EQ(frame->m_btn_write_configs->IsEnabled(), way.enabled) << way.id;
    }
}

// ------------------------------------------------------------------------------- faults

TEST_F(Config_Test, ConfigWrongModelLeavesTheLoaderAndReadsNothing)
{
    sim->Set_Model_Code(0x4102);
    Set_Controls(Y_Controls);
    EXPECT_EQ(Run_To_Error_Box(ID_BTN_WRITE_CONFIGS, 20000),
              "This module is not a P8R5262 module, please do not continue to operate");
    const auto finished = Clock::now();
    EXPECT_FALSE(frame->m_serial_port->Is_Open());
    Expect_Controls(Y_Controls);

    EXPECT_EQ(Hex_All(Request_Bytes()), Hex_All({Loader_Command(), Identify_Request, Leave_Request}));
    EXPECT_EQ(sim->Copy(1), Example_Config_Block());
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Write Configs", Text_Restarting, Text_Restarted,
                                                    Text_Verifying, Text_Restarting}));
    // The identify reply (taken after its 200 ms of silence), a 500 ms pause, the leave
    // request; the box only after the reconnect (500 ms + more than 2 s).
    const auto record = sim->Record();
    ASSERT_EQ(record.size(), 4u);
    EXPECT_FALSE(record[2].is_request);
    const auto pause = Ms(record[3].time - record[2].time);
    EXPECT_GE(pause, 700);
    EXPECT_LE(pause, 1000);
    EXPECT_GE(Ms(finished - record[3].time), 2500);
    EXPECT_EQ(sim->Restart_Count(), 2);
    EXPECT_FALSE(sim->In_Loader());
}

TEST_F(Config_Test, ConfigPortNotBackAfterTheLoaderCommandGivesUpAfterThreeAttempts)
{
    sim->Set_No_Comeback(true);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    std::vector<Clock::time_point> opens;
    bool watching = false;
    wxString message;
    wxTEST_DIALOG(
        {
            Click(ID_BTN_READ_CONFIGS);
            Wait_Until(
                [&] {
                    if (!watching && sim->Restart_Count() == 1 && sim->Wait_For_Link(false, std::chrono::milliseconds(0)))
                    {
                        // Something at the port's name that opens but is no terminal: every
                        // attempt shows as an open and fails.
                        const std::string path = port_dir + "/COM1";
                        const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
                        close(fd);
                        watching = inotify_add_watch(watch, path.c_str(), IN_OPEN) >= 0;
                    }
                    alignas(inotify_event) char buffer[4096];
                    for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;)
                        for (char* p = buffer; p < buffer + n;
                             p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
                            opens.push_back(Clock::now());
                    return frame->m_command.load() == 0;
                },
                20000);
            Wait_Until([this] { return frame->m_result_code.load() == 0; }, 3000);
        },
        Expect_Message_Box(wxID_OK, &message));
    close(watch);
    EXPECT_EQ(message,
              "Failed to reconnect the serial port, please check whether the communication line is disconnected");
    EXPECT_TRUE(watching);
    EXPECT_FALSE(frame->m_serial_port->Is_Open());
    EXPECT_EQ(Hex_All(Request_Bytes()), Hex_All({Loader_Command()}));

    // Three attempts, the first 500 ms + more than 2 s after the loader command, then one
    // every 2 to 3 s.
    ASSERT_EQ(opens.size(), 3u);
    const auto fwu = sim->Record().front().time;
    EXPECT_GE(Ms(opens[0] - fwu), 2500);
    EXPECT_LE(Ms(opens[0] - fwu), 3800);
    for (size_t i = 1; i < opens.size(); ++i)
    {
        EXPECT_GE(Ms(opens[i] - opens[i - 1]), 1950) << i;
        EXPECT_LE(Ms(opens[i] - opens[i - 1]), 3300) << i;
    }
}

TEST_F(Config_Test, ConfigModuleFallingSilentDuringTheReadBackEndsWithTheResendLimit)
{
    Click(ID_BTN_READ_CONFIGS);
    ASSERT_TRUE(Wait_Until([this] { return sim->Request_Count() >= 12; }, 15000));
    sim->Set_Silent(true);

    // Meanwhile a click on either button starts nothing, but its checks still run first.
    Click(ID_BTN_WRITE_CONFIGS);
    ui_test::Process_Events(100);
    EXPECT_EQ(frame->m_variant.load(), 1);
    frame->m_tc_delay_a->SetValue("");
    wxString message;
    wxTEST_DIALOG(
        {
            Click(ID_BTN_READ_CONFIGS);
            Wait_Until([this] { return frame->m_result_code.load() == 0; }, 2000);
        },
        Expect_Message_Box(wxID_OK, &message));
    EXPECT_EQ(message, "The delay time A content is empty");
    EXPECT_EQ(frame->m_command.load(), 0x0204);
    frame->m_tc_delay_a->SetValue("10");

    EXPECT_EQ(Run_To_Error_Box(wxID_NONE, 25000), "The number of resent data exceeds the limit");
    EXPECT_FALSE(frame->m_serial_port->Is_Open());
    EXPECT_EQ(frame->m_command.load(), 0);
    EXPECT_EQ(frame->m_variant.load(), 0);
    EXPECT_EQ(frame->m_query_stage.load(), 0);
    Expect_Controls(Example_Controls);

    // The first unanswered read went out five times in all, 2 to 3 s apart, each time at
    // 115200 baud after a reopen; nothing followed it (no leave request).
    const auto record = sim->Record();
    std::vector<const Module_Simulator::Record_Entry*> requests;
    for (const auto& entry : record)
        if (entry.is_request)
            requests.push_back(&entry);
    ASSERT_GE(requests.size(), 7u);
    const size_t last = requests.size() - 1;
    EXPECT_EQ(requests[last]->bytes.size(), 7u);
    EXPECT_EQ(requests[last]->bytes[2], p8::FRAME_REGISTER_READ);
    for (size_t i = last - 4; i < last; ++i)
    {
        EXPECT_EQ(requests[i]->bytes, requests[last]->bytes) << i;
        const auto gap = Ms(requests[i + 1]->time - requests[i]->time);
        EXPECT_GE(gap, 1950) << i;
        EXPECT_LE(gap, 3300) << i;
        EXPECT_EQ(requests[i + 1]->speed.output, 115200u);
    }
    EXPECT_NE(requests[last - 5]->bytes, requests[last]->bytes);
}

// The copy read reaches the window inside its event: a next operation that fills the work area
// again before the window thread gets to the event does not change what the controls show.
TEST_F(Config_Test, TheCopyReadTravelsInItsEvent)
{
    const Config_Block read = Make_Copy(Edge_Parameters_X, No_Kept);
    std::copy(read.begin(), read.end(), frame->m_work_area + 10);
    frame->m_host->Config_Read(10, read);
    const Config_Block next = Make_Copy(Edge_Parameters_Y, Kept_A);
    std::copy(next.begin(), next.end(), frame->m_work_area + 10);
    ui_test::Process_Events(100);
    Expect_Controls(X_Controls);
}

// A loader that answers every request of a phase, but never with what the request waits for,
// gets no more time than a silent one: the request goes out five times, then the resend-limit
// box, and nothing further is written.
struct Wrong_Loader_Case
{
    const char* name;
    int button;
    std::function<void(Module_Simulator&)> arrange;
    Bytes repeated; // the request that goes out five times
};

void PrintTo(const Wrong_Loader_Case& c, std::ostream* out)
{
    *out << c.name;
}

class Config_Wrong_Loader : public Config_Test, public ::testing::WithParamInterface<Wrong_Loader_Case>
{
};

TEST_P(Config_Wrong_Loader, EndsWithTheResendLimit)
{
    const Wrong_Loader_Case& c = GetParam();
    c.arrange(*sim);
    EXPECT_EQ(Run_To_Error_Box(c.button, 40000), "The number of resent data exceeds the limit");
    EXPECT_FALSE(frame->m_serial_port->Is_Open());
    const std::vector<Bytes> requests = Request_Bytes();
    ASSERT_GE(requests.size(), 5u);
    EXPECT_EQ(Hex_All({requests.end() - 5, requests.end()}), Hex_All(std::vector<Bytes>(5, c.repeated)));
    EXPECT_EQ(std::count(requests.begin(), requests.end(), c.repeated), 5);
    EXPECT_EQ(sim->Copy(1), Example_Config_Block());
    EXPECT_TRUE(sim->In_Loader()) << "no leave request after the resend limit";
}

INSTANTIATE_TEST_SUITE_P(
    Config_Test, Config_Wrong_Loader,
    ::testing::Values(
        // Every register write answered with a valid frame that is not its echo.
        Wrong_Loader_Case{"RegisterWritesAnsweredWithAnotherFrame", ID_BTN_WRITE_CONFIGS,
                          [](Module_Simulator& m) {
                              Bytes refusal = Block_Bytes({0x01, 0x09, 0x04, 0xEE});
                              const uint16_t crc = p8::Crc16(refusal.data(), refusal.size());
                              refusal.push_back(static_cast<uint8_t>(crc & 0xFF));
                              refusal.push_back(static_cast<uint8_t>(crc >> 8));
                              m.Set_Register_Write_Reply(refusal);
                          },
                          Write_Request(0x10, Example_Config_Block()[0])},
        // Every register read answered as if it asked for 0x10: the first read is answered,
        // the second (0x12) never.
        Wrong_Loader_Case{"ReadBackAlwaysNamingTheFirstRegister", ID_BTN_READ_CONFIGS,
                          [](Module_Simulator& m) { m.Set_Read_Reply_Address(0x10); },
                          Read_Request(0x12)}),
    [](const ::testing::TestParamInfo<Wrong_Loader_Case>& info) { return std::string(info.param.name); });

// A write writes what the fields held at its click. Fields edited during its read-back
// (seconds before the merge), even into values its checks refuse, change nothing it sends.
TEST_F(Config_Test, ControlsEditedDuringTheWriteChangeNothingItWrites)
{
    sim->Set_Copy(1, Make_Copy(Example_Parameters, No_Kept));
    sim->Set_Copy(2, Make_Copy(Example_Parameters, Kept_B));
    Set_Controls(Controls{3, 2, "0001", 4, "25", 7, "999", "4321", "7"});
    Click(ID_BTN_WRITE_CONFIGS);
    ASSERT_TRUE(Wait_Until([this] { return sim->Request_Count() >= 5; }, 15000));
    Set_Controls(Y_Controls);
    frame->m_tc_clock_calibration->SetValue("150");

    wxTestingModalHook no_box_expected;
    ASSERT_TRUE(Wait_Idle(40000));
    no_box_expected.CheckUnmetExpectations();
    EXPECT_EQ(frame->m_status_bar->GetStatusText(1), Text_Write_Ok);
    EXPECT_EQ(sim->Copy(1), Make_Copy(Edge_Parameters_X, No_Kept));
    EXPECT_EQ(sim->Copy(2), Make_Copy(Edge_Parameters_X, Kept_B));
    EXPECT_FALSE(sim->In_Loader());
    // The fields keep what was typed: nothing but a read fills them.
    EXPECT_EQ(frame->m_tc_clock_calibration->GetValue(), "150");
    EXPECT_EQ(frame->m_tc_delay_mode->GetValue(), "4301");
}

// A USB module restarts at once after "AT+FWU" and after the leave request; the system can
// give its old device name back only once no program holds it. The tool lets go right after
// delivering the request, so the module comes back under the same name both times.
TEST_F(Config_Test, ConfigWriteReleasesThePortAtOnceForAModuleThatRestartsAtOnce)
{
    sim->Set_Renumber_When_Held(true);
    Set_Controls(Y_Controls);
    wxTestingModalHook no_box_expected;
    Click(ID_BTN_WRITE_CONFIGS);
    ASSERT_TRUE(Wait_Idle(40000));
    no_box_expected.CheckUnmetExpectations();
    EXPECT_EQ(frame->m_status_bar->GetStatusText(1), Text_Write_Ok);
    EXPECT_EQ(sim->Restart_Count(), 2);
    EXPECT_EQ(sim->Link_Path(), port_dir + "/COM1");
    EXPECT_FALSE(sim->In_Loader());
}

// The window going away during a write's read-back (the close handler, or the destructor of a
// window destroyed without one, joins the reception thread on the window thread) must not
// hang, and nothing is written.
class Config_Window_Goes : public Config_Test, public ::testing::WithParamInterface<bool>
{
};

TEST_P(Config_Window_Goes, DuringTheReadBackEndsAtOnceAndWritesNothing)
{
    const bool close_request = GetParam();
    Click(ID_BTN_WRITE_CONFIGS);
    // identify + 20 of the 40 reads answered
    ASSERT_TRUE(Wait_Until([this] { return sim->Reply_Count() >= 21; }, 20000));
    EXPECT_EQ(frame->m_command.load(), 0x0204);

    wxTestingModalHook no_box_expected;
    const auto start = Clock::now();
    if (close_request)
    {
        Close_Frame();
    }
    else
    {
        Main_Frame* going = frame;
        frame = nullptr;
        going->Destroy();
        EXPECT_TRUE(Wait_Until([going] { return !wxTopLevelWindows.Find(going); }, 3000));
    }
    EXPECT_LT(Ms(Clock::now() - start), 1000);
    no_box_expected.CheckUnmetExpectations();
    const size_t requests = sim->Request_Count();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(sim->Request_Count(), requests);
    EXPECT_LE(requests, 42u);
    EXPECT_EQ(sim->Copy(1), Example_Config_Block());
}

INSTANTIATE_TEST_SUITE_P(Config_Test, Config_Window_Goes, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Closed" : "DestroyedWithoutClose");
                         });

// ------------------------------------------------------------------------------- echo

// A loader of our own on a pseudo-terminal linked as dir/COMn: answers identify, register
// reads and writes like the module, except that the first write of one register is answered
// by an echo with one byte changed (its CRC made right again), followed 600 ms later by the
// true echo.
class Loader_Peer
{
public:
    struct Entry
    {
        bool is_request;
        Bytes bytes;
        Clock::time_point time;
    };

    Loader_Peer(const std::string& dir, int port, uint8_t altered_register)
        : m_link(dir + "/COM" + std::to_string(port)), m_altered(altered_register)
    {
        const Config_Block block = Example_Config_Block();
        for (int n = 0; n < CONFIG_BLOCK_SIZE; ++n)
        {
            m_registers[static_cast<uint16_t>(0x10 + 2 * n)] = block[static_cast<size_t>(n)];
            m_registers[static_cast<uint16_t>(0x90 + 2 * n)] = block[static_cast<size_t>(n)];
        }
        m_master = e2e::Open_Linked_Terminal(m_link);
        m_ready = m_master >= 0;
        m_thread = std::thread([this] { Run(); });
    }

    ~Loader_Peer()
    {
        m_stop = true;
        m_thread.join();
        unlink(m_link.c_str());
        close(m_master);
    }

    bool Ready() const { return m_ready; }

    std::vector<Entry> Record() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_record;
    }

private:
    void Add(bool is_request, const Bytes& bytes)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_record.push_back({is_request, bytes, Clock::now()});
    }

    void Reply(Bytes bytes)
    {
        Add(false, bytes);
        (void)!write(m_master, bytes.data(), bytes.size());
    }

    static Bytes With_CRC(Bytes frame)
    {
        const uint16_t crc = p8::Crc16(frame.data(), frame.size());
        frame.push_back(static_cast<uint8_t>(crc & 0xFF));
        frame.push_back(static_cast<uint8_t>(crc >> 8));
        return frame;
    }

    void Handle(const Bytes& request)
    {
        Add(true, request);
        if (request[0] == 'A')
            return; // "AT+FWU": into the loader, nothing answered
        switch (request[2])
        {
        case p8::FRAME_IDENTIFY:
            Reply(With_CRC({0x01, 0x09, 0x01, 0x02, 0x41, 0x01}));
            break;
        case p8::FRAME_REGISTER_READ:
            Reply(With_CRC({0x01, 0x09, 0x05, request[3], request[4],
                            m_registers[static_cast<uint16_t>(request[3] << 8 | request[4])]}));
            break;
        case p8::FRAME_REGISTER_WRITE:
            m_registers[request[4]] = request[5];
            if (request[4] == m_altered && !m_altered_sent)
            {
                m_altered_sent = true;
                Bytes altered = With_CRC(Bytes(request.begin(), request.begin() + 7));
                altered[5] ^= 0x01;
                altered = With_CRC(Bytes(altered.begin(), altered.begin() + 7));
                Reply(altered);
                std::this_thread::sleep_for(std::chrono::milliseconds(600));
            }
            Reply(request);
            break;
        default:
            break; // leave: the module restarts, nothing answered
        }
    }

    void Run()
    {
        Bytes pending;
        while (!m_stop)
        {
            pollfd p{m_master, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            if (!(p.revents & POLLIN))
            {
                usleep(5000); // the tool has the port closed
                continue;
            }
            uint8_t buffer[256];
            const ssize_t n = read(m_master, buffer, sizeof buffer);
            if (n <= 0)
                continue;
            pending.insert(pending.end(), buffer, buffer + n);
            for (;;)
            {
                size_t length = 0;
                if (!pending.empty() && pending[0] == 'A')
                {
                    for (size_t i = 1; i + 1 < pending.size(); ++i)
                        if (pending[i] == '\r' && pending[i + 1] == '\n')
                        {
                            length = i + 2;
                            break;
                        }
                }
                else if (pending.size() >= 3)
                {
                    length = static_cast<size_t>(p8::Request_Length(pending[2]));
                    if (length == 0)
                    {
                        pending.clear();
                        break;
                    }
                    if (pending.size() < length)
                        length = 0;
                }
                if (length == 0)
                    break;
                Handle(Bytes(pending.begin(), pending.begin() + static_cast<long>(length)));
                pending.erase(pending.begin(), pending.begin() + static_cast<long>(length));
            }
        }
    }

    std::string m_link;
    uint8_t m_altered;
    bool m_altered_sent = false;
    std::map<uint16_t, uint8_t> m_registers;
    int m_master = -1;
    bool m_ready = false;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<Entry> m_record;
    std::thread m_thread;
};

TEST_F(Config_Test, ConfigWriteIgnoresAnEchoThatDiffersInOneByte)
{
    sim.reset();
    // The third write (register 0x14) first gets an echo with its value byte changed.
    Loader_Peer peer(port_dir, 1, 0x14);
    ASSERT_TRUE(peer.Ready());
    Set_Controls(X_Controls);
    Click(ID_BTN_WRITE_CONFIGS);
    ASSERT_TRUE(Wait_Idle(40000));
    EXPECT_EQ(frame->m_status_bar->GetStatusText(1), Text_Write_Ok);

    // Every write went out once, in index order: the altered echo neither moved the write
    // on nor was it taken for the next one.
    const auto record = peer.Record();
    std::vector<Bytes> writes;
    for (const auto& entry : record)
        if (entry.is_request && entry.bytes.size() == 9)
            writes.push_back(entry.bytes);
    const Config_Block expected = Make_Copy(Edge_Parameters_X, No_Kept);
    EXPECT_EQ(Hex_All(writes), Hex_All(Write_Requests(expected, expected)));

    // The write after 0x14 follows the true echo, not the altered one 600 ms before it.
    const Bytes true_echo = Write_Request(0x14, expected[2]);
    const auto at = [&](auto match) {
        return std::find_if(record.begin(), record.end(), match);
    };
    const auto altered = at([&](const Loader_Peer::Entry& e) {
        return !e.is_request && e.bytes.size() == 9 && e.bytes[4] == 0x14 && e.bytes != true_echo;
    });
    const auto echo = at([&](const Loader_Peer::Entry& e) { return !e.is_request && e.bytes == true_echo; });
    const auto next = at([&](const Loader_Peer::Entry& e) {
        return e.is_request && e.bytes.size() == 9 && e.bytes[4] == 0x16;
    });
    ASSERT_NE(altered, record.end());
    ASSERT_NE(echo, record.end());
    ASSERT_NE(next, record.end());
    EXPECT_TRUE(p8::Check_Frame_Reply(altered->bytes.data(), static_cast<int>(altered->bytes.size())));
    EXPECT_LT(altered, echo);
    EXPECT_LT(echo, next);
    EXPECT_GE(Ms(next->time - altered->time), 600);
}
} // namespace
