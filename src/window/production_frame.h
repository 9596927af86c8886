#pragma once
// The production window (File → Production...): a production setup's slots as tiles, one a
// slot, each saying what its station does and whether the module in it may be taken away, and
// the run's figures above them. One beside the main window at a time.
//
// The stations are the stations' layer's (stations/station_run.h): the run goes on a thread of
// its own, its stations on theirs. What they tell (Station_Events) comes to the window's thread
// only through wx's event queue (CallAfter), with what it needs copied; no control is touched
// from another thread. The tiles are drawn from the stations' own getters (atomics) at the run's
// tick, a few times a second, never once an event: sixteen stations' state changes would
// otherwise flood the queue.
//
// State is public so that the tests can drive and observe it, as in Main_Frame.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <wx/colour.h>
#include <wx/frame.h>
#include <wx/string.h>
#include <wx/timer.h>

#include "platform/record_file.h"
#include "protocol/texts.h"
#include "stations/run_claims.h"
#include "stations/setup.h"
#include "stations/station_run.h"
#include "window/production_sounds.h"

class Main_Frame;
class wxButton;
class wxCloseEvent;
class wxCommandEvent;
class wxDPIChangedEvent;
class wxGridSizer;
class wxPanel;
class wxSizer;
class wxStaticText;
class wxTextCtrl;

// The columns of the tiles of `slots` slots: the smallest square grid that holds them (1 → 1,
// 2 to 4 → 2, 5 to 9 → 3, 10 to 16 → 4).
int Tile_Columns(size_t slots);

// What a tile's colour says, and the colour.
enum class Tile_Look
{
    Idle,    // no run, or its station has ended
    Waiting, // for a module
    Working, // writing or verifying
    Done,    // the module passed: take it away
    Failed,  // the module failed: take it away
    Alarm,   // the socket alarm, until it is acknowledged
};
wxColour Tile_Colour(Tile_Look look);

class Production_Frame : public wxFrame
{
public:
    Production_Frame(wxWindow* parent, Language_Id language);
    ~Production_Frame() override;

    // Reads the setup (a name as the system spells it, window/file_names.h) and checks it, its
    // ports and its record, before anything is sent; every refusal in one box naming the file,
    // and the window keeps what it showed. True when its slots are shown, ready to start.
    // Refused while a run goes on.
    bool Open_Setup(const std::string& file_name);
    // The buttons' work: Start runs the setup's stations, module after module, into its record.
    // The first Stop lets every station finish its module in hand and take no other; the
    // second stops them at once.
    void Start_Run();
    void Stop_Run();
    bool Running() const { return m_running; }

    // Whether the setup may be changed now (a new one made, the open one edited): never while a
    // run goes on, which reads the setup until it ends, nor while the operator lock holds. The
    // one gate of every setup change.
    bool Setup_Changes_Allowed() const { return !m_running && !m_locked; }
    // The setup dialog, on a new setup or on a copy of the open one; once it has saved the
    // setup, the window opens the saved file. False when nothing was saved or it did not open.
    bool New_Setup();
    bool Edit_Setup();
    // The main window's configuration, when its fields hold one that passes its checks: what a
    // setup's job may write. Set by the window that opens this one.
    std::function<std::optional<Profile>()> m_window_config;

    struct Tile
    {
        wxPanel* panel = nullptr;
        wxStaticText* name = nullptr;   // the slot's short name, in large type
        wxStaticText* port = nullptr;   // the port it leads to
        wxStaticText* state = nullptr;  // what the station does, in words
        wxStaticText* reason = nullptr; // why the module failed
        wxStaticText* counts = nullptr; // ok, failed, yield
        wxStaticText* alarm = nullptr;
        wxButton* acknowledge = nullptr;
        Tile_Look look = Tile_Look::Idle;
        // What the run has told of the slot (kept on the window's thread), anew each run.
        struct Told
        {
            bool last_ok = true; // the last module passed
            std::string last_message;
            std::string device; // the device the slot led to at the last module
            std::string serial; // the unit's serial number at the last module, as the system showed it
            int stopped = 0;    // modules the second stop cut short: neither ok nor failed
            bool alarm_pending = false;
            int alarm_failures = 0;
            // A module failed and no one has acknowledged it yet: the tile flashes.
            bool failure_flashing = false;
            // The slot has been without a module since: the next that works is another.
            bool between_modules = false;
            bool operator==(const Told& other) const
            {
                return last_ok == other.last_ok && last_message == other.last_message && device == other.device &&
                       serial == other.serial &&
                       stopped == other.stopped && alarm_pending == other.alarm_pending &&
                       alarm_failures == other.alarm_failures && failure_flashing == other.failure_flashing &&
                       between_modules == other.between_modules;
            }
        } told;
        // What the tile shows now, to draw it only when that changes: sixteen tiles asked for
        // their texts at every tick cost the window's thread more than anything else while the
        // stations wait.
        struct Shown
        {
            int state = -1; // Station::State, or -1 without a station
            int percent = 0;
            int modules = 0;
            int failed = 0;
            Told told;
            bool operator==(const Shown& other) const
            {
                return state == other.state && percent == other.percent && modules == other.modules &&
                       failed == other.failed && told == other.told;
            }
        };
        std::optional<Shown> shown; // none until first drawn
    };

    // --- the operator lock. Locked, the operator can start, stop, acknowledge alarms and type
    // their name, nothing else: no other setup, no password, no close, and nothing of the main
    // window's (Main_Frame::Set_Operator_Lock). Locking is offered when the setup holds a
    // supervisor hash; unlocking takes the supervisor's password. Each is an audit line.
    bool Lock();
    // The password is checked on a thread of its own (one PBKDF2 of the setup's iterations,
    // 0.14 to 0.3 s here, about 1 s under Wine), while the window goes on; a password given
    // while one is being checked waits for it. Unlocked once the answer comes (the window's
    // thread): a wrong one says so in a box and stays locked. False when not locked.
    bool Unlock(const std::string& password);
    // A password is being checked.
    bool Checking_Password() const { return m_unlock_checking; }
    bool Locked() const { return m_locked; }
    // Sets or changes the supervisor password: its hash into the setup, the setup's file saved,
    // an audit line. Refused while locked, with no setup, or for an empty password; a file that
    // cannot be written keeps the old setup, in the file and here.
    bool Set_Supervisor_Password(const std::string& password);
    // An audit line in the setup's record with the operator's name as typed: among the
    // stations' lines while a run goes, on its own otherwise. True when it is on the disk or
    // no setup is open; a line that cannot be written is said in a box.
    bool Write_Audit(Audit_Event event);

    // The figures of the run as shown in the header, and the tiles, from the stations now.
    void Show_Run();
    // Takes the socket alarm of tile `index` away (its button), and its failure's flash.
    void Acknowledge_Alarm(size_t index);
    // Lays the window out anew for its scale and fonts of now (a screen of another DPI): the
    // header's figures and buttons held at their widest again, the tiles built again with what
    // the run has told them kept.
    void Apply_Scale();
    // A click on tile `index`: its failure's flash stops. A socket alarm stays for its button.
    void Acknowledge_Tile(size_t index);
    // The tile flashes: a failure not acknowledged, or its socket alarm.
    static bool Flashing(const Tile& tile) { return tile.told.failure_flashing || tile.told.alarm_pending; }
    // The colour tile `index` shows now, as the flash makes it.
    wxColour Shown_Colour(size_t index) const;
    // A flash step: the flashing tiles change colour, the alarm sounds again when it is due.
    void Flash();

    // --- what the run tells, on the window's thread (production_frame.cpp queues it)
    void On_Module_Done(size_t index, const Module_Outcome& outcome, const Unrecorded& unrecorded);
    void On_Socket_Alarm(size_t index, int failed_in_a_row, const Unrecorded& unrecorded);
    void On_Stopped_Taking(const std::string& reason);
    void On_Not_Started(const std::string& why);
    void On_Finishing();
    void On_Run_Ended();

    const Language_Id m_language;
    std::unique_ptr<Production_Setup> m_setup;
    std::string m_setup_file; // as the system spells it
    std::unique_ptr<Record_File> m_record;
    // What the run holds machine-wide (its record and slots) from its start until it has ended;
    // a setup merely open holds nothing.
    Run_Claims m_claims;
    // How a run describes the unit behind a device: null, the system's own (a test gives a
    // made-up sysfs tree, since a pseudo-terminal has no USB identity).
    Describe_Unit m_describe;

    wxPanel* m_panel = nullptr;
    wxButton* m_btn_open = nullptr;
    wxButton* m_btn_new_setup = nullptr;
    wxButton* m_btn_edit_setup = nullptr;
    wxButton* m_btn_start = nullptr;
    wxButton* m_btn_stop = nullptr;
    wxButton* m_btn_lock = nullptr;     // "Lock", and "Unlock..." while locked
    wxButton* m_btn_password = nullptr; // the supervisor password
    wxTextCtrl* m_tc_operator = nullptr;
    bool m_locked = false;
    // The unlock's check: the thread of the one under way, and the passwords given meanwhile.
    std::thread m_unlock_thread;
    bool m_unlock_checking = false;
    std::deque<std::string> m_unlock_waiting;
    wxStaticText* m_st_setup = nullptr;
    wxStaticText* m_st_modules = nullptr;
    wxStaticText* m_st_ok = nullptr;
    wxStaticText* m_st_failed = nullptr;
    wxStaticText* m_st_yield = nullptr;
    wxStaticText* m_st_an_hour = nullptr;
    wxStaticText* m_st_time = nullptr;
    wxStaticText* m_st_status = nullptr;
    wxGridSizer* m_grid = nullptr;
    std::vector<Tile> m_tiles;
    // The header's figures with the widest text each may show, held again at a new scale.
    std::vector<std::pair<wxStaticText*, wxString>> m_figures_widest;

    // Stops so far, read by every station; declared before the run, which keeps its address.
    std::atomic<int> m_stops{0};
    // A drawing of the run is queued and not yet done (set from the run's thread).
    std::atomic<bool> m_tick_queued{false};
    std::unique_ptr<Station_Events> m_events;
    // The last run, kept once it has ended for its figures.
    std::unique_ptr<Station_Run> m_run;
    std::thread m_run_thread;
    bool m_running = false;
    // Every station of the run has ended (set by the run's thread before it queues its end).
    std::atomic<bool> m_run_finished{false};
    std::chrono::steady_clock::time_point m_started;
    std::chrono::steady_clock::time_point m_ended;

    Production_Sounds m_sounds;
    // One timer for every flashing tile, running only while one flashes.
    wxTimer m_flash_timer;
    bool m_flash_lit = false; // the flashing tiles show their flash colour
    std::chrono::steady_clock::time_point m_alarm_sounded;

private:
    wxString Say(Text_Id text, std::initializer_list<std::string> parts = {}) const;
    void Show_Error(const std::string& text);
    void Build_Tiles();
    Tile Make_Tile(size_t index, const Station_Port& slot);
    void Show_Tile(size_t index);
    void Show_Header();
    void Update_Buttons();
    void Paint_Tile(size_t index);
    // Tells the main window which ports the stations run on now (none once they have ended).
    void Tell_Main_Window(bool running);
    // The ports as they lead now: two that lead to one device, or a slot that leads to no serial
    // device, would be refused by the run. Empty when they pass; else the box's text.
    std::string Ports_Refused(const Production_Setup& setup, const std::string& file) const;
    // Stops every station at once and waits for the run's thread (the window's thread waits;
    // the stations only queue events, never wait for it).
    void Stop_At_Once_And_Join();
    void On_Open_Button(wxCommandEvent& event);
    bool Setup_In_Dialog(const Production_Setup& setup, const std::string& setup_file);
    // Lock and the operator's name into the operator's row, the password into the setup's.
    void Add_Lock_Controls(wxSizer* row, wxSizer* setup_row, int gap);
    void Update_Lock_Controls();
    // Asks for a password in a dialog; false when it was cancelled.
    bool Ask_Password(Text_Id prompt, std::string* password);
    void On_Lock_Button(wxCommandEvent& event);
    // The next password waiting, checked off the window's thread; its answer below.
    void Check_Next_Password();
    void On_Password_Checked(bool matches);
    void On_Password_Button(wxCommandEvent& event);
    // The main window as the lock sees it: null when the parent is not one.
    Main_Frame* Main() const;
    void On_Close(wxCloseEvent& event);
    void On_DPI_Changed(wxDPIChangedEvent& event);
};
