// Port selection on the main window: the port list, the USB/TTL choice and the check that
// every operation makes of the chosen name.
#include "window/main_frame.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>

#include "protocol/internal_failure.h"
#include "port/port_path.h"
#include "port/port_probe.h"
#include "window/language.h"

wxArrayString Main_Frame::Get_Ports()
try
{
    wxArrayString ports;
    ports.Add(m_language->text_none);
    for (const std::string& name : Probe_Ports())
        ports.Add(wxString::FromUTF8(name));
    return ports;
}
P8_INTERNAL_FAILURE

void Main_Frame::CBB_Serial_Drop_Down(wxCommandEvent&)
try
{
    const wxArrayString ports = Get_Ports();
    if (!ports.IsEmpty())
    {
        m_cbb_serial->Clear();
        m_cbb_serial->Append(ports);
    }
    m_cbb_serial->SetSelection(0);
}
P8_INTERNAL_FAILURE

void Main_Frame::Communication_Way_Selected(wxCommandEvent& event)
try
{
    const bool usb = event.GetId() == ID_RB_USB;
    if (!usb && event.GetId() != ID_RB_TTL)
        return;
    for (wxButton* button : {m_btn_read_configs, m_btn_write_configs, m_btn_standard_firmware,
                             m_btn_quick_firmware, m_btn_custom_firmware})
        button->Enable(usb);
}
P8_INTERNAL_FAILURE

int Main_Frame::Check_Serial_Port()
try
{
    const wxString name = m_cbb_serial->GetValue();
    const Result check = Check_Port_Name(std::string(name.utf8_str()), Slots::Refused);
    if (check == Result::Port_Empty)
        return 1;
    if (check != Result::None)
        return 2;
    m_port_name = name;
    m_baud_rate = Line_Of(m_rb_usb->GetValue() ? Link_Way::USB : Link_Way::TTL).baud_rate;
    return 0;
}
P8_INTERNAL_FAILURE

bool Main_Frame::Port_Check_Passes()
try
{
    // Locked by the production window: no operation starts, and none asks anything first.
    if (m_operator_locked)
        return false;
    if (const int r = Check_Serial_Port())
    {
        Set_Result(~r);
        return false;
    }
    return true;
}
P8_INTERNAL_FAILURE
