// Input and output: read the input, read or write the output, fire a manual trigger, and the
// coil button that chooses the output state a write sends.
#include "ui/main_frame.h"

#include <wx/bmpbuttn.h>

#include "app/internal_failure.h"
#include "resources/pictures.h"
#include "serial/frames.h"

namespace
{
// AT command kinds
constexpr uint8_t Read_Input = 1;
constexpr uint8_t Trigger = 2;
constexpr uint8_t Output_On = 3;
constexpr uint8_t Output_Off = 4;
constexpr uint8_t Read_Output = 5;
} // namespace

void Main_Frame::Input_Read(wxCommandEvent& event)
try
{
    if (!Port_Check_Passes())
        return;
    // The command holds the kind in its high byte and the step in its low byte. 0x0401 is kind 4
    // at step 1, which Input_Read_Task turns into a trigger; 0x0402 is step 2, a read of the
    // input.
    Start_Operation(event.GetId() == ID_BTN_TRIGGER ? 0x0401 : 0x0402);
}
P8_INTERNAL_FAILURE

void Main_Frame::Output_Write_Read(wxCommandEvent& event)
try
{
    if (!Port_Check_Passes())
        return;
    // Kind 3: step 1 (0x0301) writes the output, and step 2 (0x0302) reads it.
    Start_Operation(event.GetId() == ID_BTN_WRITE_OUTPUT ? 0x0301 : 0x0302);
}
P8_INTERNAL_FAILURE

void Main_Frame::Output_Write_Read_Task(uint8_t* bytes, int count)
try
{
    // Steps 1 and 2 only pick the variant and the AT kind, then both move on to step 3. Step 3
    // sends, and step 4 handles each reply until one fits.
    switch (m_command.load() & 0xFF)
    {
    case 1:
        m_variant = 1;
        // The coil button's state chooses the kind: '1' sends Output_On, and any other value sends
        // Output_Off.
        m_work_area[3] = m_output_state.load() == '1' ? Output_On : Output_Off;
        m_command = 0x0303;
        break;
    case 2:
        m_variant = 2;
        m_work_area[3] = Read_Output;
        m_command = 0x0303;
        break;
    case 3:
        // The frame is built in m_tx_frame from the kind chosen at step 1 or 2. Moving to step 4
        // makes the next call handle the reply.
        Send_Log(m_tx_frame, Build_AT_Command(m_tx_frame, m_work_area[3]));
        m_command = 0x0304;
        break;
    case 4:
    {
        // A reply that fails the check leaves the step at 4, so the next bytes are checked again.
        if (!Check_AT_Reply(bytes, count))
            break;
        Stamp_Last_Time();
        m_retry_counts[3] = 0;
        // A negative state means the reply held none. It is read for both variants but used only
        // by the read.
        const int state = p8::Match_AT_Output_State(bytes, count);
        if (m_variant.load() == 1 && p8::Match_AT_OK(bytes, count))
        {
            // Code 2 is the one Result_Text maps to msg_write_output_ok.
            Finish_Task(2);
        }
        else if (m_variant.load() == 2 && state >= 0)
        {
            // Keeping the read state makes the coil button and the next write start from it.
            m_output_state = static_cast<char>(state);
            // wxQueueEvent takes ownership of the event and delivers it later. "O" marks the
            // output, and the int carries the state.
            auto* event = new wxThreadEvent(wxEVT_THREAD, ID_THREAD_IO_STATE);
            event->SetString("O");
            event->SetInt(state);
            wxQueueEvent(this, event);
            Finish_Task(3);
        }
        // A valid reply that fits neither variant also leaves the step at 4.
        break;
    }
    default:
        break;
    }
}
P8_INTERNAL_FAILURE

void Main_Frame::Input_Read_Task(uint8_t* bytes, int count)
try
{
    switch (m_command.load() & 0xFF)
    {
    case 1:
        m_variant = 1;
        m_work_area[3] = Trigger;
        m_command = 0x0403;
        break;
    case 2:
        m_variant = 2;
        m_work_area[3] = Read_Input;
        m_command = 0x0403;
        break;
    case 3:
        Send_Log(m_tx_frame, Build_AT_Command(m_tx_frame, m_work_area[3]));
        m_command = 0x0404;
        break;
    case 4:
    {
        if (!Check_AT_Reply(bytes, count))
            break;
        Stamp_Last_Time();
        m_retry_counts[4] = 0;
        const int state = p8::Match_AT_Input_State(bytes, count);
        // Variant 1 is the trigger, which needs only an OK; variant 2 needs an input state of 0 or
        // more.
        if (m_variant.load() == 1 && p8::Match_AT_OK(bytes, count))
        {
            // Code 8 maps to msg_trigger_ok, and code 4 below maps to msg_read_input_ok.
            Finish_Task(8);
        }
        else if (m_variant.load() == 2 && state >= 0)
        {
            auto* event = new wxThreadEvent(wxEVT_THREAD, ID_THREAD_IO_STATE);
            event->SetString("I");
            event->SetInt(state);
            wxQueueEvent(this, event);
            Finish_Task(4);
        }
        break;
    }
    default:
        break;
    }
}
P8_INTERNAL_FAILURE

void Main_Frame::Coil_Bitmap_Click(wxCommandEvent&)
try
{
    // The button toggles: from '0' it shows the on image and stores '1'. From any other value it
    // shows the off image and stores '0'.
    const bool light = m_output_state.load() == '0';
    m_bmp_output->SetBitmap(wxBitmap(light ? Coil_On_Image : Coil_Off_Image));
    m_bmp_output->SetBitmapPosition(wxLEFT);
    // The stored state is what the next write sends.
    m_output_state = light ? '1' : '0';
}
P8_INTERNAL_FAILURE
