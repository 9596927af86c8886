// The traffic log: lines are formed on the thread that produces them and appended on the
// window thread, in the order produced.
#include "window/main_frame.h"

#include <wx/datetime.h>
#include <wx/listbox.h>

#include "protocol/internal_failure.h"
#include "port/serial_port.h"
#include "protocol/traffic_log.h"

namespace
{
wxString Stamped(const char* separator, const wxString& body)
{
    return wxDateTime::Now().Format("%X") + separator + body;
}
} // namespace

void Main_Frame::Receive_Log(const uint8_t* bytes, int count)
try
{
    if (!Log_Received_Burst(bytes, count, (m_command.load() >> 8) == TASK_FIRMWARE))
        return;
    const std::string body = Received_Log_Body(bytes, count);
    Append_Log_Line(Stamped("  RX << ", wxString::From8BitData(body.c_str(), body.size())), false);
}
P8_INTERNAL_FAILURE

void Main_Frame::Send_Log(const uint8_t* bytes, int count)
try
{
    m_serial_port->Send(bytes, count);
    Stamp_Last_Time();
    if (!Log_Transmitted_Bytes(bytes, count))
        return;
    const std::string body = Transmitted_Log_Body(bytes, count);
    Append_Log_Line(Stamped("  TX >> ", wxString::From8BitData(body.c_str(), body.size())), false);
}
P8_INTERNAL_FAILURE

void Main_Frame::List_Box_Update(const wxString& text, bool clear_first)
try
{
    Append_Log_Line(Stamped("  ", text), clear_first);
}
P8_INTERNAL_FAILURE

void Main_Frame::Append_Log_Line(const wxString& line, bool clear_first)
{
    if (!wxThread::IsMain())
    {
        // Queued on the frame's own event queue, behind anything queued before it.
        CallAfter([this, line, clear_first] { Append_Log_Line(line, clear_first); });
        return;
    }
    if (clear_first)
        m_lb_log->Clear();
    const int index = m_lb_log->Append(line);
    // The newest line is selected, unless the user has selected lines of his own (to copy
    // them): those stay selected while the traffic goes on. Either way it comes into view.
    wxArrayInt selected;
    m_lb_log->GetSelections(selected);
    if (selected.IsEmpty() || (selected.size() == 1 && selected[0] == index - 1))
    {
        if (!selected.IsEmpty())
            m_lb_log->Deselect(index - 1);
        m_lb_log->SetSelection(index);
    }
    m_lb_log->EnsureVisible(index);
}
