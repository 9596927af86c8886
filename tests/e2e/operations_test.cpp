// Connect Module, input and output against the module simulator, through the real window,
// reception thread and pseudo-terminals.
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <wx/bmpbuttn.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/statusbr.h>

#include "e2e/e2e_support.h"
#include "window/pictures.h"
#include "window/receive_thread.h"
#include "port/serial_port.h"

namespace
{
using ui_test::Same_Picture;
using ui_test::Ends_With;
using e2e::Module_Test;
using ui_test::Expect_Message_Box;
using ui_test::Wait_Until;
using Clock = std::chrono::steady_clock;

// Times at which the simulator received each request.
std::vector<Clock::time_point> Request_Times(const Module_Simulator& sim)
{
    std::vector<Clock::time_point> times;
    for (const auto& entry : sim.Record())
        if (entry.is_request)
            times.push_back(entry.time);
    return times;
}

TEST_F(Module_Test, ConnectLogsTheExchangeAndReportsSuccessWithoutABox)
{
    wxTestingModalHook no_box_expected;
    Click(ID_BTN_CONNECT);
    ASSERT_TRUE(Wait_Idle(8000));
    no_box_expected.CheckUnmetExpectations();

    const auto log = Log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_TRUE(Ends_With(log[0], "  TX >> AT\r\n")) << log[0];
    EXPECT_TRUE(Ends_With(log[1], "  RX << \r\nOK\r\n")) << log[1];
    EXPECT_TRUE(Ends_With(log[2], "  Connect Module successful")) << log[2];
    EXPECT_EQ(frame->m_status_bar->GetStatusText(1), "Connect Module successful");
    EXPECT_FALSE(frame->m_serial_port->Is_Open());
    EXPECT_EQ(Requests(), std::vector<std::string>{"AT\r\n"});
}

// A module that never gives an acceptable answer gets the request 4 times when the
// operation starts long after the last activity (the first expiry reopens the port before
// anything is sent) and 5 times when it starts right after one; 2 to 3 s apart; then the
// resend-limit box, and the port is closed.
struct Resend_Case
{
    bool answer_error;
    bool long_ago;
    size_t sends;
};

class Resend_Limit : public Module_Test, public ::testing::WithParamInterface<Resend_Case>
{
};

TEST_P(Resend_Limit, GivesUpAfterTheFifthExpiry)
{
    const Resend_Case c = GetParam();
    if (c.answer_error)
        sim->Set_AT_Error(true);
    else
        sim->Set_Silent(true);
    if (c.long_ago)
        Last_Activity_Long_Ago();
    else
        Last_Activity_Now();

    wxString message;
    wxTEST_DIALOG(
        {
            Click(ID_BTN_TRIGGER);
            Wait_Until([this] { return frame->m_command.load() == 0; }, 20000);
            Wait_Until([this] { return frame->m_result_code.load() == 0; }, 2000);
        },
        Expect_Message_Box(wxID_OK, &message));
    EXPECT_EQ(message, "The number of resent data exceeds the limit");
    EXPECT_FALSE(frame->m_serial_port->Is_Open());

    const auto times = Request_Times(*sim);
    ASSERT_EQ(times.size(), c.sends);
    for (size_t i = 1; i < times.size(); ++i)
    {
        const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(times[i] - times[i - 1]);
        EXPECT_GE(gap.count(), 2000) << "between sends " << i << " and " << i + 1;
        EXPECT_LE(gap.count(), 3300) << "between sends " << i << " and " << i + 1;
    }
    for (const std::string& request : Requests())
        EXPECT_EQ(request, "AT+TRG\r\n");
}

INSTANTIATE_TEST_SUITE_P(Module_Test, Resend_Limit,
                         ::testing::Values(Resend_Case{false, true, 4}, Resend_Case{true, true, 4},
                                           Resend_Case{false, false, 5}),
                         [](const ::testing::TestParamInfo<Resend_Case>& info) {
                             return std::string(info.param.answer_error ? "ErrorAnswers" : "Silent") +
                                    (info.param.long_ago ? "StartedLongAfter" : "StartedRightAfter");
                         });

TEST_F(Module_Test, AnAnswerToTheThirdResendLetsTheOperationFinish)
{
    sim->Set_Silent(true);
    Last_Activity_Long_Ago();
    Click(ID_BTN_READ_INPUT);
    // first send, then two resends unanswered; the third resend is answered
    ASSERT_TRUE(sim->Wait_For_Requests(3, std::chrono::seconds(12)));
    sim->Set_Input_State('1');
    sim->Set_Silent(false);
    ASSERT_TRUE(Wait_Idle(8000));
    EXPECT_EQ(Requests().size(), 4u);
    EXPECT_EQ(frame->m_status_bar->GetStatusText(1), "Read Input successful");
    EXPECT_TRUE(Same_Picture(frame->m_bmp_input->GetBitmap(), Coil_On_Image));
}

// A module that answers every request, but never with what the request waits for, gets no
// more time than a silent one: each wrong answer is logged and changes nothing, so the fifth
// expiry ends the operation with the resend-limit box.
struct Wrong_Answer_Case
{
    const char* name;
    int button;
    const char* answer; // what the module says to every AT command
    const char* request;
};

void PrintTo(const Wrong_Answer_Case& c, std::ostream* out)
{
    *out << c.name;
}

class Wrong_Answer : public Module_Test, public ::testing::WithParamInterface<Wrong_Answer_Case>
{
};

TEST_P(Wrong_Answer, EndsWithTheResendLimit)
{
    const Wrong_Answer_Case c = GetParam();
    sim->Set_AT_Answer(c.answer);
    Last_Activity_Now();
    wxString message;
    wxTEST_DIALOG(
        {
            Click(c.button);
            Wait_Until([this] { return frame->m_command.load() == 0; }, 20000);
            Wait_Until([this] { return frame->m_result_code.load() == 0; }, 2000);
        },
        Expect_Message_Box(wxID_OK, &message));
    EXPECT_EQ(message, "The number of resent data exceeds the limit");
    EXPECT_FALSE(frame->m_serial_port->Is_Open());
    EXPECT_EQ(Requests(), std::vector<std::string>(5, c.request));
    // Every answer is in the log all the same.
    size_t answers = 0;
    for (const std::string& line : Log())
        if (Ends_With(line, std::string("  RX << \r\n") + c.answer + "\r\n"))
            ++answers;
    EXPECT_EQ(answers, 5u);
}

INSTANTIATE_TEST_SUITE_P(
    Module_Test, Wrong_Answer,
    ::testing::Values(Wrong_Answer_Case{"ConnectAnsweredBusy", ID_BTN_CONNECT, "BUSY", "AT\r\n"},
                      Wrong_Answer_Case{"ReadInputAnsweredCmeError", ID_BTN_READ_INPUT, "+CME ERROR: 3",
                                        "AT+PIN?\r\n"},
                      Wrong_Answer_Case{"ReadOutputAnsweredOk", ID_BTN_READ_OUTPUT, "OK", "AT+OUT?\r\n"},
                      Wrong_Answer_Case{"WriteOutputAnsweredBusy", ID_BTN_WRITE_OUTPUT, "BUSY", "AT+OUT=0\r\n"},
                      Wrong_Answer_Case{"TriggerAnsweredWithAState", ID_BTN_TRIGGER, "+PIN:1", "AT+TRG\r\n"}),
    [](const ::testing::TestParamInfo<Wrong_Answer_Case>& info) { return std::string(info.param.name); });

// The window keeps one engine for its whole life: an operation that needed resends before
// it succeeded leaves no count behind, so the next one still gets all its sends.
struct Resends_Then_Case
{
    const char* name;
    int first_button;
    int second_button;
    const char* status; // of the second operation
};

void PrintTo(const Resends_Then_Case& c, std::ostream* out)
{
    *out << c.name;
}

class Resends_Then : public Module_Test, public ::testing::WithParamInterface<Resends_Then_Case>
{
};

TEST_P(Resends_Then, TheNextOperationGetsItsFullSends)
{
    const Resends_Then_Case c = GetParam();
    wxTestingModalHook no_box_expected;
    for (const int lost : {3, 2})
    {
        sim->Clear_Record();
        sim->Ignore_Requests(lost);
        Last_Activity_Now();
        Click(lost == 3 ? c.first_button : c.second_button);
        ASSERT_TRUE(Wait_Idle(30000)) << lost << " lost";
        EXPECT_EQ(Requests().size(), static_cast<size_t>(lost + 1)) << lost << " lost";
    }
    no_box_expected.CheckUnmetExpectations();
    EXPECT_EQ(frame->m_status_bar->GetStatusText(1), c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Module_Test, Resends_Then,
    ::testing::Values(Resends_Then_Case{"ConnectThenConnect", ID_BTN_CONNECT, ID_BTN_CONNECT, "Connect Module successful"},
                      Resends_Then_Case{"ReadInputThenTrigger", ID_BTN_READ_INPUT, ID_BTN_TRIGGER,
                                        "Manual Trigger successful"},
                      Resends_Then_Case{"ReadOutputThenWriteOutput", ID_BTN_READ_OUTPUT, ID_BTN_WRITE_OUTPUT,
                                        "Write Output successful"}),
    [](const ::testing::TestParamInfo<Resends_Then_Case>& info) { return std::string(info.param.name); });

TEST_F(Module_Test, InputAndOutputStates)
{
    // +PIN:1 lights the input picture.
    sim->Set_Input_State('1');
    Click(ID_BTN_READ_INPUT);
    ASSERT_TRUE(Wait_Idle(8000));
    EXPECT_TRUE(Same_Picture(frame->m_bmp_input->GetBitmap(), Coil_On_Image));
    EXPECT_EQ(frame->m_status_bar->GetStatusText(1), "Read Input successful");

    // A write right after start sends "AT+OUT=0".
    Click(ID_BTN_WRITE_OUTPUT);
    ASSERT_TRUE(Wait_Idle(8000));
    EXPECT_EQ(Requests().back(), "AT+OUT=0\r\n");
    EXPECT_EQ(frame->m_status_bar->GetStatusText(1), "Write Output successful");

    // +OUT:1 lights the coil and the next write sends that state.
    sim->Set_Output_State('1');
    Click(ID_BTN_READ_OUTPUT);
    ASSERT_TRUE(Wait_Idle(8000));
    EXPECT_EQ(frame->m_output_state.load(), '1');
    EXPECT_TRUE(Same_Picture(frame->m_bmp_output->GetBitmapLabel(), Coil_On_Image));

    // +OUT:7 is stored as is, changes no picture, and a write then sends "AT+OUT=0".
    sim->Set_Output_State('7');
    Click(ID_BTN_READ_OUTPUT);
    ASSERT_TRUE(Wait_Idle(8000));
    EXPECT_EQ(frame->m_output_state.load(), '7');
    EXPECT_TRUE(Same_Picture(frame->m_bmp_output->GetBitmapLabel(), Coil_On_Image));
    Click(ID_BTN_WRITE_OUTPUT);
    ASSERT_TRUE(Wait_Idle(8000));
    EXPECT_EQ(Requests().back(), "AT+OUT=0\r\n");

    // The coil: from '7' a click darkens it and chooses '0'; two clicks from '0' return to off.
    Click(ID_BMP_OUTPUT);
    EXPECT_EQ(frame->m_output_state.load(), '0');
    Click(ID_BMP_OUTPUT);
    EXPECT_EQ(frame->m_output_state.load(), '1');
    EXPECT_TRUE(Same_Picture(frame->m_bmp_output->GetBitmapLabel(), Coil_On_Image));
    Click(ID_BMP_OUTPUT);
    EXPECT_EQ(frame->m_output_state.load(), '0');
    EXPECT_TRUE(Same_Picture(frame->m_bmp_output->GetBitmapLabel(), Coil_Off_Image));

    Click(ID_BTN_TRIGGER);
    ASSERT_TRUE(Wait_Idle(8000));
    EXPECT_EQ(Requests().back(), "AT+TRG\r\n");
    EXPECT_EQ(frame->m_status_bar->GetStatusText(1), "Manual Trigger successful");
}

TEST_F(Module_Test, TtlOpensThePortAt1500BaudAndUsbAt115200)
{
    struct Way
    {
        wxRadioButton* button;
        int id;
        uint32_t baud;
    } ways[] = {{frame->m_rb_ttl, ID_RB_TTL, 1500}, {frame->m_rb_usb, ID_RB_USB, 115200}};
    for (const Way& way : ways)
    {
        way.button->SetValue(true);
        wxCommandEvent chosen(wxEVT_RADIOBUTTON, way.id);
        frame->GetEventHandler()->ProcessEvent(chosen);
        sim->Clear_Record();
        Click(ID_BTN_CONNECT);
        ASSERT_TRUE(Wait_Idle(8000));
        const auto record = sim->Record();
        ASSERT_FALSE(record.empty());
        EXPECT_EQ(record.front().speed.output, way.baud);
        EXPECT_EQ(record.front().speed.input, way.baud);
    }
}

// A click during an operation runs the port check, which picks the rate of the way now
// selected; the resends of the running operation keep the rate it started with.
TEST_F(Module_Test, ClicksDuringAnOperationDoNotChangeItsLineSpeed)
{
    frame->m_rb_ttl->SetValue(true);
    sim->Set_Silent(true);
    Last_Activity_Now();
    Click(ID_BTN_READ_INPUT);
    ASSERT_TRUE(sim->Wait_For_Requests(1, std::chrono::seconds(3)));
    frame->m_rb_usb->SetValue(true);
    Click(ID_BTN_CONNECT); // refused: an operation runs
    EXPECT_EQ(frame->m_baud_rate.load(), 115200);
    ASSERT_TRUE(Wait_Until([this] { return sim->Request_Count() >= 2; }, 5000));
    const auto record = sim->Record();
    ASSERT_GE(record.size(), 2u);
    for (const auto& entry : record)
    {
        EXPECT_EQ(entry.speed.output, 1500u);
        EXPECT_EQ(std::string(entry.bytes.begin(), entry.bytes.end()), "AT+PIN?\r\n");
    }
}

// A step that fails with an exception ends its operation (port closed, the reason in the
// log); the reception thread goes on and serves the next click.
TEST_F(Module_Test, AFailingPassEndsItsOperationButNotTheReceptionThread)
{
    sim->Set_Silent(true);
    Click(ID_BTN_CONNECT);
    ASSERT_TRUE(sim->Wait_For_Requests(1, std::chrono::seconds(5)));
    // The pass cannot allocate its receive buffer.
    frame->m_buffer_size = -1;
    ASSERT_TRUE(Wait_Until([this] { return frame->m_command.load() == 0; }, 2000));
    ui_test::Process_Events(200); // more failing passes, nothing running
    frame->m_buffer_size = 256;
    EXPECT_FALSE(frame->m_serial_port->Is_Open());
    size_t failures = 0;
    for (const std::string& line : Log())
        if (line.find("Internal failure") != std::string::npos)
            ++failures;
    EXPECT_EQ(failures, 1u);

    sim->Set_Silent(false);
    Click(ID_BTN_CONNECT);
    ASSERT_TRUE(Wait_Idle(8000));
    EXPECT_EQ(frame->m_status_bar->GetStatusText(1), "Connect Module successful");
}

TEST_F(Module_Test, PortErrorsComeBeforeAnyInputOutput)
{
    struct Case
    {
        const char* port;
        const char* message;
    } cases[] = {
        {"", "Serial port cannot be empty "},
        {"com3", "The serial port number is error. Obtain the serial port number again"},
        {"None", "The serial port number is error. Obtain the serial port number again"},
        {"COM7", "Serial port does not exist or is occupied"},
    };
    for (const Case& c : cases)
    {
        frame->m_cbb_serial->SetValue(c.port);
        wxString message;
        wxTEST_DIALOG(
            {
                Click(ID_BTN_READ_INPUT);
                Wait_Idle(3000);
            },
            Expect_Message_Box(wxID_OK, &message));
        EXPECT_EQ(message, c.message) << c.port;
        EXPECT_EQ(frame->m_command.load(), 0);
    }
    EXPECT_EQ(sim->Request_Count(), 0u);

    // A port held by another program: -200, nothing sent.
    const int holder = open(sim->Link_Path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    frame->m_cbb_serial->SetValue("COM1");
    wxString message;
    wxTEST_DIALOG(
        {
            Click(ID_BTN_CONNECT);
            Wait_Idle(3000);
        },
        Expect_Message_Box(wxID_OK, &message));
    close(holder);
    EXPECT_EQ(message, "Serial port does not exist or is occupied");
    EXPECT_EQ(sim->Request_Count(), 0u);
    // The log keeps the system's reason, which the box cannot give.
    const auto log = Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("COM1 ("), std::string::npos) << log[0];
    EXPECT_NE(log[0].find("in use by another program"), std::string::npos) << log[0];
}

TEST_F(Module_Test, ClicksDuringAnOperationDoNothingButAnEmptyPortIsStillReported)
{
    sim->Set_Silent(true);
    Last_Activity_Now();
    Click(ID_BTN_READ_OUTPUT);
    ASSERT_TRUE(sim->Wait_For_Requests(1, std::chrono::seconds(3)));
    const uint16_t running = frame->m_command.load();
    Click(ID_BTN_TRIGGER);
    Click(ID_BTN_CONNECT);
    ui_test::Process_Events(300);
    EXPECT_EQ(frame->m_command.load() >> 8, 3);
    EXPECT_EQ(sim->Request_Count(), 1u);
    (void)running;

    frame->m_cbb_serial->SetValue("");
    wxString message;
    wxTEST_DIALOG(
        {
            Click(ID_BTN_TRIGGER);
            Wait_Until([this] { return frame->m_result_code.load() == 0; }, 2000);
        },
        Expect_Message_Box(wxID_OK, &message));
    EXPECT_EQ(message, "Serial port cannot be empty ");
    EXPECT_EQ(frame->m_command.load() >> 8, 3);
}

TEST_F(Module_Test, ClosingDuringAnOperationEndsItAtOnceWithoutAMessage)
{
    sim->Set_Silent(true);
    Click(ID_BTN_READ_INPUT);
    ASSERT_TRUE(sim->Wait_For_Requests(1, std::chrono::seconds(5)));
    wxTestingModalHook no_box_expected;
    const auto start = Clock::now();
    Close_Frame();
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    EXPECT_LT(elapsed.count(), 500);
    no_box_expected.CheckUnmetExpectations();
    // The thread is joined by the close: only this test's own threads remain.
}

// A result the operation left just before the close, still queued for the window, is not
// shown once the window has gone.
TEST_F(Module_Test, AResultWaitingAtCloseIsNotShown)
{
    frame->Set_Result(-204);
    wxQueueEvent(frame, new wxThreadEvent(wxEVT_THREAD, ID_THREAD_MESSAGE));
    wxTestingModalHook no_box_expected;
    Close_Frame();
    ui_test::Process_Events(100);
    no_box_expected.CheckUnmetExpectations();
}

// A reception thread whose creation failed must not be joined at close: there is no system
// thread, and waiting for it would report a join failure and hang.
TEST_F(Module_Test, AReceptionThreadThatNeverStartedIsNotJoined)
{
    frame->Stop_Receive_Thread();
    frame->m_receive_thread = new Receive_Thread(frame); // as if Create had failed
    wxTestingModalHook no_box_expected;
    const auto start = Clock::now();
    Close_Frame();
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), 500);
    no_box_expected.CheckUnmetExpectations();
}
} // namespace
