// The machinery every operation shares: starting one, dispatching the step of the running
// task, the time-out and resend rule, finishing, and showing results.
#include "window/main_frame.h"


#include <wx/datetime.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>

#include "protocol/results.h"
#include "protocol/internal_failure.h"
#include "port/port_diagnosis.h"
#include "window/receive_thread.h"
#include "port/serial_port.h"
#include "window/frame_host.h"
#include "window/language.h"

bool Main_Frame::Start_Operation(uint16_t start, const Config_Parameters* written)
try
{
    // Every operation that sends starts here: the operator lock refuses them all in one place.
    if (m_operator_locked || m_command.load() != 0 || m_serial_port->Is_Open())
        return false;
    // Only now, with no operation running: a refused click must not change what a running
    // write writes.
    if (written)
        m_host->Fix_Parameters(*written);
    const std::string port = m_port_name.ToStdString();
    const int32_t baud_rate = m_baud_rate.load();
    const bool opened = m_serial_port->Open(port, Way_Of_Rate(baud_rate));
    if (opened)
        m_engine->Start(start, port, baud_rate);
    else
        Set_Result(Code(Result::Port_Unavailable));
    if (m_receive_thread)
        m_receive_thread->Wake();
    m_lb_log->Clear();
    m_status_bar->SetStatusText(wxEmptyString, 1);
    // The box says "does not exist or is occupied"; the log keeps what the system says.
    if (!opened)
        List_Box_Update(wxString::FromUTF8(Describe_Open_Failure(port, m_language->Id())), false);
    return true;
}
P8_INTERNAL_FAILURE

void Main_Frame::Run_Task_Step(uint8_t* bytes, int count)
try
{
    m_engine->Run_Task_Step(bytes, count);
}
P8_INTERNAL_FAILURE

void Main_Frame::Delay_Time_Out_Task()
try
{
    m_engine->Delay_Time_Out_Task();
}
P8_INTERNAL_FAILURE

void Main_Frame::Finish_Task(int32_t result)
try
{
    m_engine->Finish_Task(result);
}
P8_INTERNAL_FAILURE

long long Main_Frame::Now_Seconds()
{
    return Monotonic_Seconds();
}

long long Main_Frame::Seconds_Since_Last_Time() const
{
    return m_engine->Seconds_Since_Last_Time();
}

void Main_Frame::Stamp_Last_Time()
{
    m_engine->Stamp_Last_Time();
}

bool Main_Frame::Time_Expired() const
{
    return m_engine->Time_Expired();
}

const wxString* Main_Frame::Result_Text(int code) const
{
    const Result_Row* row = Result_Info(code);
    return row ? &m_language->Text(row->text) : nullptr;
}

void Main_Frame::Set_Result(int32_t code)
{
    const int32_t replaced = m_result_code.exchange(code);
    if (replaced >= 0 || replaced == code)
        return;
    std::lock_guard<std::mutex> lock(m_unshown_mutex);
    m_unshown_errors.push_back(replaced);
}

int32_t Main_Frame::Take_Unshown_Error()
{
    std::lock_guard<std::mutex> lock(m_unshown_mutex);
    if (m_unshown_errors.empty())
        return 0;
    const int32_t code = m_unshown_errors.front();
    m_unshown_errors.pop_front();
    return code;
}

void Main_Frame::Show_Status(int32_t code)
{
    const wxString* text = Result_Text(code);
    if (!text)
        return;
    m_status_bar->SetStatusText(*text, 1);
    List_Box_Update(*text, false);
    m_gauge->SetValue(0);
}

int Main_Frame::Show_Box(const wxString& message, const wxString& caption, long style)
try
{
    m_message_dialog->SetMessage(message);
    m_message_dialog->SetTitle(caption);
    m_message_dialog->SetMessageDialogStyle(style);
    m_box_open = true;
    const int answer = m_message_dialog->ShowModal();
    m_box_open = false;
    bool waiting;
    {
        std::lock_guard<std::mutex> lock(m_unshown_mutex);
        waiting = !m_unshown_errors.empty();
    }
    // Errors that came while the box was up: shown once the current handler has finished.
    if (waiting && !m_closing.load())
        CallAfter([this] { Show_Message(); });
    return answer;
}
P8_INTERNAL_FAILURE

void Main_Frame::Show_Message()
try
{
    // A result of an operation that the closing window ended is not shown any more.
    if (m_closing.load())
        return;
    if (m_box_open)
    {
        // Taken now, so that the reception thread stops reminding: a status needs no box and
        // is shown at once; an error waits for the open box.
        const int32_t code = m_result_code.exchange(0);
        if (code > 0)
            Show_Status(code);
        else if (code < 0)
        {
            std::lock_guard<std::mutex> lock(m_unshown_mutex);
            m_unshown_errors.push_back(code);
        }
        return;
    }
    for (;;)
    {
        // Older errors first; each code is taken and reset in one step, so the id-800
        // reminders queued meanwhile find nothing.
        int32_t code = Take_Unshown_Error();
        if (code == 0)
            code = m_result_code.exchange(0);
        if (code == 0)
            return;
        if (code > 0)
        {
            Show_Status(code);
            continue;
        }
        if (const wxString* text = Result_Text(code))
            Show_Box(*text, m_language->caption_error, wxOK | wxICON_ERROR);
        if (m_closing.load())
            return;
    }
}
P8_INTERNAL_FAILURE
