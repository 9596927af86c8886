// Read Configs and Write Configs: the handler and the filling of the controls. The step
// machine is the engine's; the controls reach it through the window's host (frame_host.cpp).
#include "window/main_frame.h"

#include <algorithm>

#include <wx/combobox.h>
#include <wx/gauge.h>
#include <wx/textctrl.h>

#include "protocol/internal_failure.h"
#include "protocol/config_block.h"
#include "window/frame_host.h"

void Main_Frame::Config_Write_Read(wxCommandEvent& event)
try
{
    if (!Port_Check_Passes())
        return;
    if (const int v = Validate_Configs())
    {
        Set_Result(Code(Check_Failure(v)));
        return;
    }
    const bool write = event.GetId() == ID_BTN_WRITE_CONFIGS;
    // A write writes what the fields hold now, whatever happens to them until its merge.
    Config_Parameters written;
    if (write)
        Read_Config_Controls(*this, written);
    if (!Start_Operation(write ? START_WRITE_CONFIGS : START_READ_CONFIGS, write ? &written : nullptr))
        return;
    // Only the window thread turns m_command from 0, so non-zero here means this start took
    // (a port that did not open left it 0 and set -200).
    if (m_command.load() != 0)
        m_gauge->SetRange(write ? 100 : 50);
}
P8_INTERNAL_FAILURE

void Main_Frame::Config_Write_Read_Task(uint8_t* bytes, int count)
try
{
    m_engine->Config_Write_Read_Task(bytes, count);
}
P8_INTERNAL_FAILURE

bool Main_Frame::USB_Query_All_Configs(uint8_t* bytes, int count)
try
{
    return m_engine->USB_Query_All_Configs(bytes, count);
}
P8_INTERNAL_FAILURE

int Main_Frame::Update_Configs()
try
{
    return m_engine->Update_Configs();
}
P8_INTERNAL_FAILURE

void Main_Frame::Update_UI_Configs(const uint8_t* copy)
try
{
    Config_Block block{};
    std::copy(copy, copy + CONFIG_BLOCK_SIZE, block.begin());
    const Config_Display shown = Decode_Config_Block(block);
    m_tc_clock_calibration->SetValue(wxString::Format("%d", shown.clock_calibration));
    m_cbb_input_polarity->SetSelection(shown.input_polarity);
    m_cbb_output_polarity->SetSelection(shown.output_polarity);
    m_tc_delay_mode->SetValue(wxString::Format("%d", shown.mode_code));
    // A time base beyond "10 h" names no choice: the box keeps what it shows.
    if (shown.time_base_a_valid)
        m_cbb_time_base_a->SetSelection(shown.time_base_a);
    m_tc_delay_a->SetValue(wxString::Format("%d", shown.delay_a));
    if (shown.time_base_c_valid)
        m_cbb_time_base_c->SetSelection(shown.time_base_c);
    m_tc_delay_c->SetValue(wxString::Format("%d", shown.delay_c));
    m_tc_loop_l->SetValue(wxString::Format("%d", shown.loop_l));
}
P8_INTERNAL_FAILURE
