// Firmware update: the buttons, the question and the custom version. The step machine (loader,
// identify, erase, blocks in batches, end of transfer, restart) is the engine's.
#include "window/main_frame.h"

#include <wx/msgdlg.h>

#include "protocol/internal_failure.h"
#include "window/custom_firm_dialog.h"
#include "protocol/firmware_transfer.h"
#include "port/serial_port.h"
#include "window/language.h"

namespace
{
// The window's initial size as drawn, which the custom dialog is centred on.
const wxSize Frame_Initial_Size(720, 640);
} // namespace

void Main_Frame::Firmware_Update(wxCommandEvent& event)
try
{
    if (!Port_Check_Passes())
        return;
    if (m_command.load() != 0)
        return;

    const int id = event.GetId();
    int version = 0;
    if (id == ID_BTN_CUSTOM_FIRMWARE)
    {
        const Layout_Scale scale(m_scale_factor);
        m_custom_firm_dialog->Apply_Scale(scale);
        const wxPoint at = GetPosition();
        const wxSize frame = scale.Scaled(Frame_Initial_Size);
        const wxSize size = m_custom_firm_dialog->GetSize();
        m_custom_firm_dialog->Move(at.x + (frame.x - size.x) / 2, at.y + (frame.y - size.y) / 2);
        if (m_custom_firm_dialog->ShowModal() != wxID_YES)
            return;
        // Read here, on the window thread, as the field stood when the dialog closed.
        version = m_custom_firm_dialog->Version_Number();
        // Only 58317 enables Update; a version without an image would erase the module for
        // nothing, so it starts nothing either.
        if (p8::Choose_Firmware(3, version) == p8::Firmware_Choice::None)
            return;
    }
    else
    {
        if (Show_Box(m_language->ask_firmware_update, m_language->caption_hint, wxYES_NO | wxICON_QUESTION) !=
            wxID_YES)
            return;
    }

    if (m_command.load() != 0 || m_serial_port->Is_Open())
        return;
    const uint16_t start = id == ID_BTN_STANDARD_FIRMWARE ? START_STANDARD_FIRMWARE
                           : id == ID_BTN_QUICK_FIRMWARE  ? START_QUICK_FIRMWARE
                                                          : START_CUSTOM_FIRMWARE;
    // Handed over before the task word: the reception thread reads it only once m_command
    // names the custom update, and nothing else reads it while no task runs.
    if (start == START_CUSTOM_FIRMWARE)
        m_custom_version = version;
    Start_Operation(start);
}
P8_INTERNAL_FAILURE

bool Main_Frame::Load_Firmware_Data(int32_t version)
try
{
    return m_engine->Load_Firmware_Data(version);
}
P8_INTERNAL_FAILURE

void Main_Frame::Firmware_Update_Task(uint8_t* bytes, int count)
try
{
    m_engine->Firmware_Update_Task(bytes, count);
}
P8_INTERNAL_FAILURE
