#pragma once
// The main window. One class spread over several files of this folder, one file per subsystem:
//   main_frame.cpp             construction, event table, thread events, closing
//   main_frame_init.cpp        the six Init_* methods (layout, menu, status bar)
//   main_frame_scale.cpp       the layout at the screen's scale (DPI, desktop text scale)
//   main_frame_ports/log/frames.cpp   port list, traffic log, frames
//   main_frame_<operation>.cpp the operations and their step functions
//   main_frame_profile.cpp     the File menu: profiles, the log as a file, copying the log,
//                              the production window (production_frame.h)
//
// State is public so that the tests can drive and observe it; nothing else outside the
// class touches it. Words shared with the reception thread are atomics (see below).

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <wx/arrstr.h>
#include <wx/frame.h>
#include <wx/string.h>
#include <wx/weakref.h>

#include "engine/engine.h"
#include "protocol/module_link.h"
#include "protocol/results.h"
#include "window/layout_scale.h"
#include "window/production_frame.h"

class wxBitmapButton;
class wxButton;
class wxComboBox;
class wxGauge;
class wxListBox;
class wxMenu;
class wxMenuBar;
class wxMessageDialog;
class wxPanel;
class wxRadioButton;
class wxStaticBitmap;
class wxStaticText;
class wxStatusBar;
class wxTextCtrl;
class wxThreadEvent;
class wxTreeCtrl;
class wxTreeEvent;
class wxCloseEvent;
class wxCommandEvent;
class wxDPIChangedEvent;
class wxKeyEvent;
class wxUpdateUIEvent;

class Language;
class Serial_Port;
class Receive_Thread;
class Custom_Firm_Dialog;
class Frame_Host;

// Thread-event identifiers: what a wxEVT_THREAD event posted to the window carries.
enum
{
    ID_THREAD_MESSAGE = 800,  // a result waits in m_result_code
    ID_THREAD_PROGRESS = 801, // integer: new gauge value
    ID_THREAD_CONFIGS = 802,  // integer: offset of a configuration copy in m_work_area
    ID_THREAD_IO_STATE = 803, // string "O"/"I", integer '0'/'1'
};

// Control identifiers. 106 is shared by the delay-mode and delay C fields: neither has a
// handler, so nothing tells them apart by id.
enum
{
    ID_CBB_SERIAL = 100,
    ID_CBB_INPUT_POLARITY = 101,
    ID_CBB_OUTPUT_POLARITY = 102,
    ID_CBB_TIME_BASE_A = 103,
    ID_TC_DELAY_A = 104,
    ID_CBB_TIME_BASE_C = 105,
    ID_TC_DELAY_MODE = 106,
    ID_TC_DELAY_C = 106,
    ID_TC_LOOP_L = 107,
    ID_BTN_CONNECT = 108,
    ID_BTN_READ_CONFIGS = 109,
    ID_BTN_WRITE_CONFIGS = 110,
    ID_TREE_MODES = 111,
    ID_BMP_OUTPUT = 112,
    ID_BTN_READ_OUTPUT = 113,
    ID_BTN_WRITE_OUTPUT = 114,
    ID_BMP_INPUT = 115,
    ID_BTN_READ_INPUT = 116,
    ID_BTN_STANDARD_FIRMWARE = 117,
    ID_LB_LOG = 118,
    ID_TC_CLOCK_CALIBRATION = 119,
    ID_BTN_TRIGGER = 120,
    ID_MENU_INTRO = 121,
    ID_MENU_MACRO = 122,
    ID_RB_USB = 123,
    ID_RB_TTL = 124,
    ID_BTN_QUICK_FIRMWARE = 125,
    ID_BTN_CUSTOM_FIRMWARE = 126,
    ID_MENU_OPEN_PROFILE = 127,
    ID_MENU_SAVE_PROFILE = 128,
    ID_MENU_SAVE_LOG = 129,
    ID_MENU_EXIT = 130,
    ID_MENU_PRODUCTION = 131,
};

// The version label of status-bar field 0.
inline constexpr const char* Version_Label = "K3V7-1.0.1.20211217";
// The maker's website, shown and opened by the link of the introduction dialog. The one
// place to change it.
inline constexpr const char* Maker_Website = "https://www.vornelt.example/";

class Main_Frame : public wxFrame
{
public:
    Main_Frame();
    ~Main_Frame() override;

    // --- start-up and shutdown (main_frame.cpp, main_frame_init.cpp)
    void Init_Frame();
    void Init_Menu();
    void Init_Status_Bar();
    void Init_Dialog();
    void Init_View();
    void Init_Data();
    // Sizes the window for a layout scale (see layout_scale.h; 1 is the layout as drawn) from
    // the design recorded when it was built: every control, border and spacer, the status-bar
    // fields, the lamps and the window itself. Called once the window is built, and again
    // when it moves to a screen of another DPI; any number of times without drift.
    void Apply_Scale(double factor);
    void On_DPI_Changed(wxDPIChangedEvent& event);
    void On_Close(wxCloseEvent& event);
    void On_Thread_Event(wxThreadEvent& event);

    // --- serial port selection (main_frame_ports.cpp)
    // Entry 0 is always text_none; then COM0..COM49 that can be opened now.
    wxArrayString Get_Ports();
    void CBB_Serial_Drop_Down(wxCommandEvent& event);
    void Communication_Way_Selected(wxCommandEvent& event);
    // 0 usable (m_port_name and m_baud_rate set), 1 empty, 2 not beginning with "COM".
    int Check_Serial_Port();
    // The production window's slots while its stations run (none otherwise). The operations are
    // then not offered on a port that leads to the device a slot leads to, however either is
    // spelled: both are looked up when asked (a slot follows its module when it is renumbered).
    void Set_Production_Ports(const std::vector<Station_Port>& slots);
    // The name of the slot whose device `port` leads to, or empty.
    std::string Production_Slot_Of(const wxString& port) const;
    // Greys Connect and the module operations while the chosen port is a slot's, and says why.
    void Offer_Operations_On_Port();
    // The operations offered, or not, as the port is a slot's or not (and the link is USB for
    // those that need it), unless the window is locked.
    void Offer_Operations(bool on_slot);
    void Serial_Port_Changed(wxCommandEvent& event);
    // The first step of every operation handler: Check_Serial_Port, a failure r becoming the
    // result code ~r (-2 or -3). True when the handler may go on; false, saying nothing, while
    // the operator lock holds.
    bool Port_Check_Passes();

    // --- traffic log (main_frame_log.cpp); callable from either thread
    void Send_Log(const uint8_t* bytes, int count);
    void Receive_Log(const uint8_t* bytes, int count);
    void List_Box_Update(const wxString& text, bool clear_first);

    // --- frames (main_frame_frames.cpp); reception thread
    // Writes the AT command of `kind` (0..5) and returns its length; 0 for any other kind.
    uint8_t Build_AT_Command(uint8_t* buffer, uint8_t kind);
    bool Check_AT_Reply(const uint8_t* bytes, int count);
    // CRC of m_tx_frame[0..length) stored after it, low byte first; returns length + 2.
    uint8_t Append_CRC(uint8_t length);
    bool Check_CRC(const uint8_t* bytes, uint8_t length);

    // --- task machinery (main_frame_tasks.cpp, receive_thread.cpp). The step
    // machines are the engine's (engine/); these keep the window's names for them.
    Receive_Thread* Create_Thread();
    // Reception thread: the step function of the task kind in m_command.
    void Run_Task_Step(uint8_t* bytes, int count);
    void Delay_Time_Out_Task();
    // Shows every result waiting, errors in the order they came. Called again while a box is
    // up (its modal loop delivers thread events), it never opens a second box: an error then
    // waits until the open one is closed.
    void Show_Message();
    // Either thread: makes `code` the result to show. An error not shown yet is never lost to
    // a newer code: it waits in m_unshown_errors and comes first. The same code twice in a
    // row is one result.
    void Set_Result(int32_t code);
    // Window thread: shows m_message_dialog modally with these texts and returns the answer.
    // Results arriving meanwhile wait for it to close.
    int Show_Box(const wxString& message, const wxString& caption, long style);
    // The text of a result code in the current language; null for an unknown code.
    const wxString* Result_Text(int code) const;
    // Window thread, after the operation's own checks: starts task word `start` unless an
    // operation runs or the port is open (then nothing happens: returns false). A port that
    // does not open gives -200. Empties the log and status field 1 whenever it got that far.
    // `written`: for a configuration write, what it writes, fixed now (see Frame_Host).
    bool Start_Operation(uint16_t start, const Config_Parameters* written = nullptr);
    // An operation runs (window thread): the fields it reads or fills must stay as they are.
    bool Operation_Running() const { return m_command.load() != 0; }
    // Reception thread: ends the running task with `result`, port closed.
    void Finish_Task(int32_t result);
    void Stamp_Last_Time();
    // Whole seconds since the last activity are more than 2 (more than 2000 ms).
    bool Time_Expired() const;
    // The clock of m_last_time: whole seconds of a monotonic clock, so that a wall clock set
    // back or forward (by the user, by time synchronisation, across a suspend) neither stops
    // nor fires a time-out.
    static long long Now_Seconds();
    long long Seconds_Since_Last_Time() const;

    // --- connection (main_frame_connect.cpp)
    void Module_Read(wxCommandEvent& event);
    void Connect_Module_Task(uint8_t* bytes, int count);

    // --- input and output (main_frame_io.cpp)
    void Input_Read(wxCommandEvent& event);
    void Input_Read_Task(uint8_t* bytes, int count);
    void Output_Write_Read(wxCommandEvent& event);
    void Output_Write_Read_Task(uint8_t* bytes, int count);
    void Coil_Bitmap_Click(wxCommandEvent& event);

    // --- delay-mode catalogue (main_frame_modes.cpp)
    void Init_Tree_Ctrl_Data();
    void Tree_Ctrl_Select_Changed(wxTreeEvent& event);
    void ComboBox_Show_Tips(wxCommandEvent& event);

    // --- configuration input (main_frame_validate.cpp)
    // 0 when the configuration fields may be used, else 1..9: the first failed check
    // (result code -4 - n).
    int Validate_Configs();

    // --- configuration (main_frame_config.cpp)
    // Read Configs (id 109) and Write Configs (id 110).
    void Config_Write_Read(wxCommandEvent& event);
    // Reception thread: the step function of task kind 2.
    void Config_Write_Read_Task(uint8_t* bytes, int count);
    // Reception thread: reads the 40 registers of both copies one by one; true while that
    // runs, false once all are read.
    bool USB_Query_All_Configs(uint8_t* bytes, int count);
    // Reception thread: merges what the controls held at the click of Write Configs into the
    // image read back. 0 when merged; PARAMETERS_GONE when the window closed meanwhile.
    int Update_Configs();
    // Window thread: fills the configuration controls from the 20 bytes of one copy.
    void Update_UI_Configs(const uint8_t* copy);

    // --- help menu (main_frame_help.cpp)
    void Help_Menu_Intro(wxCommandEvent& event);
    void Help_Menu_Macro(wxCommandEvent& event);

    // --- the File menu and the log's lines (main_frame_profile.cpp)
    // The log's key handling (Ctrl+C) and the drop target for profile files; after Init_View.
    void Init_Files();
    void File_Menu_Open_Profile(wxCommandEvent& event);
    // Open Configuration is offered only while no operation runs.
    void File_Menu_Open_Profile_Update(wxUpdateUIEvent& event);
    void File_Menu_Save_Profile(wxCommandEvent& event);
    void File_Menu_Save_Log(wxCommandEvent& event);
    void File_Menu_Exit(wxCommandEvent& event);
    // Opens the production window beside this one, or brings the open one to the front: one
    // at a time.
    void File_Menu_Production(wxCommandEvent& event);
    // Opens the production window on a setup (a name as the system spells it), locked when the
    // setup holds a supervisor hash: the start with --production. A setup that is refused gets
    // its box and the production window goes; this window stays. Null then.
    Production_Frame* Open_Production(const std::string& setup_file);
    // The production window's operator lock: locked, this window offers nothing (no operation,
    // no file, no port choice, no production window), its controls greyed and the handlers
    // refusing all the same.
    void Set_Operator_Lock(bool locked);
    bool Operator_Locked() const { return m_operator_locked; }
    // Every control below `parent` greyed (or offered again), the traffic log apart.
    void Lock_Controls(wxWindow* parent, bool locked);
    // Fills the configuration fields from a profile file (a menu choice or a file dropped on
    // the window). A file that is no valid profile, or whose values the window's checks refuse,
    // gets an error box naming it, the key and what is wrong, and every field stays as it was;
    // so does any file while an operation runs. Sends nothing: the module is written only by
    // Write Configs. True when the fields were filled.
    bool Open_Profile(const wxString& path);
    // The same for a file named as the system spells it (src/window/file_names.h).
    bool Open_Profile(const std::string& file_name);
    // Saves the fields as Write Configs would write them, through the safe replace of the file.
    // Fields that fail Write Configs' checks get its message and nothing is written; a file
    // that cannot be written gets an error box with the reason, and its old content stays.
    bool Save_Profile(const wxString& path);
    bool Save_Profile(const std::string& file_name);
    // Every line of the traffic log as shown, a text file of this system (UTF-8), a line of
    // the log one line of the file (a reply's own line breaks inside it become blanks). An
    // error box with the reason when it cannot be written.
    bool Save_Log(const wxString& path);
    bool Save_Log(const std::string& file_name);
    // The selected lines of the log, each as one line, joined by line feeds; empty when none
    // is selected.
    wxString Selected_Log_Text() const;
    // Puts Selected_Log_Text on the clipboard (nothing when none is selected).
    void Copy_Log_Selection();
    void Log_Key_Down(wxKeyEvent& event);

    // --- firmware update (main_frame_firmware.cpp)
    void Firmware_Update(wxCommandEvent& event);
    void Firmware_Update_Task(uint8_t* bytes, int count);
    // Reception thread: copies the image that m_variant (or, for a custom update, `version`)
    // names into m_firmware_image and sets m_image_size to its length (and m_buffer_size, the
    // reception buffer, to hold a transfer's echoes). False, changing nothing, when no image
    // matches.
    bool Load_Firmware_Data(int32_t version);

    // The host the engine speaks to, and the engine. Declared before the state below, which
    // is the engine's under the window's names.
    std::unique_ptr<Frame_Host> m_host;
    std::unique_ptr<Engine> m_engine;

    // --- state, in declaration order of the window's data model
    std::map<uint16_t, bool>& m_query_map_a = m_engine->m_query_map_a;
    std::map<uint16_t, uint8_t>& m_query_map_b = m_engine->m_query_map_b;
    wxString m_port_name;
    // Written by the port check on every click; an operation keeps its own copy.
    std::atomic<int32_t> m_baud_rate{USB_BAUD_RATE};
    uint8_t (&m_tx_frame)[129] = m_engine->m_tx_frame;
    uint8_t (&m_retry_counts)[20] = m_engine->m_retry_counts;
    uint8_t (&m_work_area)[128] = m_engine->m_work_area;
    std::atomic<int32_t> m_result_code{0};
    // High byte: task kind (0 idle, 1 connect, 2 configuration, 3 output, 4 input,
    // 5 firmware); low byte: step. The window thread writes it only while it is 0 and the
    // port is closed, and at close; otherwise only the reception thread does.
    std::atomic<uint16_t>& m_command = m_engine->m_command;
    std::atomic<int32_t>& m_variant = m_engine->m_variant;
    std::atomic<int32_t>& m_query_stage = m_engine->m_query_stage;
    std::atomic<char>& m_output_state = m_engine->m_output_state;
    std::unique_ptr<uint8_t[]>& m_firmware_image = m_engine->m_firmware_image;
    std::atomic<int32_t>& m_buffer_size = m_engine->m_buffer_size;
    std::atomic<int32_t>& m_progress = m_engine->m_progress;
    int32_t& m_custom_version = m_engine->m_custom_version;
    Language* m_language = nullptr;
    Serial_Port* m_serial_port = nullptr;
    Receive_Thread* m_receive_thread = nullptr;
    Custom_Firm_Dialog* m_custom_firm_dialog = nullptr;
    // The production window while it is open (null once it is gone).
    wxWeakRef<Production_Frame> m_production;
    std::vector<Station_Port> m_production_ports;
    // The chosen port is a slot's: the operations are greyed.
    bool m_on_production_port = false;

    wxMenuBar* m_menu_bar = nullptr;
    wxMenu* m_menu_file = nullptr;
    wxMenu* m_menu_help = nullptr;
    wxStatusBar* m_status_bar = nullptr;
    wxGauge* m_gauge = nullptr;
    wxPanel* m_panel = nullptr;
    wxTreeCtrl* m_tree_modes = nullptr;
    wxStaticText* m_st_serial_port = nullptr;
    wxComboBox* m_cbb_serial = nullptr;
    wxRadioButton* m_rb_ttl = nullptr;
    wxRadioButton* m_rb_usb = nullptr;
    wxStaticText* m_st_input_polarity = nullptr;
    wxComboBox* m_cbb_input_polarity = nullptr;
    wxStaticText* m_st_output_polarity = nullptr;
    wxComboBox* m_cbb_output_polarity = nullptr;
    wxStaticText* m_st_delay_mode = nullptr;
    wxTextCtrl* m_tc_delay_mode = nullptr;
    wxStaticText* m_st_delay_a = nullptr;
    wxComboBox* m_cbb_time_base_a = nullptr;
    wxTextCtrl* m_tc_delay_a = nullptr;
    wxStaticText* m_st_range_a = nullptr;
    wxStaticText* m_st_delay_c = nullptr;
    wxComboBox* m_cbb_time_base_c = nullptr;
    wxTextCtrl* m_tc_delay_c = nullptr;
    wxStaticText* m_st_range_c = nullptr;
    wxStaticText* m_st_loop_l = nullptr;
    wxTextCtrl* m_tc_loop_l = nullptr;
    wxStaticText* m_st_range_l = nullptr;
    wxStaticText* m_st_clock_calibration = nullptr;
    wxTextCtrl* m_tc_clock_calibration = nullptr;
    wxStaticText* m_st_range_clock = nullptr;
    wxButton* m_btn_connect = nullptr;
    wxButton* m_btn_read_configs = nullptr;
    wxButton* m_btn_write_configs = nullptr;
    wxBitmapButton* m_bmp_output = nullptr;
    wxButton* m_btn_read_output = nullptr;
    wxButton* m_btn_write_output = nullptr;
    wxStaticBitmap* m_bmp_input = nullptr;
    wxButton* m_btn_read_input = nullptr;
    wxButton* m_btn_trigger = nullptr;
    wxButton* m_btn_standard_firmware = nullptr;
    wxButton* m_btn_quick_firmware = nullptr;
    wxButton* m_btn_custom_firmware = nullptr;
    wxListBox* m_lb_log = nullptr;
    wxMessageDialog* m_message_dialog = nullptr;
    // Time of the last transmission, accepted reply, resend or restart, in whole seconds
    // of Now_Seconds: the base of every time-out. Shared with the reception thread.
    std::atomic<long long>& m_last_time = m_engine->m_last_time;
    // Set first thing by the close handler, and before the reception thread is joined: a
    // reception thread waiting for the window thread gives up instead of holding up the join
    // (which happens on the window thread).
    std::atomic<bool> m_closing{false};
    // Errors replaced in m_result_code before they were shown, oldest first (either thread).
    std::mutex m_unshown_mutex;
    std::deque<int32_t> m_unshown_errors;
    // A box of m_message_dialog is up (window thread).
    bool m_box_open = false;
    // Locked by the production window (window thread).
    bool m_operator_locked = false;

    // The layout scale the window has now, and its sizes as drawn (recorded by Init_View).
    double m_scale_factor = 1.0;
    Layout_Design m_layout_design;

    // Shows the lamps for the output and input states (the pictures for m_scale_factor).
    void Show_Output_Lamp(bool lit);
    void Show_Input_Lamp(bool lit);

    // Asks the reception thread to end and waits until it has (a thread that never started
    // is only deleted).
    void Stop_Receive_Thread();

private:
    bool m_output_lamp_lit = false;
    bool m_input_lamp_lit = false;
    // Keeps the progress gauge on status-bar field 2 as the bar changes size.
    void Place_Gauge();

    void Append_Log_Line(const wxString& line, bool clear_first);
    void Show_Status(int32_t code);
    // The oldest error waiting in m_unshown_errors, or 0.
    int32_t Take_Unshown_Error();
    // Validate_Configs; a failure shown as Write Configs shows it. True when the fields pass.
    bool Configs_Pass_For_Save();
    // An error box with the text (UTF-8), the error caption.
    void Show_File_Error(const std::string& text);

    wxDECLARE_EVENT_TABLE();
};
