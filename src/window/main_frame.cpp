#include "window/main_frame.h"

#include <wx/bmpbuttn.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/gauge.h>
#include <wx/msgdlg.h>
#include <wx/statbmp.h>
#include <wx/treectrl.h>

#include "protocol/internal_failure.h"
#include "window/frame_host.h"
#include "window/pictures.h"
#include "window/receive_thread.h"
#include "port/serial_port.h"
#include "window/language.h"

// clang-format off
wxBEGIN_EVENT_TABLE(Main_Frame, wxFrame)
    EVT_THREAD(ID_THREAD_MESSAGE, Main_Frame::On_Thread_Event)
    EVT_THREAD(ID_THREAD_PROGRESS, Main_Frame::On_Thread_Event)
    EVT_THREAD(ID_THREAD_CONFIGS, Main_Frame::On_Thread_Event)
    EVT_THREAD(ID_THREAD_IO_STATE, Main_Frame::On_Thread_Event)
    EVT_BUTTON(ID_BTN_CONNECT, Main_Frame::Module_Read)
    EVT_BUTTON(ID_BTN_READ_CONFIGS, Main_Frame::Config_Write_Read)
    EVT_BUTTON(ID_BTN_WRITE_CONFIGS, Main_Frame::Config_Write_Read)
    EVT_BUTTON(ID_BMP_OUTPUT, Main_Frame::Coil_Bitmap_Click)
    EVT_BUTTON(ID_BTN_READ_OUTPUT, Main_Frame::Output_Write_Read)
    EVT_BUTTON(ID_BTN_WRITE_OUTPUT, Main_Frame::Output_Write_Read)
    EVT_BUTTON(ID_BTN_READ_INPUT, Main_Frame::Input_Read)
    EVT_BUTTON(ID_BTN_TRIGGER, Main_Frame::Input_Read)
    EVT_BUTTON(ID_BTN_STANDARD_FIRMWARE, Main_Frame::Firmware_Update)
    EVT_BUTTON(ID_BTN_QUICK_FIRMWARE, Main_Frame::Firmware_Update)
    EVT_BUTTON(ID_BTN_CUSTOM_FIRMWARE, Main_Frame::Firmware_Update)
    EVT_TREE_SEL_CHANGED(ID_TREE_MODES, Main_Frame::Tree_Ctrl_Select_Changed)
    EVT_COMBOBOX_DROPDOWN(ID_CBB_SERIAL, Main_Frame::CBB_Serial_Drop_Down)
    EVT_TEXT(ID_CBB_SERIAL, Main_Frame::Serial_Port_Changed)
    EVT_COMBOBOX(ID_CBB_SERIAL, Main_Frame::Serial_Port_Changed)
    EVT_MENU(ID_MENU_INTRO, Main_Frame::Help_Menu_Intro)
    EVT_MENU(ID_MENU_MACRO, Main_Frame::Help_Menu_Macro)
    EVT_MENU(ID_MENU_OPEN_PROFILE, Main_Frame::File_Menu_Open_Profile)
    EVT_UPDATE_UI(ID_MENU_OPEN_PROFILE, Main_Frame::File_Menu_Open_Profile_Update)
    EVT_MENU(ID_MENU_SAVE_PROFILE, Main_Frame::File_Menu_Save_Profile)
    EVT_MENU(ID_MENU_SAVE_LOG, Main_Frame::File_Menu_Save_Log)
    EVT_MENU(ID_MENU_EXIT, Main_Frame::File_Menu_Exit)
    EVT_MENU(ID_MENU_PRODUCTION, Main_Frame::File_Menu_Production)
    EVT_RADIOBUTTON(ID_RB_USB, Main_Frame::Communication_Way_Selected)
    EVT_RADIOBUTTON(ID_RB_TTL, Main_Frame::Communication_Way_Selected)
    EVT_COMBOBOX(ID_CBB_INPUT_POLARITY, Main_Frame::ComboBox_Show_Tips)
    EVT_COMBOBOX(ID_CBB_OUTPUT_POLARITY, Main_Frame::ComboBox_Show_Tips)
    EVT_CLOSE(Main_Frame::On_Close)
    EVT_DPI_CHANGED(Main_Frame::On_DPI_Changed)
wxEND_EVENT_TABLE()
// clang-format on

Main_Frame::Main_Frame()
try
    : wxFrame(nullptr, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(720, 640),
              wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxCLIP_CHILDREN, "frame"),
      m_host(std::make_unique<Frame_Host>(*this)), m_engine(std::make_unique<Engine>(*m_host))
{
    m_query_map_a.clear();
    m_query_map_b.clear();
    m_port_name.clear();
    m_baud_rate = USB_BAUD_RATE;
    m_language = new Language();
    m_serial_port = new Serial_Port();
    wxMilliSleep(500);

    Init_Frame();
    Init_Menu();
    Init_Status_Bar();
    Init_Dialog();
    Init_View();
    Init_Files();
    Init_Data();

    m_receive_thread = Create_Thread();
    if (m_receive_thread->Run() != wxTHREAD_NO_ERROR)
        List_Box_Update("Cant't start thread", true);
}
P8_INTERNAL_FAILURE

Main_Frame::~Main_Frame()
{
    // The thread is normally gone already (On_Close); a frame destroyed without a close
    // request must still not leave it running on freed state.
    Stop_Receive_Thread();
    delete m_serial_port;
    delete m_language;
    delete m_message_dialog;
}

Receive_Thread* Main_Frame::Create_Thread()
try
{
    auto* thread = new Receive_Thread(this);
    if (thread->Create() != wxTHREAD_NO_ERROR)
        List_Box_Update("Cant't create thread!", true);
    return thread;
}
P8_INTERNAL_FAILURE

void Main_Frame::Stop_Receive_Thread()
{
    if (!m_receive_thread)
        return;
    // A pass waiting for the window thread gives up (the wait below would never end).
    m_closing = true;
    // A thread that started is joined whatever state it reached by then (Delete would skip the
    // join of a thread that has just exited). One that never started (its creation failed)
    // has no system thread to join: waiting for it would fail and report a join error.
    if (m_receive_thread->GetId() != 0)
    {
        m_receive_thread->Request_Stop();
        m_receive_thread->Wait();
    }
    delete m_receive_thread;
    m_receive_thread = nullptr;
}

void Main_Frame::On_Close(wxCloseEvent& event)
try
{
    // The production window first: while its stations run it asks, and may keep both open.
    if (m_production && !m_production->Close(!event.CanVeto()))
    {
        event.Veto();
        return;
    }
    m_closing = true;
    Stamp_Last_Time();
    m_serial_port->Close();
    m_variant = 0;
    m_command = 0;
    m_query_stage = 0;
    // The thread goes before the firmware copy: a pass may still be reading it.
    Stop_Receive_Thread();
    m_firmware_image.reset();
    // The operation ended without a message: nothing it left is shown after the window.
    m_result_code = 0;
    {
        std::lock_guard<std::mutex> lock(m_unshown_mutex);
        m_unshown_errors.clear();
    }
    event.Skip();
}
P8_INTERNAL_FAILURE

void Main_Frame::On_Thread_Event(wxThreadEvent& event)
try
{
    switch (event.GetId())
    {
    case ID_THREAD_MESSAGE:
        if (m_result_code.load() != 0)
            Show_Message();
        break;
    case ID_THREAD_PROGRESS:
        m_gauge->SetValue(event.GetInt());
        break;
    case ID_THREAD_CONFIGS:
    {
        // The copy read (1 at offset 10, 2 at offset 30 of the work area) comes with the event.
        const int offset = event.GetInt();
        if (offset == 10 || offset == 30)
            Update_UI_Configs(event.GetPayload<Config_Block>().data());
        break;
    }
    case ID_THREAD_IO_STATE:
        if (event.GetString() == "O")
        {
            if (event.GetInt() == '1' || event.GetInt() == '0')
                Show_Output_Lamp(event.GetInt() == '1');
        }
        else if (event.GetString() == "I")
        {
            Show_Input_Lamp(event.GetInt() == '1');
        }
        break;
    default:
        break;
    }
}
P8_INTERNAL_FAILURE
