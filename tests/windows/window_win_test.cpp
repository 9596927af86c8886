// The Windows program end to end under Wine: the real window (wxMSW), the reception thread and
// the Win32 serial port against the Linux module simulator, which the runner links as the COM
// port named by P8_TEST_PORT and which appends every request it receives, in hexadecimal, to
// the file named by P8_TEST_RECORD. Each case needs the simulator in its own mode, so the
// runner starts one simulator per case (run_wine_test.sh). The wx application around the
// tests is the Linux window tests' own (tests/ui/ui_test_main.cpp).
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/bmpbuttn.h>
#include <wx/combobox.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/statbmp.h>
#include <wx/statusbr.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include <windows.h>

#include "protocol/firmware_images.h"
#include "window/pictures.h"
#include "port/serial_port.h"
#include "window/main_frame.h"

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

bool Same_Picture(const wxBitmap& shown, const char* const* xpm)
{
    const wxImage a = shown.ConvertToImage();
    const wxImage b = wxBitmap(xpm).ConvertToImage();
    if (!a.IsOk() || a.GetSize() != b.GetSize())
        return false;
    const size_t size = static_cast<size_t>(a.GetWidth()) * static_cast<size_t>(a.GetHeight()) * 3;
    return std::equal(a.GetData(), a.GetData() + size, b.GetData());
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (const unsigned char c : bytes)
    {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

class Answer_Box : public wxExpectModalBase<wxMessageDialog, Answer_Box>
{
public:
    Answer_Box(int answer, wxString* message) : m_answer(answer), m_message(message) {}

protected:
    int OnInvoked(wxMessageDialog* box) const override
    {
        if (m_message)
            *m_message = box->GetMessage();
        return m_answer;
    }

private:
    int m_answer;
    wxString* m_message;
};

class Window_Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* port = std::getenv("P8_TEST_PORT");
        const char* record = std::getenv("P8_TEST_RECORD");
        if (!port || !record)
            GTEST_SKIP() << "needs the simulator: run through run_wine_test.sh";
        m_record = record;
        frame = new Main_Frame();
        frame->Show();
        Process_Events(100);
        frame->m_cbb_serial->SetValue(wxString::FromUTF8(port));
    }
    void TearDown() override
    {
        if (!frame)
            return;
        frame->Close(true);
        Process_Events(50);
    }

    void Click(int id)
    {
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(frame->FindWindow(id));
        frame->GetEventHandler()->ProcessEvent(event);
    }

    bool Wait_Idle(int timeout_ms)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
        while (frame->m_command.load() != 0 || frame->m_result_code.load() != 0)
        {
            if (Clock::now() >= end)
                return false;
            Process_Events(5);
        }
        return true;
    }

    // The requests the simulator received, as hexadecimal lines.
    std::vector<std::string> Requests() const
    {
        std::vector<std::string> lines;
        std::ifstream file(m_record);
        for (std::string line; std::getline(file, line);)
            if (!line.empty())
                lines.push_back(line);
        return lines;
    }

    std::vector<std::string> Log() const
    {
        std::vector<std::string> lines;
        for (unsigned i = 0; i < frame->m_lb_log->GetCount(); ++i)
            lines.push_back(frame->m_lb_log->GetString(i).ToStdString(wxConvISO8859_1));
        return lines;
    }

    Main_Frame* frame = nullptr;
    std::string m_record;
};

bool Ends_With(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(Window_Test, Connect)
{
    wxTestingModalHook no_box_expected;
    Click(ID_BTN_CONNECT);
    ASSERT_TRUE(Wait_Idle(10000));
    no_box_expected.CheckUnmetExpectations();
    const auto log = Log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_TRUE(Ends_With(log[0], "  TX >> AT\r\n")) << log[0];
    EXPECT_TRUE(Ends_With(log[1], "  RX << \r\nOK\r\n")) << log[1];
    EXPECT_TRUE(Ends_With(log[2], "  Connect Module successful")) << log[2];
    EXPECT_EQ(frame->m_status_bar->GetStatusText(1), "Connect Module successful");
    EXPECT_FALSE(frame->m_serial_port->Is_Open());
    EXPECT_EQ(Requests(), std::vector<std::string>{Hex("AT\r\n")});
}

// The simulator's input is on (--input 1).
TEST_F(Window_Test, InputAndOutput)
{
    Click(ID_BTN_READ_INPUT);
    ASSERT_TRUE(Wait_Idle(10000));
    EXPECT_EQ(frame->m_status_bar->GetStatusText(1), "Read Input successful");
    EXPECT_TRUE(Same_Picture(frame->m_bmp_input->GetBitmap(), Coil_On_Image));

    Click(ID_BMP_OUTPUT); // the coil: the next write switches the output on
    Click(ID_BTN_WRITE_OUTPUT);
    ASSERT_TRUE(Wait_Idle(10000));
    EXPECT_EQ(frame->m_status_bar->GetStatusText(1), "Write Output successful");
    Click(ID_BTN_READ_OUTPUT);
    ASSERT_TRUE(Wait_Idle(10000));
    EXPECT_EQ(frame->m_status_bar->GetStatusText(1), "Read Output successful");
    EXPECT_TRUE(Same_Picture(frame->m_bmp_output->GetBitmapLabel(), Coil_On_Image));
    EXPECT_EQ(Requests(), (std::vector<std::string>{Hex("AT+PIN?\r\n"), Hex("AT+OUT=1\r\n"), Hex("AT+OUT?\r\n")}));
}

// Write the window's fields, then read them back into a window whose fields were changed.
TEST_F(Window_Test, WriteAndReadConfiguration)
{
    wxTestingModalHook no_box_expected;
    frame->m_tc_delay_a->SetValue("123");
    frame->m_tc_loop_l->SetValue("4321");
    frame->m_tc_clock_calibration->SetValue("77");
    Click(ID_BTN_WRITE_CONFIGS);
    ASSERT_TRUE(Wait_Idle(60000));
    EXPECT_EQ(frame->m_status_bar->GetStatusText(1), "Write Configs successful");
    const auto requests = Requests();
    // "AT+FWU", identify, 40 reads, 24 writes, leave
    EXPECT_EQ(requests.size(), 1u + 1u + 40u + 24u + 1u);

    frame->m_tc_delay_a->SetValue("1");
    frame->m_tc_loop_l->SetValue("2");
    frame->m_tc_clock_calibration->SetValue("3");
    Click(ID_BTN_READ_CONFIGS);
    ASSERT_TRUE(Wait_Idle(60000));
    no_box_expected.CheckUnmetExpectations();
    EXPECT_EQ(frame->m_status_bar->GetStatusText(1), "Read Configs successful");
    EXPECT_EQ(frame->m_tc_delay_a->GetValue(), "123");
    EXPECT_EQ(frame->m_tc_loop_l->GetValue(), "4321");
    EXPECT_EQ(frame->m_tc_clock_calibration->GetValue(), "77");
    EXPECT_EQ(frame->m_tc_delay_mode->GetValue(), "1000");
}

// The 256 blocks the module received make up the standard image.
TEST_F(Window_Test, FirmwareUpdate)
{
    bool idle = false;
    wxTEST_DIALOG(
        {
            Click(ID_BTN_STANDARD_FIRMWARE);
            idle = Wait_Idle(90000);
        },
        Answer_Box(wxID_YES, nullptr));
    ASSERT_TRUE(idle);
    EXPECT_EQ(frame->m_status_bar->GetStatusText(1), "Firmware Update successful");
    std::string image(Firmware_Image_Size, '\0');
    std::vector<bool> written(Firmware_Image_Size / 32);
    for (const std::string& request : Requests())
    {
        // 01 09 03 AH AL, 32 bytes, CRC: 39 bytes
        if (request.size() != 78 || request.compare(0, 6, "010903") != 0)
            continue;
        const int address = std::stoi(request.substr(6, 4), nullptr, 16);
        for (int i = 0; i < 32; ++i)
            image[static_cast<size_t>(address + i)] =
                static_cast<char>(std::stoi(request.substr(10 + 2 * static_cast<size_t>(i), 2), nullptr, 16));
        written[static_cast<size_t>(address / 32)] = true;
    }
    EXPECT_EQ(std::count(written.begin(), written.end(), true), 256);
    EXPECT_EQ(image, std::string(reinterpret_cast<const char*>(Standard_Firmware_Image), Firmware_Image_Size));
}

// The simulator answers nothing (--silent): the resend limit box, the port closed.
TEST_F(Window_Test, SilentModule)
{
    wxString message;
    wxTEST_DIALOG(
        {
            Click(ID_BTN_CONNECT);
            Wait_Idle(30000);
        },
        Answer_Box(wxID_OK, &message));
    EXPECT_EQ(message, "The number of resent data exceeds the limit");
    EXPECT_FALSE(frame->m_serial_port->Is_Open());
    const auto requests = Requests();
    EXPECT_GE(requests.size(), 4u);
    EXPECT_LE(requests.size(), 5u);
}

// ------------------------------------------------------------------------------- files

// The File menu's files on Windows. The runner (run_wine_profile_test.sh) has the Linux
// command-line tool read a configuration from a module and save it (--out) as the file that
// P8_TEST_PROFILE names; the folder around it is the case's to write in.
class Profile_Win_Test : public Window_Test
{
protected:
    void SetUp() override
    {
        const char* profile = std::getenv("P8_TEST_PROFILE");
        if (!profile)
            GTEST_SKIP() << "needs the Linux tool's profile: run through run_wine_profile_test.sh";
        Window_Test::SetUp();
        m_profile = profile;
        m_folder = m_profile.substr(0, m_profile.find_last_of('\\') + 1);
    }

    static std::string Content(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }
    // The names in the case's folder.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((m_folder + "*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return names;
        do
            if (std::string(found.cFileName) != "." && std::string(found.cFileName) != "..")
                names.push_back(found.cFileName);
        while (FindNextFileA(search, &found));
        FindClose(search);
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> Fields() const
    {
        return {std::to_string(frame->m_cbb_input_polarity->GetSelection()),
                std::to_string(frame->m_cbb_output_polarity->GetSelection()),
                frame->m_tc_delay_mode->GetValue().ToStdString(),
                std::to_string(frame->m_cbb_time_base_a->GetSelection()),
                frame->m_tc_delay_a->GetValue().ToStdString(),
                std::to_string(frame->m_cbb_time_base_c->GetSelection()),
                frame->m_tc_delay_c->GetValue().ToStdString(),
                frame->m_tc_loop_l->GetValue().ToStdString(),
                frame->m_tc_clock_calibration->GetValue().ToStdString()};
    }

    std::string m_profile;
    std::string m_folder;
};

// The Linux tool's file opens into the fields (nothing sent), a bad file changes none of
// them, and the window saves the same bytes the Linux tool wrote.
TEST_F(Profile_Win_Test, OpenAndSaveTheLinuxToolsFile)
{
    ASSERT_TRUE(frame->Open_Profile(wxString::FromUTF8(m_profile)));
    const std::vector<std::string> opened = Fields();
    EXPECT_EQ(opened, (std::vector<std::string>{"1", "2", "0001", "3", "5", "0", "999", "10", "50"}));
    EXPECT_TRUE(Requests().empty());
    EXPECT_FALSE(frame->m_serial_port->Is_Open());

    const std::string bad = m_folder + "bad.json";
    std::ofstream(bad, std::ios::binary) << "{\"input_polarity\": 1, \"output_polarity\": 2}";
    wxString message;
    wxTEST_DIALOG(EXPECT_FALSE(frame->Open_Profile(wxString::FromUTF8(bad))), Answer_Box(wxID_OK, &message));
    EXPECT_EQ(message, wxString::FromUTF8(bad + " is not a valid configuration file: key \"mode\" is missing"));
    EXPECT_EQ(Fields(), opened);

    const std::string saved = m_folder + "saved.json";
    ASSERT_TRUE(frame->Save_Profile(wxString::FromUTF8(saved)));
    EXPECT_EQ(Content(saved), Content(m_profile));
    EXPECT_EQ(Content(saved).back(), '\n'); // the file's own line end, not the system's
}

// A file that another program holds (an editor that does not share it for deletion) cannot
// be replaced: the reason in a box, the old file whole, no temporary file left.
TEST_F(Profile_Win_Test, AFailedSaveKeepsTheOldFile)
{
    const std::string old = Content(m_profile);
    const std::vector<std::string> before = Names();
    HANDLE held = CreateFileA(m_profile.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    frame->m_tc_delay_a->SetValue("7");
    wxString message;
    bool saved = true;
    wxTEST_DIALOG(saved = frame->Save_Profile(wxString::FromUTF8(m_profile)), Answer_Box(wxID_OK, &message));
    CloseHandle(held);
    EXPECT_FALSE(saved);
    EXPECT_TRUE(message.StartsWith(wxString::FromUTF8("Cannot save the file " + m_profile + ": "))) << message;
    EXPECT_EQ(Content(m_profile), old);
    EXPECT_EQ(Names(), before);
}

// The log as Windows' editors read it: a byte-order mark, CRLF line ends, UTF-8.
TEST_F(Profile_Win_Test, SaveLogWritesAMarkAndCrlf)
{
    frame->List_Box_Update("Connect Module successful", true);
    frame->List_Box_Update(wxString::FromUTF8("\xE8\xBF\x9E\xE6\x8E\xA5\xE6\xA8\xA1\xE5\x9D\x97\xE6\x88\x90\xE5\x8A\x9F"), false);
    std::string expected = "\xEF\xBB\xBF";
    for (unsigned i = 0; i < frame->m_lb_log->GetCount(); ++i)
        expected += std::string(frame->m_lb_log->GetString(i).utf8_str()) + "\r\n";
    const std::string path = m_folder + "log.txt";
    ASSERT_TRUE(frame->Save_Log(wxString::FromUTF8(path)));
    const std::string content = Content(path);
    EXPECT_EQ(content, expected);
    EXPECT_NE(content.find("  \xE8\xBF\x9E\xE6\x8E\xA5\xE6\xA8\xA1\xE5\x9D\x97\xE6\x88\x90\xE5\x8A\x9F\r\n"), std::string::npos);
}

} // namespace
