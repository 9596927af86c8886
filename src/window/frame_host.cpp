/*
 * Adapts the main window to the engine's host interface. Port calls go straight to the frame's
 * serial port and traffic is logged through the frame. Progress, I/O states and configuration
 * copies are queued as thread events for the window thread to handle. The parameters to write are
 * a snapshot: Fix_Parameters stores it under a mutex on the window thread, and Parameters_To_Write
 * copies it out on the engine's side. Read_Config_Controls turns the configuration controls into
 * Config_Parameters.
 */
#include "window/frame_host.h"

#include <algorithm>
#include <string>

#include <wx/combobox.h>
#include <wx/gauge.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "protocol/config_values.h"
#include "port/serial_port.h"
#include "window/language.h"
#include "window/main_frame.h"

namespace
{

std::string Text_Of(const wxTextCtrl* field)
{
    return std::string(field->GetValue().utf8_str());
}

// Each event is allocated here and handed to wxQueueEvent, which takes ownership of it. The text
// is optional; without it the event's string stays empty.
void Post(Main_Frame& frame, int id, int value, const char* text = nullptr)
{
    auto* event = new wxThreadEvent(wxEVT_THREAD, id);
    event->SetInt(value);
    if (text)
        event->SetString(text);
    wxQueueEvent(&frame, event);
}
} // namespace

int Read_Config_Controls(Main_Frame& frame, Config_Parameters& parameters)
{
    // Validation runs first but does not stop the reading. The fields are copied whatever it
    // returns, and its result goes back to the caller to act on.
    const int check = frame.Validate_Configs();
    parameters.clock_calibration = Config_Text_Value(Text_Of(frame.m_tc_clock_calibration));
    // A combo box with no selection gives -1 (wxNOT_FOUND); std::max turns that into the first
    // choice, 0. The same holds for every selection below.
    parameters.input_polarity = std::max(0, frame.m_cbb_input_polarity->GetSelection());
    parameters.output_polarity = std::max(0, frame.m_cbb_output_polarity->GetSelection());
    parameters.mode_code = Config_Text_Value(Text_Of(frame.m_tc_delay_mode));
    parameters.time_base_a = std::max(0, frame.m_cbb_time_base_a->GetSelection());
    parameters.delay_a = Config_Text_Value(Text_Of(frame.m_tc_delay_a));
    parameters.time_base_c = std::max(0, frame.m_cbb_time_base_c->GetSelection());
    parameters.delay_c = Config_Text_Value(Text_Of(frame.m_tc_delay_c));
    parameters.loop_l = Config_Text_Value(Text_Of(frame.m_tc_loop_l));
    return check;
}

Frame_Host::Frame_Host(Main_Frame& frame) : m_frame(frame)
{
}

long long Frame_Host::Now_Seconds()
{
    return Main_Frame::Now_Seconds();
}

void Frame_Host::Pause(int milliseconds)
{
    wxMilliSleep(static_cast<unsigned long>(milliseconds));
}

bool Frame_Host::Open_Port(const std::string& name, int baud_rate)
{
    return m_frame.m_serial_port->Open(name, Way_Of_Rate(baud_rate));
}

void Frame_Host::Close_Port()
{
    m_frame.m_serial_port->Close();
}

void Frame_Host::Close_Port_After_Sending()
{
    m_frame.m_serial_port->Close_After_Sending();
}

bool Frame_Host::Port_Is_Open()
{
    return m_frame.m_serial_port->Is_Open();
}

void Frame_Host::Send(const uint8_t* bytes, int count)
{
    m_frame.Send_Log(bytes, count);
}

int Frame_Host::Receive(uint8_t* buffer, int capacity)
{
    // Only bytes actually received are logged. A count of 0 or below skips the log and is returned
    // unchanged.
    const int count = m_frame.m_serial_port->Receive(buffer, capacity);
    if (count > 0)
        m_frame.Receive_Log(buffer, count);
    return count;
}

void Frame_Host::Log(Engine_Text text)
{
    const Engine_Text_Row message = Engine_Text_Of(text);
    m_frame.List_Box_Update(m_frame.m_language->Text(message.text), message.begins_log);
}

void Frame_Host::Log_Result(int32_t code)
{
    // A code for which Result_Text gives null logs nothing.
    if (const wxString* text = m_frame.Result_Text(code))
        m_frame.List_Box_Update(*text, false);
}

void Frame_Host::Log_Failure(const std::string& line)
{
    m_frame.List_Box_Update(wxString::FromUTF8(line), false);
}

void Frame_Host::Result(int32_t code)
{
    m_frame.Set_Result(code);
}

void Frame_Host::Progress(int value)
{
    Post(m_frame, ID_THREAD_PROGRESS, value);
}

void Frame_Host::Progress_Range(int range)
{
    // On the window thread, queued behind the progress events posted so far.
    Main_Frame* frame = &m_frame;
    m_frame.CallAfter([frame, range] { frame->m_gauge->SetRange(range); });
}

void Frame_Host::IO_State(char which, int state)
{
    // Any letter other than 'O' is sent as an input state. On_Thread_Event reads the letter from
    // the event's string and the state from its int.
    Post(m_frame, ID_THREAD_IO_STATE, state, which == 'O' ? "O" : "I");
}

void Frame_Host::Config_Read(int offset, const Config_Block& copy)
{
    // The 20 bytes travel in the event: the engine's work area belongs to this thread, and a
    // next operation may overwrite it before the window thread gets to the event.
    auto* event = new wxThreadEvent(wxEVT_THREAD, ID_THREAD_CONFIGS);
    event->SetInt(offset);
    event->SetPayload(copy);
    wxQueueEvent(&m_frame, event);
}

int Frame_Host::Parameters_To_Write(Config_Parameters& parameters)
{
    // Once the window is closing, the fixed parameters are not handed out; PARAMETERS_GONE is
    // returned instead and the output argument is left untouched.
    if (m_frame.m_closing.load())
        return PARAMETERS_GONE;
    // The lock pairs with Fix_Parameters on the window thread, so the copy never mixes an old and
    // a new snapshot.
    std::lock_guard<std::mutex> lock(m_fixed_mutex);
    parameters = m_fixed;
    return 0;
}

void Frame_Host::Fix_Parameters(const Config_Parameters& parameters)
{
    std::lock_guard<std::mutex> lock(m_fixed_mutex);
    m_fixed = parameters;
}
