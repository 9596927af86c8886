#include "window/production_frame.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

#include "platform/password_hash.h"
#include "protocol/internal_failure.h"
#include "protocol/results.h"
#include "stations/job_digest.h"
#include "stations/pace.h"
#include "window/file_names.h"
#include "window/layout_scale.h"
#include "window/setup_dialog.h"
#include "window/main_frame.h"

namespace
{
using Clock = std::chrono::steady_clock;

// The window as drawn (96 DPI, 100 % text): room for four rows of four tiles.
const wxSize Frame_Size(960, 720);
constexpr int Gap = 6;
constexpr int Tile_Gap = 8;
constexpr int Figure_Gap = 16; // between the figures of the header
// Labels that end in an ellipsis take what the tile gives them; this is their least.
constexpr int Least_Ellipsized_Width = 60;
// The operator's name field: room for a name as a badge gives it.
constexpr int Operator_Width = 140;
// The type of a tile's name and state, and of the setup's name, against the window's own.
constexpr float Name_Type = 2.2f;
constexpr float State_Type = 1.3f;
constexpr float Setup_Type = 1.4f;
// Figures as wide as a long run makes them, so that the layout does not grow as they do.
const char* const Widest_Count = "99999";
const char* const Widest_Yield = "100.0 %";
const char* const Widest_Time = "999:59:59";
// A flashing tile changes colour this often: twice a second each way.
constexpr int Flash_Ms = 250;
// The socket alarm sounds again this long after it last did, until it is acknowledged.
constexpr std::chrono::seconds Alarm_Repeat(5);
// A flash colour that would be the tile's own is shown this much lighter (100: the same).
constexpr int Flash_Lightness = 150;

std::string Utf8(const wxString& text)
{
    return std::string(text.utf8_str());
}

// Sets a label's text (mnemonics kept as characters) when it differs; true when it did.
bool Set_Text(wxStaticText* label, const wxString& text, bool tip = false)
{
    if (label->GetLabelText() == text)
        return false;
    label->SetLabelText(text);
    if (tip)
        label->SetToolTip(text);
    return true;
}

// The size `label` needs for the largest of `texts`: as its font measures them and as the
// toolkit lays them out, whichever is larger (a larger font is laid out as such only once the
// label shows; a Chinese text's fallback font stands a pixel higher than it measures, and a line
// that mixes it with Latin figures a pixel higher again: "写入中 100 %").
wxSize Largest(wxStaticText* label, std::initializer_list<wxString> texts)
{
    const wxString shown = label->GetLabelText();
    wxSize largest;
    for (const wxString& text : texts)
    {
        largest.IncTo(label->GetTextExtent(text) + wxSize(1, 1));
        label->SetLabelText(text);
        label->InvalidateBestSize();
        largest.IncTo(label->GetBestSize());
    }
    label->SetLabelText(shown);
    label->InvalidateBestSize();
    return largest;
}

// A label as large as the largest of `texts`, whatever it shows: a layout made while it is
// empty holds it once it is not.
void Hold_Widest(wxStaticText* label, std::initializer_list<wxString> texts)
{
    label->SetMinSize(Largest(label, texts));
}

// A label of one line that ends in an ellipsis: `width` at least, a line high in either
// language.
void Hold_Line(wxStaticText* label, int width)
{
    label->SetMinSize(wxSize(width, Largest(label, {wxString::FromUTF8("Ag\xE5\x9B\xBD")}).y));
}

wxString Yield_Text(int ok, int failed)
{
    if (ok + failed == 0)
        return "-";
    return wxString::Format("%.1f %%", 100.0 * ok / (ok + failed));
}

wxString Duration_Text(Clock::duration duration)
{
    const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    return wxString::Format("%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

// Every occurrence of `raw` in `text` replaced by `shown`: a message that names a file by the
// system's bytes, named as a box can show it.
std::string Name_Shown(std::string text, const std::string& raw, const std::string& shown)
{
    if (raw.empty() || raw == shown)
        return text;
    for (size_t at = text.find(raw); at != std::string::npos; at = text.find(raw, at + shown.size()))
        text.replace(at, raw.size(), shown);
    return text;
}

// What the stations tell, from their threads and the run's: each queued to the window's
// thread with what it needs copied. Returns at once; the window shows it when its turn comes.
class Production_Events : public Station_Events
{
public:
    Production_Events(Production_Frame& frame, const std::vector<Station_Port>& slots) : m_frame(frame)
    {
        for (const Station_Port& slot : slots)
            m_ports.push_back(slot.port);
    }

    bool Module_Done(const Module_Outcome& outcome, const Unrecorded& unrecorded) override
    {
        Production_Frame& frame = m_frame;
        const size_t index = Index_Of(outcome.port);
        frame.CallAfter([&frame, index, outcome, unrecorded] { frame.On_Module_Done(index, outcome, unrecorded); });
        return true;
    }
    void Socket_Alarm(const Socket_Alarm_Event& alarm, const Unrecorded& unrecorded) override
    {
        Production_Frame& frame = m_frame;
        const size_t index = Index_Of(alarm.port);
        const int failed = alarm.failed_in_a_row;
        frame.CallAfter([&frame, index, failed, unrecorded] { frame.On_Socket_Alarm(index, failed, unrecorded); });
    }
    // The tick draws every tile; a state change on its own draws nothing.
    void State_Changed(const Station&) override {}
    void Stopped_Taking(const std::string& reason) override
    {
        Production_Frame& frame = m_frame;
        frame.CallAfter([&frame, reason] { frame.On_Stopped_Taking(reason); });
    }
    void Not_Started(const std::string& why) override
    {
        Production_Frame& frame = m_frame;
        frame.CallAfter([&frame, why] { frame.On_Not_Started(why); });
    }
    void Finishing_Modules_In_Hand() override
    {
        Production_Frame& frame = m_frame;
        frame.CallAfter([&frame] { frame.On_Finishing(); });
    }
    // One drawing waits in the queue at most: a window that is busy (a box is up) finds one,
    // not a pile. And none while the stations show nothing new (their getters are atomics, read
    // here on the run's thread) but for the header's clock, which moves once a second: sixteen
    // slots waiting for modules wake the window's thread a few times a second less.
    void Tick() override
    {
        const size_t seen = Stations_Seen();
        const auto now = std::chrono::steady_clock::now();
        if (seen == m_last_seen && now - m_last_queued < Clock_Tick)
            return;
        m_last_seen = seen;
        m_last_queued = now;
        if (m_frame.m_tick_queued.exchange(true))
            return;
        Production_Frame& frame = m_frame;
        frame.CallAfter([&frame] {
            frame.m_tick_queued = false;
            frame.Show_Run();
        });
    }
    // The traffic log and the gauge of each station are not shown here: the tiles read their
    // stations' percentages.
    void Log_Line(const std::string&) override {}
    void Progress(int, int) override {}
    void Progress_End() override {}

private:
    // Less than a second, so that the clock never skips one between two ticks.
    static constexpr std::chrono::milliseconds Clock_Tick{800};

    // What the tiles draw from the stations, as one number.
    size_t Stations_Seen() const
    {
        size_t seen = 0;
        if (!m_frame.m_run)
            return seen;
        for (const std::unique_ptr<Station>& station : m_frame.m_run->Stations())
            for (const int part : {static_cast<int>(station->Current_State()), station->Percent(), station->Modules(),
                                   station->Failed()})
                seen = seen * 1000003u + static_cast<size_t>(part) + 1;
        return seen;
    }

    size_t Index_Of(const std::string& port) const
    {
        return static_cast<size_t>(std::find(m_ports.begin(), m_ports.end(), port) - m_ports.begin());
    }

    Production_Frame& m_frame;
    std::vector<std::string> m_ports;
    // The run's thread's own: what the last queued drawing saw, and when.
    size_t m_last_seen = 0;
    std::chrono::steady_clock::time_point m_last_queued;
};
} // namespace

int Tile_Columns(size_t slots)
{
    int columns = 1;
    while (static_cast<size_t>(columns) * static_cast<size_t>(columns) < slots)
        ++columns;
    return columns;
}

wxColour Tile_Colour(Tile_Look look)
{
    switch (look)
    {
    case Tile_Look::Idle: return wxColour(225, 225, 225);
    case Tile_Look::Waiting: return wxColour(250, 250, 250);
    case Tile_Look::Working: return wxColour(175, 205, 245);
    case Tile_Look::Done: return wxColour(110, 200, 110);
    case Tile_Look::Failed: return wxColour(235, 95, 95);
    case Tile_Look::Alarm: return wxColour(255, 160, 40);
    }
    return wxColour(225, 225, 225);
}

Production_Frame::Production_Frame(wxWindow* parent, Language_Id language)
try
    : wxFrame(parent, wxID_ANY, wxString::FromUTF8(Text(Text_Id::Production_Title, language)), wxDefaultPosition,
              wxDefaultSize, wxDEFAULT_FRAME_STYLE, "production"),
      m_language(language)
{
    const Layout_Scale scale = Layout_Scale::For(this);
    const int gap = scale.Scaled(Gap);
    m_panel = new wxPanel(this, wxID_ANY);
    auto* panel_sizer = new wxBoxSizer(wxVERTICAL);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_btn_open = new wxButton(m_panel, wxID_ANY, Say(Text_Id::Production_Open_Setup));
    m_btn_start = new wxButton(m_panel, wxID_ANY, Say(Text_Id::Production_Start));
    // Sized for the second stop's label, so that it keeps its size when the label changes.
    m_btn_stop = new wxButton(m_panel, wxID_ANY, Say(Text_Id::Production_Stop_Now));
    m_btn_stop->SetMinSize(m_btn_stop->GetBestSize());
    m_btn_stop->SetLabel(Say(Text_Id::Production_Stop));
    m_btn_new_setup = new wxButton(m_panel, wxID_ANY, Say(Text_Id::Production_New_Setup));
    m_btn_edit_setup = new wxButton(m_panel, wxID_ANY, Say(Text_Id::Production_Edit_Setup));
    // The operator's controls on the first row, the supervisor's (the setup) on the second: one
    // row would not fit the window as drawn.
    for (wxButton* button : {m_btn_start, m_btn_stop})
        buttons->Add(button, 0, wxRIGHT, gap);
    auto* setup_buttons = new wxBoxSizer(wxHORIZONTAL);
    for (wxButton* button : {m_btn_open, m_btn_new_setup, m_btn_edit_setup})
        setup_buttons->Add(button, 0, wxRIGHT, gap);
    Add_Lock_Controls(buttons, setup_buttons, gap);
    panel_sizer->Add(buttons, 0, wxLEFT | wxRIGHT | wxTOP, gap);
    panel_sizer->Add(setup_buttons, 0, wxALL, gap);

    m_st_setup = new wxStaticText(m_panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  wxST_ELLIPSIZE_END);
    m_st_setup->SetFont(m_st_setup->GetFont().Scaled(Setup_Type).Bold());
    Hold_Line(m_st_setup, scale.Scaled(Least_Ellipsized_Width));
    panel_sizer->Add(m_st_setup, 0, wxEXPAND | wxLEFT | wxRIGHT, gap);

    auto* totals = new wxBoxSizer(wxHORIZONTAL);
    const std::string count = Widest_Count;
    const struct
    {
        wxStaticText** label;
        wxString widest;
    } figures[] = {
        {&m_st_modules, Say(Text_Id::Production_Modules, {count})},
        {&m_st_ok, Say(Text_Id::Production_Ok, {count})},
        {&m_st_failed, Say(Text_Id::Production_Failed, {count})},
        {&m_st_yield, Say(Text_Id::Production_Yield, {Widest_Yield})},
        {&m_st_an_hour, Say(Text_Id::Production_An_Hour, {count})},
        {&m_st_time, Say(Text_Id::Production_Time, {Widest_Time})},
    };
    for (const auto& figure : figures)
    {
        auto* label = new wxStaticText(m_panel, wxID_ANY, wxEmptyString);
        Hold_Widest(label, {figure.widest});
        m_figures_widest.emplace_back(label, figure.widest);
        totals->Add(label, 0, wxRIGHT, scale.Scaled(Figure_Gap));
        *figure.label = label;
    }
    panel_sizer->Add(totals, 0, wxALL, gap);

    m_st_status = new wxStaticText(m_panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                   wxST_ELLIPSIZE_END);
    Hold_Line(m_st_status, scale.Scaled(Least_Ellipsized_Width));
    panel_sizer->Add(m_st_status, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);

    m_grid = new wxGridSizer(1, 1, scale.Scaled(Tile_Gap), scale.Scaled(Tile_Gap));
    panel_sizer->Add(m_grid, 1, wxEXPAND | wxALL, gap);
    m_panel->SetSizer(panel_sizer);

    auto* frame_sizer = new wxBoxSizer(wxVERTICAL);
    frame_sizer->Add(m_panel, 1, wxEXPAND);
    SetSizer(frame_sizer);
    SetSize(scale.Scaled(Frame_Size));

    m_btn_open->Bind(wxEVT_BUTTON, &Production_Frame::On_Open_Button, this);
    m_btn_new_setup->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { New_Setup(); });
    m_btn_edit_setup->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Edit_Setup(); });
    m_btn_start->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Start_Run(); });
    m_btn_stop->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Stop_Run(); });
    Bind(wxEVT_CLOSE_WINDOW, &Production_Frame::On_Close, this);
    Bind(wxEVT_DPI_CHANGED, &Production_Frame::On_DPI_Changed, this);
    m_flash_timer.SetOwner(this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Flash(); }, m_flash_timer.GetId());
    // A sound that cannot be heard is said once; the run goes on without it.
    m_sounds.On_Trouble([this](Text_Id why) { Set_Text(m_st_status, Say(why), true); });

    Set_Text(m_st_setup, Say(Text_Id::Production_No_Setup), true);
    Show_Header();
    Update_Buttons();
    Layout();
}
P8_INTERNAL_FAILURE

Production_Frame::~Production_Frame()
{
    // A window destroyed without a close request (its parent went) must not leave the stations
    // running on it.
    m_flash_timer.Stop();
    const bool was_running = m_running;
    Stop_At_Once_And_Join();
    if (was_running)
        Tell_Main_Window(false);
    // A password being checked: its answer is queued to a window that is going; one check is
    // bounded by the iterations a setup may hold.
    if (m_unlock_thread.joinable())
        m_unlock_thread.join();
}

wxString Production_Frame::Say(Text_Id text, std::initializer_list<std::string> parts) const
{
    return wxString::FromUTF8(::Say(m_language, text, parts));
}

void Production_Frame::Show_Error(const std::string& text)
{
    wxMessageDialog box(this, wxString::FromUTF8(text), Say(Text_Id::Caption_Error), wxOK | wxICON_ERROR);
    box.ShowModal();
}

std::string Production_Frame::Ports_Refused(const Production_Setup& setup, const std::string& file) const
{
    std::vector<std::string> ports;
    for (const Station_Port& slot : setup.slots)
        ports.push_back(slot.port);
    const std::string refused = Check_Station_Ports(ports, m_language, true);
    return refused.empty() ? refused : file + ": " + refused;
}

bool Production_Frame::Open_Setup(const std::string& file_name)
try
{
    const std::string file = Utf8(Shown_File_Name(file_name));
    if (m_locked)
    {
        Show_Error(::Say(m_language, Text_Id::Production_Locked_Not_Opened, {file}));
        return false;
    }
    // The run reads the setup, the record and the tiles until it ends.
    if (m_running)
    {
        Show_Error(::Say(m_language, Text_Id::Production_Not_While_Running, {file}));
        return false;
    }
    auto setup = std::make_unique<Production_Setup>();
    std::string error;
    if (!Read_Setup(file_name, setup.get(), &error, m_language))
    {
        Show_Error(Name_Shown(error, file_name, file));
        return false;
    }
    if (const std::string refused = Ports_Refused(*setup, file); !refused.empty())
    {
        Show_Error(refused);
        return false;
    }
    // A record that cannot be kept is known before the first module, as with the
    // command-line tool; only a file on a disk is a record.
    auto record = std::make_unique<Record_File>();
    if (!setup->record_file.empty())
    {
        const std::string shown_record = Name_Shown(setup->record_file, file_name, file);
        switch (record->Open(setup->record_file))
        {
        case Record_File::Opened::Yes:
            break;
        case Record_File::Opened::Not_A_File:
            Show_Error(file + ": " + ::Say(m_language, Text_Id::Cli_The_Record_Must_Be_A_File, {shown_record}));
            return false;
        case Record_File::Opened::No:
            Show_Error(file + ": " + ::Say(m_language, Text_Id::Cli_Cannot_Open_The_Record_File) + shown_record);
            return false;
        }
    }
    // The last run's stations write to the old record: they go before it.
    m_run.reset();
    m_events.reset();
    m_record = std::move(record);
    m_setup = std::move(setup);
    m_setup_file = file_name;
    Set_Text(m_st_setup, wxString::FromUTF8(m_setup->name), true);
    Set_Text(m_st_status, wxEmptyString);
    Build_Tiles();
    Update_Buttons();
    Write_Audit(Audit_Event::Setup);
    return true;
}
P8_INTERNAL_FAILURE

void Production_Frame::Build_Tiles()
try
{
    m_grid->Clear(true);
    m_tiles.clear();
    const size_t slots = m_setup ? m_setup->slots.size() : 0;
    const int columns = Tile_Columns(slots);
    m_grid->SetCols(columns);
    m_grid->SetRows(static_cast<int>((slots + columns - 1) / std::max(columns, 1)));
    for (size_t i = 0; i < slots; ++i)
    {
        m_tiles.push_back(Make_Tile(i, m_setup->slots[i]));
        m_grid->Add(m_tiles.back().panel, 1, wxEXPAND);
    }
    Show_Run();
    // The window holds every tile whole: at least as large as they need, and larger if it was.
    m_panel->Layout();
    const wxSize least = GetSizer()->ComputeFittingWindowSize(this);
    SetMinSize(least);
    wxSize size = GetSize();
    size.IncTo(least);
    SetSize(size);
    Layout();
}
P8_INTERNAL_FAILURE

Production_Frame::Tile Production_Frame::Make_Tile(size_t index, const Station_Port& slot)
{
    const Layout_Scale scale = Layout_Scale::For(this);
    const int gap = scale.Scaled(Gap);
    const int least = scale.Scaled(Least_Ellipsized_Width);
    Tile tile;
    tile.panel = new wxPanel(m_panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE);
    wxPanel* panel = tile.panel;
    auto* sizer = new wxBoxSizer(wxVERTICAL);

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    tile.name = new wxStaticText(panel, wxID_ANY, wxEmptyString);
    tile.name->SetFont(tile.name->GetFont().Scaled(Name_Type).Bold());
    Set_Text(tile.name, wxString::FromUTF8(slot.name.empty() ? slot.port : slot.name));
    // From the font itself: the toolkit tells the size of a larger font only once it shows it.
    Hold_Widest(tile.name, {tile.name->GetLabelText()});
    top->Add(tile.name, 0, wxALIGN_BOTTOM | wxRIGHT, gap);
    tile.port = new wxStaticText(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                 wxST_ELLIPSIZE_MIDDLE | wxALIGN_RIGHT);
    Hold_Line(tile.port, least);
    Set_Text(tile.port, wxString::FromUTF8(slot.port), true);
    top->Add(tile.port, 1, wxALIGN_BOTTOM);
    sizer->Add(top, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, gap);

    tile.state = new wxStaticText(panel, wxID_ANY, wxEmptyString);
    tile.state->SetFont(tile.state->GetFont().Scaled(State_Type).Bold());
    Hold_Widest(tile.state, {Say(Text_Id::Production_Not_Started), Say(Text_Id::Production_Waiting),
                             Say(Text_Id::Production_Writing, {"100"}), Say(Text_Id::Production_Verifying),
                             Say(Text_Id::Production_Done_Take_Away), Say(Text_Id::Production_Failed_Take_Away),
                             Say(Text_Id::Production_Ended)});
    sizer->Add(tile.state, 0, wxLEFT | wxRIGHT | wxTOP, gap);

    tile.reason = new wxStaticText(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                   wxST_ELLIPSIZE_END);
    Hold_Line(tile.reason, least);
    sizer->Add(tile.reason, 0, wxEXPAND | wxLEFT | wxRIGHT, gap);

    tile.counts = new wxStaticText(panel, wxID_ANY, wxEmptyString);
    Hold_Widest(tile.counts, {Say(Text_Id::Production_Slot_Counts, {Widest_Count, Widest_Count, Widest_Yield})});
    sizer->Add(tile.counts, 0, wxLEFT | wxRIGHT | wxTOP, gap);

    // The alarm's row keeps its room when there is none: a tile does not jump when one comes.
    auto* alarm_row = new wxBoxSizer(wxHORIZONTAL);
    tile.alarm = new wxStaticText(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  wxST_ELLIPSIZE_END);
    tile.alarm->SetFont(tile.alarm->GetFont().Bold());
    Hold_Line(tile.alarm, least);
    alarm_row->Add(tile.alarm, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT | wxRESERVE_SPACE_EVEN_IF_HIDDEN, gap);
    tile.acknowledge = new wxButton(panel, wxID_ANY, Say(Text_Id::Production_Acknowledge));
    tile.acknowledge->Bind(wxEVT_BUTTON, [this, index](wxCommandEvent&) { Acknowledge_Alarm(index); });
    alarm_row->Add(tile.acknowledge, 0, wxALIGN_CENTER_VERTICAL | wxRESERVE_SPACE_EVEN_IF_HIDDEN);
    tile.alarm->Hide();
    tile.acknowledge->Hide();
    sizer->Add(alarm_row, 0, wxEXPAND | wxALL, gap);

    // A click anywhere on the tile acknowledges its failure; its labels take the click too.
    panel->Bind(wxEVT_LEFT_DOWN, [this, index](wxMouseEvent& event) {
        event.Skip();
        Acknowledge_Tile(index);
    });
    for (wxStaticText* label : {tile.name, tile.port, tile.state, tile.reason, tile.counts, tile.alarm})
        label->Bind(wxEVT_LEFT_DOWN, [this, index](wxMouseEvent& event) {
            event.Skip();
            Acknowledge_Tile(index);
        });

    panel->SetSizer(sizer);
    panel->SetBackgroundColour(Tile_Colour(tile.look));
    return tile;
}

void Production_Frame::Show_Tile(size_t index)
try
{
    Tile& tile = m_tiles[index];
    const Station* station =
        m_run && index < m_run->Stations().size() ? m_run->Stations()[index].get() : nullptr;
    wxString state = Say(Text_Id::Production_Not_Started);
    wxString reason;
    Tile_Look look = Tile_Look::Idle;
    int modules = 0;
    int failed = 0;
    Tile::Shown now;
    now.told = tile.told;
    if (station)
    {
        now.state = static_cast<int>(station->Current_State());
        now.percent = station->Percent();
        now.modules = station->Modules();
        now.failed = station->Failed();
    }
    if (tile.shown && *tile.shown == now)
        return;
    if (station)
    {
        modules = now.modules;
        failed = now.failed;
        switch (static_cast<Station::State>(now.state))
        {
        case Station::State::Waiting:
            state = Say(Text_Id::Production_Waiting);
            look = Tile_Look::Waiting;
            break;
        case Station::State::Working:
            state = Say(Text_Id::Production_Writing, {std::to_string(now.percent)});
            look = Tile_Look::Working;
            break;
        case Station::State::Verifying:
            state = Say(Text_Id::Production_Verifying);
            look = Tile_Look::Working;
            break;
        case Station::State::Take_Away:
            state = Say(tile.told.last_ok ? Text_Id::Production_Done_Take_Away : Text_Id::Production_Failed_Take_Away);
            look = tile.told.last_ok ? Tile_Look::Done : Tile_Look::Failed;
            if (!tile.told.last_ok)
                reason = wxString::FromUTF8(tile.told.last_message);
            break;
        case Station::State::Finished:
            state = Say(Text_Id::Production_Ended);
            break;
        }
    }
    // A module cut short by the second stop is neither ok nor failed, as in the report.
    const int ok = modules - failed;
    failed -= std::min(failed, tile.told.stopped);
    if (tile.told.alarm_pending)
        look = Tile_Look::Alarm;
    // A failure's flash ends when the next module is in hand: the slot was without one since.
    if (station && tile.told.failure_flashing)
    {
        const Station::State now = station->Current_State();
        if (now == Station::State::Waiting || now == Station::State::Take_Away)
            tile.told.between_modules = true;
        else if (tile.told.between_modules && (now == Station::State::Working || now == Station::State::Verifying))
            tile.told.failure_flashing = false;
    }

    bool changed = Set_Text(tile.state, state);
    changed |= Set_Text(tile.reason, reason, true);
    changed |= Set_Text(tile.counts, Say(Text_Id::Production_Slot_Counts, {std::to_string(ok), std::to_string(failed),
                                                                           Utf8(Yield_Text(ok, failed))}));
    // The port, and for a slot the device it led to at the last module.
    const std::string& port = m_setup->slots[index].port;
    std::string led_to = tile.told.device.empty() ? port : port + " (" + tile.told.device + ")";
    // And the unit's serial number, which the operator finds on the module's label.
    if (!tile.told.serial.empty())
        led_to = ::Say(m_language, Text_Id::Production_Tile_Serial, {led_to, tile.told.serial});
    changed |= Set_Text(tile.port, wxString::FromUTF8(led_to), true);
    changed |= Set_Text(tile.alarm, tile.told.alarm_pending ? Say(Text_Id::Production_Socket_Alarm,
                                                             {std::to_string(tile.told.alarm_failures)})
                                                       : wxString(),
                        true);
    if (tile.alarm->IsShown() != tile.told.alarm_pending)
    {
        tile.alarm->Show(tile.told.alarm_pending);
        tile.acknowledge->Show(tile.told.alarm_pending);
        changed = true;
    }
    tile.look = look;
    Paint_Tile(index);
    if (changed)
        tile.panel->Layout();
    tile.shown = std::move(now);
}
P8_INTERNAL_FAILURE

wxColour Production_Frame::Shown_Colour(size_t index) const
{
    const Tile& tile = m_tiles[index];
    const wxColour own = Tile_Colour(tile.look);
    if (!Flashing(tile) || !m_flash_lit)
        return own;
    const wxColour flash = Tile_Colour(tile.told.alarm_pending ? Tile_Look::Alarm : Tile_Look::Failed);
    return flash == own ? own.ChangeLightness(Flash_Lightness) : flash;
}

void Production_Frame::Paint_Tile(size_t index)
{
    Tile& tile = m_tiles[index];
    const wxColour colour = Shown_Colour(index);
    if (tile.panel->GetBackgroundColour() != colour)
    {
        tile.panel->SetBackgroundColour(colour);
        tile.panel->Refresh();
    }
    if (Flashing(tile) && !m_flash_timer.IsRunning())
        m_flash_timer.Start(Flash_Ms);
}

void Production_Frame::Flash()
try
{
    bool flashing = false;
    bool alarm = false;
    for (const Tile& tile : m_tiles)
    {
        flashing |= Flashing(tile);
        alarm |= tile.told.alarm_pending;
    }
    // Nothing flashes: the timer rests, and the tiles show their own colours from the next flash on.
    m_flash_lit = flashing && !m_flash_lit;
    if (!flashing)
        m_flash_timer.Stop();
    for (size_t i = 0; i < m_tiles.size(); ++i)
        Paint_Tile(i);
    if (alarm && m_setup && Clock::now() - m_alarm_sounded >= Alarm_Repeat)
    {
        m_alarm_sounded = Clock::now();
        m_sounds.Play(Production_Sound::Alarm, m_setup->sounds);
    }
}
P8_INTERNAL_FAILURE

void Production_Frame::Tell_Main_Window(bool running)
{
    // Through the parent, whoever opened this window; a parent that is going is no Main_Frame
    // any more.
    if (auto* main_frame = dynamic_cast<Main_Frame*>(GetParent()))
        main_frame->Set_Production_Ports(running && m_setup ? m_setup->slots : std::vector<Station_Port>());
}

void Production_Frame::Show_Header()
try
{
    int modules = 0;
    int ok = 0;
    int failed = 0;
    for (size_t i = 0; m_run && i < m_run->Stations().size(); ++i)
    {
        const Station& station = *m_run->Stations()[i];
        const int station_modules = station.Modules();
        const int station_failed = station.Failed();
        modules += station_modules;
        ok += station_modules - station_failed;
        failed += station_failed - (i < m_tiles.size() ? std::min(station_failed, m_tiles[i].told.stopped) : 0);
    }
    const Clock::duration elapsed =
        m_run ? (m_running ? Clock::now() : m_ended) - m_started : Clock::duration::zero();
    // The pace as a report of the record gives it: the run's modules over the time since its start.
    const std::optional<double> pace = Modules_An_Hour(modules, std::chrono::duration<double>(elapsed).count());
    const wxString an_hour = pace ? wxString::Format("%ld", std::lround(*pace)) : wxString("-");

    bool changed = Set_Text(m_st_modules, Say(Text_Id::Production_Modules, {std::to_string(modules)}));
    changed |= Set_Text(m_st_ok, Say(Text_Id::Production_Ok, {std::to_string(ok)}));
    changed |= Set_Text(m_st_failed, Say(Text_Id::Production_Failed, {std::to_string(failed)}));
    changed |= Set_Text(m_st_yield, Say(Text_Id::Production_Yield, {Utf8(Yield_Text(ok, failed))}));
    changed |= Set_Text(m_st_an_hour, Say(Text_Id::Production_An_Hour, {Utf8(an_hour)}));
    changed |= Set_Text(m_st_time, Say(Text_Id::Production_Time, {Utf8(Duration_Text(elapsed))}));
    // The figures are held at their widest: a new figure needs a new layout only where one has
    // outgrown that (the time after 999 hours). A layout of sixteen tiles every second would be
    // most of what the window does while the stations wait.
    bool outgrown = false;
    for (size_t i = 0; changed && i < m_figures_widest.size(); ++i)
        outgrown |= m_figures_widest[i].first->GetBestSize().x > m_figures_widest[i].first->GetMinSize().x;
    if (outgrown)
        m_panel->Layout();
}
P8_INTERNAL_FAILURE

void Production_Frame::Show_Run()
try
{
    Show_Header();
    for (size_t i = 0; i < m_tiles.size(); ++i)
        Show_Tile(i);
}
P8_INTERNAL_FAILURE

void Production_Frame::Update_Buttons()
try
{
    m_btn_open->Enable(Setup_Changes_Allowed());
    m_btn_new_setup->Enable(Setup_Changes_Allowed());
    m_btn_edit_setup->Enable(Setup_Changes_Allowed() && m_setup != nullptr);
    m_btn_start->Enable(!m_running && m_setup != nullptr);
    m_btn_stop->Enable(m_running && m_stops.load() < 2);
    const bool stopping = m_running && m_stops.load() >= 1;
    m_btn_stop->SetLabel(Say(stopping ? Text_Id::Production_Stop_Now : Text_Id::Production_Stop));
    Update_Lock_Controls();
}
P8_INTERNAL_FAILURE

void Production_Frame::Start_Run()
try
{
    if (m_running || !m_setup)
        return;
    // Where the ports lead may have changed since the setup was opened.
    if (const std::string refused = Ports_Refused(*m_setup, Utf8(Shown_File_Name(m_setup_file))); !refused.empty())
    {
        Show_Error(refused);
        return;
    }
    // The record and every slot are this run's, machine-wide, until it has ended: refused while
    // another program's run holds either, and a command of another program on a slot is refused.
    const std::string shown_setup = Utf8(Shown_File_Name(m_setup_file));
    std::string refused =
        m_claims.Take_Ports(m_setup->slots, m_setup->record_file, {0, "p8r5262-utility", shown_setup}, m_language);
    if (refused.empty() && !m_setup->record_file.empty())
        refused = m_claims.Take_Record(*m_record, Utf8(Shown_File_Name(m_setup->record_file)), m_language);
    if (!refused.empty())
    {
        Show_Error(shown_setup + ": " + refused);
        return;
    }
    // The start is in the record before any module, or the run does not start.
    if (!Write_Audit(Audit_Event::Start))
    {
        m_claims.Release();
        return;
    }
    Station_Job job = m_setup->job;
    job.repeat = true;
    job.sha256 = Job_Digest(job);
    m_run.reset();
    m_stops = 0;
    m_run_finished = false;
    for (Tile& tile : m_tiles)
        tile.told = Tile::Told();
    // A module the last run finished and the operator left in its socket: its station waits
    // until it is taken away, and its tile says what became of it then.
    std::map<std::string, Previous_Module> previous = Previous_Modules(m_setup->record_file, m_setup->slots);
    for (size_t i = 0; i < m_tiles.size(); ++i)
        if (const auto found = previous.find(Record_Station_Key(m_setup->slots[i])); found != previous.end())
        {
            m_tiles[i].told.last_ok = found->second.ok;
            m_tiles[i].told.last_message = found->second.message;
        }
    m_events = std::make_unique<Production_Events>(*this, m_setup->slots);
    m_run = std::make_unique<Station_Run>(Station_Run_Options{m_setup->slots, job, m_language, &m_stops,
                                                              m_record.get(), m_describe, std::move(previous)},
                                          *m_events);
    m_started = Clock::now();
    m_ended = m_started;
    Station_Run* run = m_run.get();
    try
    {
        m_run_thread = std::thread([this, run] {
            try
            {
                run->Run();
            }
            catch (const std::exception& failure)
            {
                const std::string why = failure.what();
                CallAfter([this, why] { On_Not_Started(why); });
            }
            m_run_finished = true;
            CallAfter([this] { On_Run_Ended(); });
        });
    }
    catch (const std::system_error& failure)
    {
        m_run.reset();
        m_claims.Release();
        Show_Error(failure.what());
        return;
    }
    m_running = true;
    Tell_Main_Window(true);
    Set_Text(m_st_status, Say(Text_Id::Production_Running), true);
    Show_Run();
    Update_Buttons();
}
P8_INTERNAL_FAILURE

void Production_Frame::Stop_Run()
try
{
    if (!m_running || m_stops.load() >= 2)
        return;
    // Told before the stations act on it: the stop stands before the modules it cut short.
    Write_Audit(m_stops.load() == 0 ? Audit_Event::Stop : Audit_Event::Stop_Now);
    ++m_stops;
    Update_Buttons();
}
P8_INTERNAL_FAILURE

void Production_Frame::Stop_At_Once_And_Join()
{
    m_stops = 2;
    if (m_run_thread.joinable())
        m_run_thread.join();
    m_running = false;
    m_claims.Release();
}

void Production_Frame::Acknowledge_Alarm(size_t index)
try
{
    if (index >= m_tiles.size())
        return;
    m_tiles[index].told.alarm_pending = false;
    m_tiles[index].told.failure_flashing = false;
    Show_Tile(index);
}
P8_INTERNAL_FAILURE

void Production_Frame::Apply_Scale()
try
{
    const Layout_Scale scale = Layout_Scale::For(this);
    const int least = scale.Scaled(Least_Ellipsized_Width);
    m_btn_stop->SetMinSize(wxDefaultSize);
    const wxString stop_label = m_btn_stop->GetLabel();
    m_btn_stop->SetLabel(Say(Text_Id::Production_Stop_Now));
    m_btn_stop->InvalidateBestSize();
    m_btn_stop->SetMinSize(m_btn_stop->GetBestSize());
    m_btn_stop->SetLabel(stop_label);
    for (wxButton* button : {m_btn_open, m_btn_new_setup, m_btn_edit_setup, m_btn_start, m_btn_password})
        button->InvalidateBestSize();
    // "Unlock..." is the lock button's longer label: it keeps that size whichever it shows.
    const wxString lock_label = m_btn_lock->GetLabel();
    m_btn_lock->SetMinSize(wxDefaultSize);
    m_btn_lock->SetLabel(Say(Text_Id::Production_Unlock));
    m_btn_lock->InvalidateBestSize();
    m_btn_lock->SetMinSize(m_btn_lock->GetBestSize());
    m_btn_lock->SetLabel(lock_label);
    m_tc_operator->SetMinSize(wxSize(scale.Scaled(Operator_Width), -1));
    for (const auto& [label, widest] : m_figures_widest)
        Hold_Widest(label, {widest});
    Hold_Line(m_st_setup, least);
    Hold_Line(m_st_status, least);
    m_grid->SetHGap(scale.Scaled(Tile_Gap));
    m_grid->SetVGap(scale.Scaled(Tile_Gap));

    std::vector<Tile::Told> told;
    for (const Tile& tile : m_tiles)
        told.push_back(tile.told);
    // The least size the tiles need is taken anew: a smaller scale may need less.
    SetMinSize(wxDefaultSize);
    Build_Tiles();
    for (size_t i = 0; i < told.size() && i < m_tiles.size(); ++i)
        m_tiles[i].told = told[i];
    Show_Run();
    Layout();
}
P8_INTERNAL_FAILURE

void Production_Frame::On_DPI_Changed(wxDPIChangedEvent& event)
try
{
    // wxWidgets gives the window the fonts and the size of the new screen after this handler;
    // the layout follows them after that.
    CallAfter([this] { Apply_Scale(); });
    event.Skip();
}
P8_INTERNAL_FAILURE

void Production_Frame::Acknowledge_Tile(size_t index)
try
{
    if (index >= m_tiles.size() || !m_tiles[index].told.failure_flashing)
        return;
    m_tiles[index].told.failure_flashing = false;
    Paint_Tile(index);
}
P8_INTERNAL_FAILURE

void Production_Frame::On_Module_Done(size_t index, const Module_Outcome& outcome, const Unrecorded& unrecorded)
try
{
    if (index < m_tiles.size())
    {
        Tile& tile = m_tiles[index];
        tile.told.last_ok = outcome.exit_status == Exit_Success;
        // One line in the tile: an internal failure's text has line breaks.
        tile.told.last_message = outcome.message;
        std::replace_if(
            tile.told.last_message.begin(), tile.told.last_message.end(),
            [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
        tile.told.device = outcome.device;
        tile.told.serial = outcome.unit.serial;
        if (outcome.exit_status == Exit_Stopped)
            ++tile.told.stopped;
        // Heard and seen: a failure flashes until acknowledged or the next module; a module
        // the second stop cut short is neither passed nor failed, and says nothing.
        const Setup_Sounds switches = m_setup ? m_setup->sounds : Setup_Sounds();
        if (outcome.exit_status == Exit_Success)
        {
            tile.told.failure_flashing = false;
            m_sounds.Play(Production_Sound::Pass, switches);
        }
        else if (outcome.exit_status != Exit_Stopped)
        {
            tile.told.failure_flashing = true;
            tile.told.between_modules = false;
            m_sounds.Play(Production_Sound::Failed, switches);
        }
        // The module's own end at once: the tile says whether to take it away now, and the
        // header counts it.
        Show_Tile(index);
        Show_Header();
    }
    if (!unrecorded.Empty())
        Set_Text(m_st_status, wxString::FromUTF8(Unrecorded_Text(unrecorded, m_language)), true);
}
P8_INTERNAL_FAILURE

void Production_Frame::On_Socket_Alarm(size_t index, int failed_in_a_row, const Unrecorded& unrecorded)
try
{
    if (index < m_tiles.size())
    {
        m_tiles[index].told.alarm_pending = true;
        m_tiles[index].told.alarm_failures = failed_in_a_row;
        m_alarm_sounded = Clock::now();
        m_sounds.Play(Production_Sound::Alarm, m_setup ? m_setup->sounds : Setup_Sounds());
        Show_Tile(index);
    }
    if (!unrecorded.Empty())
        Set_Text(m_st_status, wxString::FromUTF8(Unrecorded_Text(unrecorded, m_language)), true);
}
P8_INTERNAL_FAILURE

void Production_Frame::On_Stopped_Taking(const std::string& reason)
try
{
    Set_Text(m_st_status, wxString::FromUTF8(reason), true);
    Show_Error(reason);
}
P8_INTERNAL_FAILURE

void Production_Frame::On_Not_Started(const std::string& why)
try
{
    Set_Text(m_st_status, wxString::FromUTF8(why), true);
    Show_Error(why);
}
P8_INTERNAL_FAILURE

void Production_Frame::On_Finishing()
try
{
    Set_Text(m_st_status, Say(Text_Id::Production_Finishing), true);
}
P8_INTERNAL_FAILURE

void Production_Frame::On_Run_Ended()
try
{
    // Queued by the run's thread as its last act: the join returns at once. A run stopped by
    // the window's close is joined already.
    if (m_run_thread.joinable())
        m_run_thread.join();
    if (!m_running)
        return;
    m_running = false;
    // After the stations' last line: the record says when the line ran.
    Write_Audit(Audit_Event::End);
    m_claims.Release();
    Tell_Main_Window(false);
    m_ended = Clock::now();
    // A reason the stations stopped for stays; otherwise the run simply ended.
    const wxString status = m_st_status->GetLabelText();
    if (status == Say(Text_Id::Production_Running) || status == Say(Text_Id::Production_Finishing))
        Set_Text(m_st_status, Say(Text_Id::Production_Run_Ended), true);
    Show_Run();
    Update_Buttons();
}
P8_INTERNAL_FAILURE

void Production_Frame::On_Open_Button(wxCommandEvent&)
try
{
    if (m_locked)
        return;
    wxFileDialog dialog(this, Dialog_Title(Say(Text_Id::Production_Open_Setup)), wxEmptyString, wxEmptyString,
                        Say(Text_Id::Filter_Setups) + "|*.json", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() == wxID_OK)
        Open_Setup(Chosen_File(dialog));
}
P8_INTERNAL_FAILURE

void Production_Frame::On_Close(wxCloseEvent& event)
try
{
    // A locked line stays up (the main window's close asks through this one): only the
    // system's own close, which cannot be refused, takes it down.
    if (m_locked && event.CanVeto())
    {
        Show_Error(::Say(m_language, Text_Id::Production_Locked_Not_Closed));
        event.Veto();
        return;
    }
    if (m_running)
    {
        if (event.CanVeto())
        {
            wxMessageDialog ask(this, Say(Text_Id::Production_Ask_Close), Say(Text_Id::Production_Title),
                                wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
            if (ask.ShowModal() != wxID_YES)
            {
                event.Veto();
                return;
            }
        }
    }
    // Asked again after the box: a run that ended by itself while it was open (after a first
    // Stop) was not stopped by this close, and the record says only what happened.
    if (m_running)
    {
        if (m_stops.load() < 2 && !m_run_finished.load())
            Write_Audit(Audit_Event::Stop_Now);
        Stop_At_Once_And_Join();
        Write_Audit(Audit_Event::End);
        Tell_Main_Window(false);
    }
    if (m_locked)
    {
        m_locked = false;
        if (Main_Frame* main = Main())
            main->Set_Operator_Lock(false);
    }
    event.Skip();
}
P8_INTERNAL_FAILURE

bool Production_Frame::New_Setup()
try
{
    return Setup_In_Dialog(Production_Setup(), std::string());
}
P8_INTERNAL_FAILURE

bool Production_Frame::Edit_Setup()
try
{
    return m_setup && Setup_In_Dialog(*m_setup, m_setup_file);
}
P8_INTERNAL_FAILURE

bool Production_Frame::Setup_In_Dialog(const Production_Setup& setup, const std::string& setup_file)
{
    // The buttons are off while a change is not allowed; a call that comes all the same changes
    // nothing.
    if (!Setup_Changes_Allowed())
        return false;
    Setup_Dialog dialog(this, m_language, setup, setup_file,
                        m_window_config ? m_window_config() : std::optional<Profile>());
    if (dialog.ShowModal() != wxID_OK || dialog.Saved_File().empty())
        return false;
    // The saved file, read and checked as any setup opened: what the window shows is the file.
    return Open_Setup(dialog.Saved_File());
}
Main_Frame* Production_Frame::Main() const
{
    return dynamic_cast<Main_Frame*>(GetParent());
}

void Production_Frame::Add_Lock_Controls(wxSizer* row, wxSizer* setup_row, int gap)
{
    // Sized for "Unlock...", so that the button keeps its size when its label changes.
    m_btn_lock = new wxButton(m_panel, wxID_ANY, Say(Text_Id::Production_Unlock));
    m_btn_lock->SetMinSize(m_btn_lock->GetBestSize());
    m_btn_lock->SetLabel(Say(Text_Id::Production_Lock));
    m_btn_password = new wxButton(m_panel, wxID_ANY, Say(Text_Id::Production_Supervisor_Password));
    row->Add(m_btn_lock, 0, wxRIGHT, gap);
    setup_row->Add(m_btn_password, 0, wxRIGHT, gap);
    auto* label = new wxStaticText(m_panel, wxID_ANY, Say(Text_Id::Production_Operator));
    row->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, gap);
    // Typed freely, locked or not: each audit line takes it as it is then.
    m_tc_operator = new wxTextCtrl(m_panel, wxID_ANY);
    m_tc_operator->SetMinSize(wxSize(Layout_Scale::For(this).Scaled(Operator_Width), -1));
    row->Add(m_tc_operator, 0, wxALIGN_CENTER_VERTICAL);
    m_btn_lock->Bind(wxEVT_BUTTON, &Production_Frame::On_Lock_Button, this);
    m_btn_password->Bind(wxEVT_BUTTON, &Production_Frame::On_Password_Button, this);
}

void Production_Frame::Update_Lock_Controls()
{
    const bool hashed = m_setup && !m_setup->supervisor.empty();
    m_btn_lock->Enable((m_locked || hashed) && !m_unlock_checking);
    m_btn_lock->SetLabel(Say(m_locked ? Text_Id::Production_Unlock : Text_Id::Production_Lock));
    m_btn_password->Enable(!m_locked && m_setup);
    if (m_locked)
        m_btn_open->Disable();
}

bool Production_Frame::Write_Audit(Audit_Event event)
try
{
    if (!m_setup || !m_record)
        return true;
    const Audit audit{event, Utf8(m_tc_operator->GetValue())};
    Unrecorded unrecorded;
    // While a run goes its stations write too: the line goes in among theirs, under the run's
    // lock; a failure stops them as a module's line would, and the run's box says so.
    if (m_running && m_run)
    {
        if (m_run->Write(audit, &unrecorded))
            return true;
        Set_Text(m_st_status, wxString::FromUTF8(Unrecorded_Text(unrecorded, m_language)), true);
        return false;
    }
    Record_Writer writer(m_record.get(), m_setup->job);
    if (writer.Write(audit, &unrecorded))
        return true;
    const std::string said = ::Say(m_language, Text_Id::Production_Cannot_Write_The_Record,
                                   {Utf8(Shown_File_Name(m_setup->record_file)),
                                    Unrecorded_Text(unrecorded, m_language)});
    Set_Text(m_st_status, wxString::FromUTF8(said), true);
    Show_Error(said);
    return false;
}
P8_INTERNAL_FAILURE

bool Production_Frame::Lock()
try
{
    if (m_locked || !m_setup || m_setup->supervisor.empty())
        return false;
    m_locked = true;
    if (Main_Frame* main = Main())
        main->Set_Operator_Lock(true);
    Update_Buttons();
    Write_Audit(Audit_Event::Lock);
    return true;
}
P8_INTERNAL_FAILURE

bool Production_Frame::Unlock(const std::string& password)
try
{
    if (!m_locked)
        return false;
    // One check at a time, in the order they were asked for.
    m_unlock_waiting.push_back(password);
    if (!m_unlock_checking)
        Check_Next_Password();
    return true;
}
P8_INTERNAL_FAILURE

void Production_Frame::Check_Next_Password()
{
    if (m_unlock_thread.joinable())
        m_unlock_thread.join();
    if (m_unlock_waiting.empty() || !m_locked || !m_setup)
    {
        m_unlock_waiting.clear();
        return;
    }
    const std::string password = std::move(m_unlock_waiting.front());
    m_unlock_waiting.pop_front();
    m_unlock_checking = true;
    Update_Lock_Controls();
    // A PBKDF2 of up to the most iterations a setup may hold: off the window's thread, so that
    // the tiles and the sounds go on meanwhile.
    try
    {
        m_unlock_thread = std::thread([this, password, stored = m_setup->supervisor] {
            const bool matches = Password_Matches(password, stored);
            CallAfter([this, matches] { On_Password_Checked(matches); });
        });
    }
    catch (const std::system_error&)
    {
        // No thread to spare: checked here, the window held for that once.
        const bool matches = Password_Matches(password, m_setup->supervisor);
        CallAfter([this, matches] { On_Password_Checked(matches); });
    }
}

void Production_Frame::On_Password_Checked(bool matches)
try
{
    if (m_unlock_thread.joinable())
        m_unlock_thread.join();
    m_unlock_checking = false;
    if (!m_locked)
    {
        m_unlock_waiting.clear();
        Update_Lock_Controls();
        return;
    }
    if (!matches)
    {
        Write_Audit(Audit_Event::Unlock_Refused);
        Update_Lock_Controls();
        Show_Error(::Say(m_language, Text_Id::Production_Wrong_Password));
        Check_Next_Password();
        return;
    }
    m_unlock_waiting.clear();
    m_locked = false;
    if (Main_Frame* main = Main())
        main->Set_Operator_Lock(false);
    Update_Buttons();
    Write_Audit(Audit_Event::Unlock);
}
P8_INTERNAL_FAILURE

bool Production_Frame::Set_Supervisor_Password(const std::string& password)
try
{
    if (m_locked || !m_setup)
        return false;
    if (password.empty())
    {
        Show_Error(::Say(m_language, Text_Id::Production_Empty_Password));
        return false;
    }
    std::string hash;
    {
        wxBusyCursor busy;
        hash = Hash_Password(password);
    }
    if (hash.empty())
    {
        Show_Error(::Say(m_language, Text_Id::Production_Cannot_Hash_Password));
        return false;
    }
    // Only the key changes in the file, and only in the file that was opened: a setup edited
    // since is refused rather than written back from memory.
    std::string error;
    std::string written_sha256;
    if (!Set_Setup_Supervisor(m_setup_file, m_setup->file_sha256, hash, &written_sha256, &error, m_language))
    {
        Show_Error(Name_Shown(error, m_setup_file, Utf8(Shown_File_Name(m_setup_file))));
        return false;
    }
    m_setup->supervisor = hash;
    m_setup->file_sha256 = written_sha256;
    m_setup->job.setup_sha256 = written_sha256;
    Update_Buttons();
    Write_Audit(Audit_Event::Setup);
    return true;
}
P8_INTERNAL_FAILURE

bool Production_Frame::Ask_Password(Text_Id prompt, std::string* password)
{
    wxPasswordEntryDialog dialog(this, Say(prompt), Say(Text_Id::Production_Title));
    if (dialog.ShowModal() != wxID_OK)
        return false;
    *password = Utf8(dialog.GetValue());
    return true;
}

void Production_Frame::On_Lock_Button(wxCommandEvent&)
try
{
    if (!m_locked)
    {
        Lock();
        return;
    }
    std::string password;
    if (Ask_Password(Text_Id::Production_Ask_Password, &password))
        Unlock(password);
}
P8_INTERNAL_FAILURE

void Production_Frame::On_Password_Button(wxCommandEvent&)
try
{
    // Greyed while locked; a click that comes all the same is refused here too.
    if (m_locked || !m_setup)
        return;
    std::string password;
    std::string again;
    if (!Ask_Password(Text_Id::Production_Ask_New_Password, &password) ||
        !Ask_Password(Text_Id::Production_Ask_Password_Again, &again))
        return;
    if (password != again)
    {
        Show_Error(::Say(m_language, Text_Id::Production_Passwords_Differ));
        return;
    }
    Set_Supervisor_Password(password);
}
P8_INTERNAL_FAILURE
