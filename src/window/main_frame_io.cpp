// Input and output: read the input, read or write the output, fire a manual trigger, and the
// coil button that chooses the output state a write sends. The step machines are the engine's.
#include "window/main_frame.h"

#include <wx/bmpbuttn.h>

#include "protocol/internal_failure.h"
#include "window/pictures.h"

void Main_Frame::Input_Read(wxCommandEvent& event)
try
{
    if (!Port_Check_Passes())
        return;
    Start_Operation(event.GetId() == ID_BTN_TRIGGER ? START_TRIGGER : START_READ_INPUT);
}
P8_INTERNAL_FAILURE

void Main_Frame::Output_Write_Read(wxCommandEvent& event)
try
{
    if (!Port_Check_Passes())
        return;
    Start_Operation(event.GetId() == ID_BTN_WRITE_OUTPUT ? START_WRITE_OUTPUT : START_READ_OUTPUT);
}
P8_INTERNAL_FAILURE

void Main_Frame::Output_Write_Read_Task(uint8_t* bytes, int count)
try
{
    m_engine->Output_Write_Read_Task(bytes, count);
}
P8_INTERNAL_FAILURE

void Main_Frame::Input_Read_Task(uint8_t* bytes, int count)
try
{
    m_engine->Input_Read_Task(bytes, count);
}
P8_INTERNAL_FAILURE

void Main_Frame::Coil_Bitmap_Click(wxCommandEvent&)
try
{
    const bool light = m_output_state.load() == '0';
    Show_Output_Lamp(light);
    m_output_state = light ? '1' : '0';
}
P8_INTERNAL_FAILURE
