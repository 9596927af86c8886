// Port selection on the main window: the port list, the USB/TTL choice and the check that
// every operation makes of the chosen name.
#include "window/main_frame.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/statusbr.h>

#include "protocol/internal_failure.h"
#include "port/port_claims.h"
#include "port/port_path.h"
#include "port/port_probe.h"
#include "port/port_slots.h"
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
        button->Enable(usb && !m_on_production_port && !m_operator_locked);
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
    // A station holds that device, or will at its next module: an operation from here would cut
    // into the module in its socket.
    if (const std::string slot = Production_Slot_Of(m_port_name); !slot.empty())
    {
        const wxString text = wxString::FromUTF8(
            Say(m_language->Id(), Text_Id::Main_Port_Is_A_Production_Slot, {std::string(m_port_name.utf8_str()), slot}));
        m_status_bar->SetStatusText(text, 1);
        List_Box_Update(text, false);
        return false;
    }
    // Another program's production run holds it: the same, said with the run that holds it.
    if (const std::string held = Held_By_Another_Run(std::string(m_port_name.utf8_str()), m_language->Id());
        !held.empty())
    {
        const wxString text = wxString::FromUTF8(held);
        m_status_bar->SetStatusText(text, 1);
        List_Box_Update(text, false);
        return false;
    }
    return true;
}
P8_INTERNAL_FAILURE

void Main_Frame::Set_Production_Ports(const std::vector<Station_Port>& slots)
try
{
    m_production_ports = slots;
    Offer_Operations_On_Port();
}
P8_INTERNAL_FAILURE

std::string Main_Frame::Production_Slot_Of(const wxString& port) const
{
    if (m_production_ports.empty())
        return std::string();
    const std::string device = Port_Identity(std::string(port.utf8_str()));
    if (device.empty())
        return std::string();
    for (const Station_Port& slot : m_production_ports)
        if (Port_Identity(slot.port) == device)
            return slot.name.empty() ? slot.port : slot.name;
    return std::string();
}

void Main_Frame::Offer_Operations_On_Port()
try
{
    const std::string slot = Production_Slot_Of(m_cbb_serial->GetValue());
    const bool on_slot = !slot.empty();
    if (on_slot)
        m_status_bar->SetStatusText(wxString::FromUTF8(Say(m_language->Id(), Text_Id::Main_Port_Is_A_Production_Slot,
                                                           {std::string(m_cbb_serial->GetValue().utf8_str()), slot})),
                                    1);
    if (on_slot == m_on_production_port)
        return;
    Offer_Operations(on_slot);
    if (!on_slot)
        m_status_bar->SetStatusText(wxEmptyString, 1);
}
P8_INTERNAL_FAILURE

void Main_Frame::Offer_Operations(bool on_slot)
{
    m_on_production_port = on_slot;
    // Locked, nothing is offered whatever the port; the unlock comes back here.
    const bool offered = !on_slot && !m_operator_locked;
    wxWindow* const operations[] = {m_btn_connect, m_bmp_output, m_btn_read_output, m_btn_write_output,
                                    m_btn_read_input, m_btn_trigger};
    for (wxWindow* control : operations)
        control->Enable(offered);
    const bool usb = m_rb_usb->GetValue();
    for (wxButton* button : {m_btn_read_configs, m_btn_write_configs, m_btn_standard_firmware,
                             m_btn_quick_firmware, m_btn_custom_firmware})
        button->Enable(usb && offered);
}

void Main_Frame::Serial_Port_Changed(wxCommandEvent& event)
try
{
    event.Skip();
    // Called as the window is built, before the port list is there.
    if (m_cbb_serial && m_btn_connect)
        Offer_Operations_On_Port();
}
P8_INTERNAL_FAILURE
