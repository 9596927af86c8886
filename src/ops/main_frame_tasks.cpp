// The machinery every operation shares: dispatching the step of the running task, the
// time-out and resend rule, and showing results.
#include "ui/main_frame.h"

#include <wx/datetime.h>
#include <wx/gauge.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>

#include "app/internal_failure.h"
#include "serial/serial_port.h"
#include "ui/language.h"

void Main_Frame::Run_Task_Step(uint8_t* bytes, int count)
try
{
    // Shifting out the step gives the kind, for example 0x0403 >> 8 is 4.
    switch (m_command.load() >> 8)
    {
    default:
        // kind 0 (idle) and unknown kinds: nothing to drive
        (void)bytes;
        (void)count;
        break;
    }
}
P8_INTERNAL_FAILURE

void Main_Frame::Delay_Time_Out_Task()
try
{
}
P8_INTERNAL_FAILURE

const wxString* Main_Frame::Result_Text(int code) const
{
    const Language& l = *m_language;
    // Positive codes are successes and progress notes, and negative codes are errors. A code not
    // listed gives nullptr, which Show_Message skips.
    switch (code)
    {
    case 1: return &l.msg_connect_ok;
    case 2: return &l.msg_write_output_ok;
    case 3: return &l.msg_read_output_ok;
    case 4: return &l.msg_read_input_ok;
    case 5: return &l.msg_write_configs_ok;
    case 6: return &l.msg_read_configs_ok;
    case 7: return &l.msg_firmware_update_ok;
    case 8: return &l.msg_trigger_ok;
    case 101: return &l.status_restarting_port;
    case 102: return &l.status_port_restarted;
    case 103: return &l.status_verifying_model;
    case -2: return &l.err_port_empty;
    case -3: return &l.err_port_number;
    case -5: return &l.err_empty_a;
    case -6: return &l.err_range_a;
    case -7: return &l.err_empty_c;
    case -8: return &l.err_range_c;
    case -9: return &l.err_empty_l;
    case -10: return &l.err_range_l;
    case -11: return &l.err_empty_clock;
    case -12: return &l.err_range_clock;
    case -13: return &l.err_mode_selection;
    case -200: return &l.err_port_unavailable;
    case -201: return &l.err_not_initialised;
    case -202: return &l.err_wrong_model;
    case -203: return &l.err_reconnect;
    case -204: return &l.err_resend_limit;
    default: return nullptr;
    }
}

void Main_Frame::Show_Message()
try
{
    // Taken and reset in one step, so the id-800 reminders queued meanwhile find 0.
    const int code = m_result_code.exchange(0);
    // 0 means no result is waiting.
    if (code == 0)
        return;
    const wxString* text = Result_Text(code);
    // A code without a text is dropped, since it has already been taken and reset.
    if (!text)
        return;
    // A positive code, such as 2 (msg_write_output_ok), goes to status field 1 and the list, and
    // the gauge returns to 0.
    if (code > 0)
    {
        m_status_bar->SetStatusText(*text, 1);
        List_Box_Update(*text, false);
        m_gauge->SetValue(0);
        return;
    }
    // A negative code opens the shared dialog as a modal error with the error caption.
    m_message_dialog->SetMessage(*text);
    m_message_dialog->SetTitle(m_language->caption_error);
    m_message_dialog->SetMessageDialogStyle(wxOK | wxICON_ERROR);
    m_message_dialog->ShowModal();
}
P8_INTERNAL_FAILURE
