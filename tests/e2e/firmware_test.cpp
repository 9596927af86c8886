// Firmware update against the module simulator, through the real window, reception thread and
// pseudo-terminals; and the custom firmware dialog on its own.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <set>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/gauge.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "e2e/e2e_support.h"
#include "window/custom_firm_dialog.h"
#include "protocol/firmware_images.h"
#include "protocol/frames.h"
#include "port/serial_port.h"

namespace
{
using ui_test::Ends_With;
using e2e::Module_Test;
using ui_test::Expect_Message_Box;
using ui_test::Wait_Until;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

constexpr int Update_Timeout_Ms = 60000;

Bytes Image_Bytes(const uint8_t* image)
{
    return Bytes(image, image + Firmware_Image_Size);
}

template <typename Builder>
Bytes Build(Builder builder)
{
    Bytes buffer(p8::LONGEST_REQUEST_LENGTH);
    buffer.resize(static_cast<size_t>(builder(buffer.data(), buffer.size())));
    return buffer;
}

const Bytes Loader_Command = {'A', 'T', '+', 'F', 'W', 'U', '\r', '\n'};

Bytes Identify_Request()
{
    return Build([](uint8_t* b, size_t c) { return p8::Build_Identify_Request(b, c); });
}

Bytes End_Of_Transfer_Request()
{
    return Build([](uint8_t* b, size_t c) { return p8::Build_End_Of_Transfer_Request(b, c); });
}

Bytes Exit_Request()
{
    return Build([](uint8_t* b, size_t c) { return p8::Build_Exit_Request(b, c); });
}

bool Is_Block_Write(const Bytes& request)
{
    return request.size() == static_cast<size_t>(p8::BLOCK_WRITE_REQUEST_LENGTH) &&
           request[0] == p8::FRAME_ADDRESS && request[2] == p8::FRAME_BLOCK_WRITE;
}

struct Sent_Block
{
    int address;
    Clock::time_point time;
};

std::vector<Sent_Block> Block_Writes(const Module_Simulator& sim)
{
    std::vector<Sent_Block> blocks;
    for (const auto& entry : sim.Record())
        if (entry.is_request && Is_Block_Write(entry.bytes))
            blocks.push_back({entry.bytes[3] << 8 | entry.bytes[4], entry.time});
    return blocks;
}

// Blocks of one batch go out 1 ms apart; between batches lie at least the 200 ms of silence
// that end the echoes (a loaded machine, sanitizers included, can stall a batch well past 100 ms).
std::vector<std::vector<int>> Batches(const std::vector<Sent_Block>& blocks)
{
    std::vector<std::vector<int>> batches;
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        if (i == 0 || blocks[i].time - blocks[i - 1].time > std::chrono::milliseconds(180))
            batches.emplace_back();
        batches.back().push_back(blocks[i].address);
    }
    return batches;
}

std::vector<Bytes> Request_Bytes(const Module_Simulator& sim)
{
    std::vector<Bytes> requests;
    for (const auto& entry : sim.Record())
        if (entry.is_request)
            requests.push_back(entry.bytes);
    return requests;
}

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// Where the time of an update goes, next to what the protocol cannot do without: per restart
// the 1000 ms pause and a reconnect period of just over 2 s, and per batch the 200 ms of
// silence that end its echoes, plus the bytes on a 115200-baud line (10 bits a byte).
void Print_Figures(const char* name, const Module_Simulator& sim, Clock::time_point click, Clock::time_point done)
{
    std::vector<Clock::time_point> requests;
    for (const auto& entry : sim.Record())
        if (entry.is_request)
            requests.push_back(entry.time);
    if (requests.size() != 261)
        return;
    const double line_s = 2.0 * 256 * p8::BLOCK_WRITE_REQUEST_LENGTH * 10 / 115200.0;
    const double total = Seconds(click, done);
    const double floor = 2 * 3.0 + 22 * 0.2 + 8192 * 10 / 115200.0;
    std::printf("[ figures  ] %s: click to success %.2f s; floor %.2f s (2 x 3 s restarts, 22 x 0.2 s, "
                "8192 bytes at 115200 baud %.2f s); over the floor %+.1f%%\n",
                name, total, floor, 8192 * 10 / 115200.0, 100.0 * (total - floor) / floor);
    std::printf("[ figures  ] %s: restart after AT+FWU %.2f s, identify %.2f s, erase %.2f s, 256 blocks %.2f s "
                "(floor 22 x 0.2 s = 4.40 s; blocks and echoes at 115200 baud would add %.2f s), end of transfer "
                "%.2f s, restart after exit %.2f s\n",
                name, Seconds(requests[0], requests[1]), Seconds(requests[1], requests[2]),
                Seconds(requests[2], requests[3]), Seconds(requests[3], requests[259]), line_s,
                Seconds(requests[259], requests[260]), Seconds(requests[260], done));
}

// The custom dialog as the user fills it in: types `text`, notes whether Update is enabled
// and where the dialog stands, and answers.
class Expect_Custom_Dialog : public wxExpectModalBase<Custom_Firm_Dialog, Expect_Custom_Dialog>
{
public:
    Expect_Custom_Dialog(const wxString& text, int answer, bool* update_enabled = nullptr,
                         wxPoint* position = nullptr, wxSize* size = nullptr)
        : m_text(text), m_answer(answer), m_update_enabled(update_enabled), m_position(position), m_size(size)
    {
    }

protected:
    int OnInvoked(Custom_Firm_Dialog* dialog) const override
    {
        dialog->m_tc_version->SetValue(m_text);
        if (m_update_enabled)
            *m_update_enabled = dialog->m_btn_update->IsEnabled();
        if (m_position)
            *m_position = dialog->GetPosition();
        if (m_size)
            *m_size = dialog->GetSize();
        return m_answer;
    }

private:
    wxString m_text;
    int m_answer;
    bool* m_update_enabled;
    wxPoint* m_position;
    wxSize* m_size;
};

// What the window showed while an update ran, sampled every few milliseconds.
struct Gauge_Watch
{
    std::set<int> ranges;
    std::vector<int> values; // each change of the value
    void Sample(const wxGauge* gauge)
    {
        ranges.insert(gauge->GetRange());
        if (values.empty() || values.back() != gauge->GetValue())
            values.push_back(gauge->GetValue());
    }
};

class Firmware_Test : public Module_Test
{
protected:
    // Runs the event loop until the update is over, sampling the gauge.
    bool Watch_Until_Idle(Gauge_Watch* watch, int timeout_ms = Update_Timeout_Ms)
    {
        return Wait_Until(
            [&] {
                if (watch)
                    watch->Sample(frame->m_gauge);
                return frame->m_command.load() == 0 && frame->m_result_code.load() == 0;
            },
            timeout_ms);
    }

    // A line the log keeps unless something empties it.
    void Put_Marker_In_Log()
    {
        frame->List_Box_Update("before the update", false);
        ui_test::Process_Events(20);
    }

    bool Log_Has_Marker() const
    {
        for (const std::string& line : Log())
            if (Ends_With(line, "before the update"))
                return true;
        return false;
    }
};

// ---- a complete update, for each of the three images

struct Image_Case
{
    const char* name;
    int button;
    const uint8_t* image;
};

void PrintTo(const Image_Case& c, std::ostream* out)
{
    *out << c.name;
}

class Full_Update : public Firmware_Test, public ::testing::WithParamInterface<Image_Case>
{
};

TEST_P(Full_Update, WritesTheImageInBatchesAndReportsEachStage)
{
    const Image_Case c = GetParam();
    Put_Marker_In_Log();
    Gauge_Watch watch;
    bool idle = false;
    const auto start = Clock::now();
    if (c.button == ID_BTN_CUSTOM_FIRMWARE)
    {
        bool update_enabled = false;
        wxPoint position;
        wxSize size;
        wxTEST_DIALOG(
            {
                Click(c.button);
                idle = Watch_Until_Idle(&watch);
            },
            Expect_Custom_Dialog("58317", wxID_YES, &update_enabled, &position, &size));
        EXPECT_TRUE(update_enabled);
        // Centred on the window's initial 720 x 640.
        const wxPoint at = frame->GetPosition();
        EXPECT_EQ(position, wxPoint(at.x + (720 - size.x) / 2, at.y + (640 - size.y) / 2));
    }
    else
    {
        wxString question, caption;
        long style = 0;
        wxTEST_DIALOG(
            {
                Click(c.button);
                idle = Watch_Until_Idle(&watch);
            },
            Expect_Message_Box(wxID_YES, &question, &caption, &style));
        EXPECT_EQ(caption, "Hint");
        EXPECT_EQ(question, "The program will undergo a firmware upgrade. \r\nPlease do not disconnect the module "
                            "communication line and power supply. \r\nDo you want to continue?");
        EXPECT_TRUE((style & wxYES_NO) && (style & wxICON_QUESTION)) << style;
    }
    const auto end = Clock::now();
    ASSERT_TRUE(idle);
    Print_Figures(c.name, *sim, start, end);

    // The module holds the image, byte for byte, and runs it again.
    EXPECT_EQ(sim->Flash(), Image_Bytes(c.image));
    EXPECT_EQ(sim->Erase_Count(), 1);
    EXPECT_EQ(sim->Restart_Count(), 2);
    EXPECT_FALSE(sim->In_Loader());
    EXPECT_FALSE(frame->m_serial_port->Is_Open());
    EXPECT_EQ(frame->m_buffer_size.load(), 256);
    EXPECT_FALSE(frame->m_firmware_image);

    // The requests: loader command, identification, erase of the last block, the blocks,
    // end of transfer, exit.
    const std::vector<Bytes> requests = Request_Bytes(*sim);
    const std::vector<Sent_Block> blocks = Block_Writes(*sim);
    ASSERT_EQ(requests.size(), 3u + blocks.size() + 2u);
    EXPECT_EQ(requests[0], Loader_Command);
    EXPECT_EQ(requests[1], Identify_Request());
    EXPECT_EQ(requests[2], Build([](uint8_t* b, size_t n) { return p8::Build_Erase_Request(b, n, 8160); }));
    EXPECT_EQ(requests[requests.size() - 2], End_Of_Transfer_Request());
    EXPECT_EQ(requests.back(), Exit_Request());

    // Every block once, in order; but a loaded machine may read a batch's echoes late, in two
    // bursts, and the blocks the first burst did not confirm go out again, with the next batch:
    // one batch's worth at most, in one run.
    int next = 0;
    size_t again = 0;
    int runs_again = 0;
    bool in_run = false;
    for (const Sent_Block& block : blocks)
    {
        if (block.address == next)
        {
            next += 32;
            in_run = false;
        }
        else
        {
            EXPECT_LT(block.address, next) << "a block left out before " << block.address;
            ++again;
            runs_again += in_run ? 0 : 1;
            in_run = true;
        }
    }
    EXPECT_EQ(next, 8192);
    EXPECT_LE(again, 12u);
    EXPECT_LE(runs_again, 1);

    // Batches of at most 12 blocks, each in ascending order, and full but for a few: the last,
    // one that follows the blocks sent again, and one that a stalled machine may have split.
    const auto batches = Batches(blocks);
    for (const auto& batch : batches)
    {
        EXPECT_LE(batch.size(), 12u);
        EXPECT_TRUE(std::is_sorted(batch.begin(), batch.end()));
    }
    const auto whole = [](const std::vector<int>& batch) { return batch.size() == 12; };
    EXPECT_GE(std::count_if(batches.begin(), batches.end(), whole), 19);

    // The log: cleared, the group caption, the status texts and result in order (101, 102,
    // 103, 101, 7; the 102 after the last restart is replaced by 7 at once), and no frame.
    const std::vector<std::string> expected = {
        "Firmware Update",
        "Restart serial port...",
        "Restart serial port successful...",
        "Verification module model...",
        "Firmware writing...",
        "Restart serial port...",
        "Firmware Update successful",
    };
    const auto log = Log();
    ASSERT_EQ(log.size(), expected.size()) << (log.empty() ? "" : log.back());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_TRUE(Ends_With(log[i], "  " + expected[i])) << log[i];
        EXPECT_EQ(log[i].find(" >> "), std::string::npos) << log[i];
        EXPECT_EQ(log[i].find(" << "), std::string::npos) << log[i];
    }
    EXPECT_EQ(frame->m_status_bar->GetStatusText(1), "Firmware Update successful");

    // The gauge: range 256, rising to full while the blocks go out, then back to 0.
    EXPECT_EQ(watch.ranges.count(256), 1u);
    EXPECT_EQ(frame->m_gauge->GetRange(), 256);
    ASSERT_FALSE(watch.values.empty());
    const auto full = std::find(watch.values.begin(), watch.values.end(), 256);
    ASSERT_NE(full, watch.values.end());
    EXPECT_TRUE(std::is_sorted(watch.values.begin(), full));
    EXPECT_GE(std::count_if(watch.values.begin(), full, [](int v) { return v > 0; }), 10);
    EXPECT_EQ(frame->m_gauge->GetValue(), 0);
    EXPECT_EQ(frame->m_progress.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Firmware_Test, Full_Update,
                         ::testing::Values(Image_Case{"Standard", ID_BTN_STANDARD_FIRMWARE, Standard_Firmware_Image},
                                           Image_Case{"Quick", ID_BTN_QUICK_FIRMWARE, Quick_Firmware_Image},
                                           Image_Case{"Custom", ID_BTN_CUSTOM_FIRMWARE, Custom_Firmware_Image}),
                         [](const ::testing::TestParamInfo<Image_Case>& info) { return std::string(info.param.name); });

// ---- lost echoes

TEST_F(Firmware_Test, BlocksWithoutEchoGoAgainWithTheNextOnes)
{
    sim->Set_Block_Echo_Limit(5);
    bool idle = false;
    wxTEST_DIALOG(
        {
            Click(ID_BTN_STANDARD_FIRMWARE);
            idle = Watch_Until_Idle(nullptr, 90000);
        },
        Expect_Message_Box(wxID_YES));
    ASSERT_TRUE(idle);
    EXPECT_EQ(frame->m_status_bar->GetStatusText(1), "Firmware Update successful");
    EXPECT_EQ(sim->Flash(), Image_Bytes(Standard_Firmware_Image));

    // Every batch is the lowest 12 pending blocks: the 7 not echoed and 5 new ones.
    const auto batches = Batches(Block_Writes(*sim));
    ASSERT_GE(batches.size(), 3u);
    const std::vector<int> first = {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352};
    EXPECT_EQ(batches[0], first);
    for (size_t b = 1; b < batches.size(); ++b)
    {
        const int lowest = static_cast<int>(b) * 5 * 32;
        const size_t size = std::min<size_t>(12, static_cast<size_t>((8192 - lowest) / 32));
        ASSERT_EQ(batches[b].size(), size) << "batch " << b;
        for (size_t i = 0; i < size; ++i)
            EXPECT_EQ(batches[b][i], lowest + static_cast<int>(i) * 32) << "batch " << b;
    }
    // 5 echoes a batch until fewer than 5 are left.
    EXPECT_EQ(batches.size(), (256u + 4u) / 5u);
}

// ---- a transfer always ends

// Bursts that confirm no pending block are no answer: the wait runs on and the resend limit
// applies (a module that never confirms ends with the limit box after the batch went out
// five times). A batch that confirms blocks clears the count, so lost batches scattered over
// a transfer do not add up to the limit.
struct Echo_Fault
{
    const char* name;
    std::function<void(Module_Simulator&)> arrange;
    bool succeeds;
};

void PrintTo(const Echo_Fault& c, std::ostream* out)
{
    *out << c.name;
}

class Echo_Faults : public Firmware_Test, public ::testing::WithParamInterface<Echo_Fault>
{
};

TEST_P(Echo_Faults, EndTheTransfer)
{
    const Echo_Fault& c = GetParam();
    c.arrange(*sim);
    std::vector<wxString> messages;
    wxString message;
    bool idle = false;
    if (c.succeeds)
    {
        wxTEST_DIALOG({
            Click(ID_BTN_STANDARD_FIRMWARE);
            idle = Watch_Until_Idle(nullptr, 90000);
        }, Expect_Message_Box(wxID_YES));
    }
    else
    {
        wxTEST_DIALOG({
            Click(ID_BTN_STANDARD_FIRMWARE);
            idle = Watch_Until_Idle(nullptr, 40000);
        }, Expect_Message_Box(wxID_YES), Expect_Message_Box(wxID_OK, &message));
    }
    ASSERT_TRUE(idle) << "the transfer never ended";
    EXPECT_FALSE(frame->m_serial_port->Is_Open());
    const auto blocks = Block_Writes(*sim);
    if (c.succeeds)
    {
        EXPECT_EQ(frame->m_status_bar->GetStatusText(1), "Firmware Update successful");
        EXPECT_EQ(sim->Flash(), Image_Bytes(Standard_Firmware_Image));
        return;
    }
    EXPECT_EQ(message, "The number of resent data exceeds the limit");
    // The first batch, then four resends of it, each after a time-out.
    const auto batches = Batches(blocks);
    ASSERT_EQ(batches.size(), 5u);
    for (const auto& batch : batches)
        EXPECT_EQ(batch, batches.front());
}

INSTANTIATE_TEST_SUITE_P(
    Firmware_Test, Echo_Faults,
    ::testing::Values(
        Echo_Fault{"StrayByteBeforeEveryBatchOfEchoes", [](Module_Simulator& m) { m.Set_Echo_Prefix({0x00}); }, false},
        Echo_Fault{"ShortRefusalForEveryBlock", [](Module_Simulator& m) { m.Set_Refuse_Blocks(true); }, false},
        Echo_Fault{"EchoesOfEveryFourthBatchLost", [](Module_Simulator& m) { m.Set_Lost_Batch_Period(4); }, true}),
    [](const ::testing::TestParamInfo<Echo_Fault>& info) { return std::string(info.param.name); });

// A module restarting at once gets its old device name back only when no program holds it
// any more (see the configuration case); the firmware task lets go as promptly.
TEST_F(Firmware_Test, ReleasesThePortAtOnceForAModuleThatRestartsAtOnce)
{
    sim->Set_Renumber_When_Held(true);
    bool idle = false;
    wxTEST_DIALOG({
        Click(ID_BTN_QUICK_FIRMWARE);
        idle = Watch_Until_Idle(nullptr);
    }, Expect_Message_Box(wxID_YES));
    ASSERT_TRUE(idle);
    EXPECT_EQ(frame->m_status_bar->GetStatusText(1), "Firmware Update successful");
    EXPECT_EQ(sim->Link_Path(), port_dir + "/COM1");
    EXPECT_EQ(sim->Restart_Count(), 2);
}

// ---- failures

TEST_F(Firmware_Test, AnotherModelIsLetGoUntouched)
{
    sim->Set_Model_Code(0x4102);
    const Bytes flash_before = sim->Flash();
    // Started long after the last activity: the first pass reopens the port (resend count 1)
    // before the loader command goes out; the identification reply clears the count.
    Last_Activity_Long_Ago();
    wxString message;
    wxTEST_DIALOG(
        {
            Click(ID_BTN_QUICK_FIRMWARE);
            Watch_Until_Idle(nullptr);
        },
        Expect_Message_Box(wxID_YES), Expect_Message_Box(wxID_OK, &message));
    EXPECT_EQ(message, "This module is not a P8R5262 module, please do not continue to operate");
    EXPECT_EQ(Request_Bytes(*sim), (std::vector<Bytes>{Loader_Command, Identify_Request(), Exit_Request()}));
    EXPECT_EQ(sim->Erase_Count(), 0);
    EXPECT_EQ(sim->Flash(), flash_before);
    EXPECT_FALSE(sim->In_Loader());
    EXPECT_FALSE(frame->m_serial_port->Is_Open());
    EXPECT_EQ(frame->m_gauge->GetValue(), 0);
    EXPECT_EQ(frame->m_retry_counts[5], 0);
}

TEST_F(Firmware_Test, AnEndOfTransferReplyWithout0xFFIsResentUntilTheLimit)
{
    sim->Set_End_Of_Transfer_Status(0x00);
    wxString message;
    wxTEST_DIALOG(
        {
            Click(ID_BTN_STANDARD_FIRMWARE);
            Watch_Until_Idle(nullptr, 90000);
        },
        Expect_Message_Box(wxID_YES), Expect_Message_Box(wxID_OK, &message));
    EXPECT_EQ(message, "The number of resent data exceeds the limit");
    EXPECT_FALSE(frame->m_serial_port->Is_Open());

    // The request went out 5 times, 2 to 3 s apart, each refused; no exit request followed.
    std::vector<Clock::time_point> times;
    for (const auto& entry : sim->Record())
    {
        if (!entry.is_request)
            continue;
        EXPECT_NE(entry.bytes, Exit_Request());
        if (entry.bytes == End_Of_Transfer_Request())
            times.push_back(entry.time);
    }
    ASSERT_EQ(times.size(), 5u);
    for (size_t i = 1; i < times.size(); ++i)
    {
        const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(times[i] - times[i - 1]);
        EXPECT_GE(gap.count(), 2000) << "between sends " << i << " and " << i + 1;
        EXPECT_LE(gap.count(), 3400) << "between sends " << i << " and " << i + 1;
    }
    EXPECT_EQ(sim->Flash(), Image_Bytes(Standard_Firmware_Image));
    EXPECT_TRUE(sim->In_Loader());
}

TEST_F(Firmware_Test, APortThatDoesNotComeBackGivesTheReconnectBox)
{
    sim->Set_No_Comeback(true);
    wxString message;
    const auto start = Clock::now();
    wxTEST_DIALOG(
        {
            Click(ID_BTN_STANDARD_FIRMWARE);
            Watch_Until_Idle(nullptr);
        },
        Expect_Message_Box(wxID_YES), Expect_Message_Box(wxID_OK, &message));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_EQ(message, "Failed to reconnect the serial port, please check whether the communication line is "
                       "disconnected");
    EXPECT_EQ(Request_Bytes(*sim), std::vector<Bytes>{Loader_Command});
    EXPECT_FALSE(frame->m_serial_port->Is_Open());
    // 1 s pause, then three reopen attempts, one period (2 to 3 s) apart.
    EXPECT_GE(seconds, 7.0);
    EXPECT_LE(seconds, 11.5);
}

// ---- nothing starts without a Yes

TEST_F(Firmware_Test, NoCancelOrTheCloseBoxStartNothing)
{
    Put_Marker_In_Log();
    struct Case
    {
        const char* what;
        int button;
        int answer;
        const char* version; // custom dialog only
    } cases[] = {
        {"No to standard", ID_BTN_STANDARD_FIRMWARE, wxID_NO, nullptr},
        {"No to quick", ID_BTN_QUICK_FIRMWARE, wxID_NO, nullptr},
        {"Cancel in the custom dialog", ID_BTN_CUSTOM_FIRMWARE, wxID_NO, "58317"},
        {"close box of the custom dialog", ID_BTN_CUSTOM_FIRMWARE, wxID_CANCEL, "58317"},
        // A Yes that the dialog never gives (Update stays disabled): no image, nothing starts.
        {"Yes for a version without image", ID_BTN_CUSTOM_FIRMWARE, wxID_YES, "12345"},
    };
    for (const Case& c : cases)
    {
        if (c.version)
        {
            wxTEST_DIALOG(
                {
                    Click(c.button);
                    ui_test::Process_Events(300);
                },
                Expect_Custom_Dialog(c.version, c.answer));
        }
        else
        {
            wxTEST_DIALOG(
                {
                    Click(c.button);
                    ui_test::Process_Events(300);
                },
                Expect_Message_Box(c.answer));
        }
        EXPECT_EQ(frame->m_command.load(), 0) << c.what;
        EXPECT_EQ(frame->m_result_code.load(), 0) << c.what;
        EXPECT_FALSE(frame->m_serial_port->Is_Open()) << c.what;
        EXPECT_TRUE(Log_Has_Marker()) << c.what;
    }
    EXPECT_EQ(sim->Request_Count(), 0u);
}

TEST_F(Firmware_Test, PortErrorsAndABusyPort)
{
    // An empty port field is reported before any question.
    frame->m_cbb_serial->SetValue("");
    wxString message;
    wxTEST_DIALOG(
        {
            Click(ID_BTN_CUSTOM_FIRMWARE);
            Wait_Idle(3000);
        },
        Expect_Message_Box(wxID_OK, &message));
    EXPECT_EQ(message, "Serial port cannot be empty ");

    // A port that cannot be opened: asked first, then -200 with the log emptied.
    Put_Marker_In_Log();
    frame->m_cbb_serial->SetValue("COM7");
    wxTEST_DIALOG(
        {
            Click(ID_BTN_STANDARD_FIRMWARE);
            Wait_Idle(3000);
        },
        Expect_Message_Box(wxID_YES), Expect_Message_Box(wxID_OK, &message));
    EXPECT_EQ(message, "Serial port does not exist or is occupied");
    EXPECT_FALSE(Log_Has_Marker());
    EXPECT_EQ(sim->Request_Count(), 0u);

    // While another operation runs, a click asks nothing and changes nothing.
    frame->m_cbb_serial->SetValue("COM1");
    sim->Set_Silent(true);
    Last_Activity_Now();
    Click(ID_BTN_READ_INPUT);
    ASSERT_TRUE(sim->Wait_For_Requests(1, std::chrono::seconds(3)));
    wxTestingModalHook no_box_expected;
    Click(ID_BTN_STANDARD_FIRMWARE);
    Click(ID_BTN_CUSTOM_FIRMWARE);
    ui_test::Process_Events(200);
    no_box_expected.CheckUnmetExpectations();
    EXPECT_EQ(frame->m_command.load() >> 8, 4);
    EXPECT_EQ(sim->Request_Count(), 1u);
}

TEST_F(Firmware_Test, TtlDisablesTheThreeButtons)
{
    wxButton* buttons[] = {frame->m_btn_standard_firmware, frame->m_btn_quick_firmware,
                           frame->m_btn_custom_firmware};
    frame->m_rb_ttl->SetValue(true);
    wxCommandEvent ttl(wxEVT_RADIOBUTTON, ID_RB_TTL);
    frame->GetEventHandler()->ProcessEvent(ttl);
    for (wxButton* button : buttons)
        EXPECT_FALSE(button->IsEnabled()) << button->GetLabel();
    frame->m_rb_usb->SetValue(true);
    wxCommandEvent usb(wxEVT_RADIOBUTTON, ID_RB_USB);
    frame->GetEventHandler()->ProcessEvent(usb);
    for (wxButton* button : buttons)
        EXPECT_TRUE(button->IsEnabled()) << button->GetLabel();
}

// ---- the custom firmware dialog itself

TEST_F(Firmware_Test, CustomDialogLayoutAndVersionField)
{
    Custom_Firm_Dialog* dialog = frame->m_custom_firm_dialog;
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetParent(), frame);
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_EQ(dialog->GetTitle(), "Custom Firmware");
    EXPECT_EQ(dialog->GetSize(), wxSize(180, 120));
    EXPECT_TRUE(dialog->HasFlag(wxCAPTION) && dialog->HasFlag(wxSYSTEM_MENU) && dialog->HasFlag(wxCLOSE_BOX));
    EXPECT_EQ(dialog->m_st_version->GetLabel(), "Version");
    EXPECT_EQ(dialog->m_btn_update->GetLabel(), "Update");
    EXPECT_EQ(dialog->m_btn_cancel->GetLabel(), "Cancel");
    EXPECT_EQ(dialog->m_btn_update->GetSize(), wxSize(60, 35));
    EXPECT_EQ(dialog->m_btn_cancel->GetSize(), wxSize(60, 35));
    EXPECT_EQ(dialog->m_tc_version->GetValue(), "");
    EXPECT_FALSE(dialog->m_btn_update->IsEnabled());

    // Digits only: the validator swallows a letter and lets a digit through.
    auto* validator = dynamic_cast<wxTextValidator*>(dialog->m_tc_version->GetValidator());
    ASSERT_NE(validator, nullptr);
    EXPECT_TRUE(validator->HasFlag(wxFILTER_DIGITS));
    auto typed = [dialog](wxChar c) {
        wxKeyEvent key(wxEVT_CHAR);
        key.m_keyCode = c;
        key.m_uniChar = c;
        key.SetEventObject(dialog->m_tc_version);
        return dialog->m_tc_version->GetEventHandler()->ProcessEvent(key);
    };
    EXPECT_TRUE(typed('a'));  // handled: not inserted
    EXPECT_FALSE(typed('5')); // passed on to the field
    // At most five characters: a sixth is refused.
    dialog->m_tc_version->SetValue("");
    dialog->m_tc_version->WriteText("5831");
    dialog->m_tc_version->WriteText("7");
    EXPECT_EQ(dialog->m_tc_version->GetValue(), "58317");
    dialog->m_tc_version->WriteText("0");
    EXPECT_EQ(dialog->m_tc_version->GetValue(), "58317");

    // Only 58317 enables Update.
    struct Case
    {
        const char* text;
        bool enabled;
    } cases[] = {
        {"", false},     {"5", false},     {"5831", false},  {"58317", true}, {"58318", false},
        {"12345", false}, {"00000", false}, {"58317", true}, {"", false},
    };
    for (const Case& c : cases)
    {
        dialog->m_tc_version->SetValue(c.text);
        EXPECT_EQ(dialog->m_btn_update->IsEnabled(), c.enabled) << '"' << c.text << '"';
    }
}

TEST_F(Firmware_Test, CustomDialogAnswersYesNoAndCancel)
{
    Custom_Firm_Dialog* dialog = frame->m_custom_firm_dialog;
    auto click = [dialog](wxWindow* control, int id) {
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(control);
        control->GetEventHandler()->ProcessEvent(event);
    };
    // Each case acts inside the real modal loop and must end it.
    auto show = [dialog](std::function<void()> act) {
        dialog->CallAfter(act);
        return dialog->ShowModal();
    };

    EXPECT_EQ(show([&] {
                  dialog->m_tc_version->SetValue("58317");
                  click(dialog->m_btn_update, Custom_Firm_Dialog::ID_BTN_UPDATE);
              }),
              wxID_YES);
    // The field keeps its text between showings.
    EXPECT_EQ(dialog->m_tc_version->GetValue(), "58317");
    EXPECT_EQ(dialog->Version_Number(), 58317);

    bool still_open = false;
    EXPECT_EQ(show([&] {
                  // A button event from another control ends nothing.
                  click(dialog->m_tc_version, Custom_Firm_Dialog::ID_TC_VERSION);
                  still_open = dialog->IsModal();
                  click(dialog->m_btn_cancel, Custom_Firm_Dialog::ID_BTN_CANCEL);
              }),
              wxID_NO);
    EXPECT_TRUE(still_open);

    EXPECT_EQ(show([&] { dialog->Close(); }), wxID_CANCEL);
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_FALSE(frame->IsBeingDeleted());
    EXPECT_EQ(sim->Request_Count(), 0u);
}

class Chinese_Firmware_Test : public ui_test::Frame_Test
{
protected:
    void SetUp() override { Build_Frame("zh_CN.UTF-8"); }
};

TEST_F(Chinese_Firmware_Test, CustomDialogSpeaksTheWindowsLanguage)
{
    Custom_Firm_Dialog* dialog = frame->m_custom_firm_dialog;
    EXPECT_EQ(dialog->GetTitle(), wxString::FromUTF8("定制固件"));
    EXPECT_EQ(dialog->m_st_version->GetLabel(), wxString::FromUTF8("版本号"));
    EXPECT_EQ(dialog->m_btn_update->GetLabel(), wxString::FromUTF8("升级"));
    EXPECT_EQ(dialog->m_btn_cancel->GetLabel(), wxString::FromUTF8("取消"));
}
} // namespace
