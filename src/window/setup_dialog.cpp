/*
 * A dialog that edits a copy of a production setup: its name and record file, its job (a
 * configuration held inline, a profile file or a firmware image), its slots, each a short name on
 * a port, and the socket alarm's count. The constructor builds the controls at their 96 DPI sizes,
 * fills them from the setup and scales them to the parent's screen. Every slot change goes to
 * m_slots first; Show_Slots and Select_Slot then redraw the list and the name field, and
 * Update_Controls enables only what the job and the selection allow. On_Save checks the edited
 * setup before asking for a file, and Save checks it again where it is to be written, moves its
 * relative paths there, writes it and ends the dialog with wxID_OK.
 */
#include "window/setup_dialog.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "protocol/internal_failure.h"
#include "window/file_names.h"

namespace
{
// Sizes as drawn, at 96 DPI and 100 % text.
constexpr int Gap = 6;
const wxSize Ports_List_Size(600, 100);
const wxSize Slots_List_Size(440, 120);
const wxSize Text_Field_Size(300, -1);
const wxSize Slot_Name_Size(90, -1);
const wxSize Config_Size(300, -1);
// One width for each of the ports list's six columns, in the order of port_columns below;
// Apply_Scale sizes each column from it.
const int Port_Column_Widths[] = {70, 110, 80, 120, 110, 300};
// The slot name's column, then the port's.
const int Slot_Column_Widths[] = {90, 330};
// A text field that holds what its rule refuses.
const wxColour Refused_Background(255, 200, 200);
// A new setup's file, as the save dialog first offers it.
const char* const Setup_Default_Name = "setup.json";

// Every std::string here holds UTF-8; wxString is turned into it only through this.
std::string Utf8(const wxString& text)
{
    return std::string(text.utf8_str());
}

// Joined with ", ": {"a", "b"} gives "a, b", and an empty list an empty text.
wxString Joined(const std::vector<std::string>& words)
{
    wxString text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : ", ") + wxString::FromUTF8(word);
    return text;
}

// The least short name not yet given: "S1", "S2", ...
std::string Free_Slot_Name(const std::vector<Station_Port>& slots)
{
    // Counts up until a name is free, so it always ends: n slots take at most n names. With S1 and
    // S3 given, S2 is returned.
    for (size_t n = 1;; ++n)
    {
        const std::string name = "S" + std::to_string(n);
        if (std::none_of(slots.begin(), slots.end(), [&name](const Station_Port& slot) { return slot.name == name; }))
            return name;
    }
}
} // namespace

Setup_Dialog::Setup_Dialog(wxWindow* parent, Language_Id language, const Production_Setup& setup,
                           const std::string& setup_file, const std::optional<Profile>& window_config)
try
    : wxDialog(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "setup"),
      m_language(language), m_slots(setup.slots), m_setup(setup), m_setup_file(setup_file),
      m_window_config(window_config)
{
    // An empty file name is a new setup, which the title says.
    SetTitle(Dialog_Title(Say(setup_file.empty() ? Text_Id::Production_New_Setup : Text_Id::Production_Edit_Setup)));
    const bool firmware = setup.job.command == FIRMWARE_COMMAND;
    // A profile job is one that names a profile file; the firmware job wins even when a path is
    // left in the setup.
    const bool profile = !firmware && !setup.profile_path.empty();
    // The configuration the setup holds inline; a new setup (no job yet) starts from the window's.
    if (setup.job.command == WRITE_CONFIG_COMMAND && setup.profile_path.empty())
        m_config = setup.job.meant;
    else if (setup.job.command.empty())
        m_config = window_config;

    auto* rows = new wxBoxSizer(wxVERTICAL);

    // The name and the record above, in one grid: their fields line up.
    auto* top_grid = new wxFlexGridSizer(3, Gap, Gap);
    // The middle column, the text fields, takes the width the dialog gains.
    top_grid->AddGrowableCol(1);
    top_grid->Add(new wxStaticText(this, wxID_ANY, Say(Text_Id::Setup_Dialog_Name)), 0, wxALIGN_CENTER_VERTICAL);
    m_tc_name = new wxTextCtrl(this, wxID_ANY, wxString::FromUTF8(setup.name), wxDefaultPosition, Text_Field_Size);
    top_grid->Add(m_tc_name, 0, wxEXPAND | wxALIGN_CENTER_VERTICAL);
    // The name's row has no button: the spacer fills its third cell, so the record's row starts
    // the grid's next row.
    top_grid->AddSpacer(0);
    top_grid->Add(new wxStaticText(this, wxID_ANY, Say(Text_Id::Setup_Dialog_Record)), 0, wxALIGN_CENTER_VERTICAL);
    m_tc_record = new wxTextCtrl(this, wxID_ANY, wxString::FromUTF8(setup.record), wxDefaultPosition, Text_Field_Size);
    top_grid->Add(m_tc_record, 0, wxEXPAND | wxALIGN_CENTER_VERTICAL);
    m_btn_record = new wxButton(this, wxID_ANY, Say(Text_Id::Setup_Dialog_Choose));
    top_grid->Add(m_btn_record, 0, wxALIGN_CENTER_VERTICAL);
    rows->Add(top_grid, 0, wxEXPAND | wxALL, Gap);

    // Each part under a heading of its own. Not group boxes: GTK sizes a group box from where
    // its controls stand, so one laid out at a larger scale would not shrink back.
    const auto heading = [this, rows](Text_Id text) {
        auto* label = new wxStaticText(this, wxID_ANY, Say(text));
        // Bold headings stand in for the group boxes' frames.
        label->SetFont(label->GetFont().Bold());
        rows->Add(label, 0, wxLEFT | wxRIGHT | wxBOTTOM, Gap);
    };
    // The job: one of three, and verify for the two that write a configuration.
    heading(Text_Id::Setup_Dialog_Job);
    auto* job_part = new wxBoxSizer(wxVERTICAL);
    // Three columns: the job's radio button, what it takes, and its button.
    auto* job_grid = new wxFlexGridSizer(3, Gap, Gap);
    job_grid->AddGrowableCol(1);
    // wxRB_GROUP starts the group the next two radio buttons join, so exactly one of the three
    // jobs is chosen.
    m_rb_config = new wxRadioButton(this, wxID_ANY, Say(Text_Id::Setup_Dialog_Config), wxDefaultPosition,
                                    wxDefaultSize, wxRB_GROUP);
    // Ellipsized at its end: the configuration's one-line text can be wider than the field; the
    // tooltip holds it whole.
    m_st_config = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, Config_Size, wxST_ELLIPSIZE_END);
    m_btn_from_window = new wxButton(this, wxID_ANY, Say(Text_Id::Setup_Dialog_From_Window));
    m_rb_profile = new wxRadioButton(this, wxID_ANY, Say(Text_Id::Setup_Dialog_Profile));
    m_tc_profile = new wxTextCtrl(this, wxID_ANY, wxString::FromUTF8(setup.profile_path), wxDefaultPosition,
                                  Config_Size);
    m_btn_profile = new wxButton(this, wxID_ANY, Say(Text_Id::Setup_Dialog_Choose));
    m_rb_firmware = new wxRadioButton(this, wxID_ANY, Say(Text_Id::Setup_Dialog_Firmware));
    m_ch_image = new wxChoice(this, wxID_ANY);
    // The choice's items in the order of images, so a selection's index is an index into it.
    const std::vector<std::string> images = Firmware_Variant_Names();
    for (const std::string& name : images)
        m_ch_image->Append(wxString::FromUTF8(name));
    const auto image = std::find(images.begin(), images.end(), setup.job.variant);
    // A variant not among the names selects the first image.
    m_ch_image->SetSelection(image == images.end() ? 0 : static_cast<int>(image - images.begin()));
    // The middle column takes the width; in a grid, wxEXPAND with a vertical alignment grows
    // an item across only.
    for (wxWindow* control : std::initializer_list<wxWindow*>{m_rb_config, m_st_config, m_btn_from_window, m_rb_profile,
                                                              m_tc_profile, m_btn_profile, m_rb_firmware, m_ch_image})
        job_grid->Add(control, 0,
                      wxALIGN_CENTER_VERTICAL | (control == m_st_config || control == m_tc_profile ? wxEXPAND : 0));
    // Eight controls fill two rows and two cells of the third; the spacer fills its last cell.
    job_grid->AddSpacer(0);
    job_part->Add(job_grid, 0, wxEXPAND | wxALL, Gap);
    m_cb_verify = new wxCheckBox(this, wxID_ANY, Say(Text_Id::Setup_Dialog_Verify));
    // A new setup, one with no job command yet, starts with verify on.
    m_cb_verify->SetValue(setup.job.command.empty() || setup.job.verify);
    job_part->Add(m_cb_verify, 0, wxLEFT | wxRIGHT | wxBOTTOM, Gap);
    (firmware ? m_rb_firmware : profile ? m_rb_profile : m_rb_config)->SetValue(true);
    rows->Add(job_part, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, Gap);

    // The ports of this computer, as the system describes them.
    heading(Text_Id::Setup_Dialog_Ports);
    auto* ports_part = new wxBoxSizer(wxVERTICAL);
    // Several ports can be selected at once, for Add to make a slot of each.
    m_lc_ports = new wxListView(this, wxID_ANY, wxDefaultPosition, Ports_List_Size, wxLC_REPORT | wxBORDER_SUNKEN);
    const Text_Id port_columns[] = {Text_Id::Setup_Dialog_Port,    Text_Id::Setup_Dialog_Device,
                                    Text_Id::Setup_Dialog_Usb_Ids, Text_Id::Setup_Dialog_Product,
                                    Text_Id::Setup_Dialog_Serial,  Text_Id::Setup_Dialog_Slot_Paths};
    for (size_t i = 0; i < std::size(port_columns); ++i)
        m_lc_ports->AppendColumn(Say(port_columns[i]), wxLIST_FORMAT_LEFT, Port_Column_Widths[i]);
    // Proportion 1 here and for the slots list below: the two lists share the height the dialog
    // gains.
    ports_part->Add(m_lc_ports, 1, wxEXPAND | wxALL, Gap);
    auto* port_buttons = new wxBoxSizer(wxHORIZONTAL);
    m_btn_refresh = new wxButton(this, wxID_ANY, Say(Text_Id::Setup_Dialog_Refresh));
    m_btn_add = new wxButton(this, wxID_ANY, Say(Text_Id::Setup_Dialog_Add));
    port_buttons->Add(m_btn_refresh, 0, wxRIGHT, Gap);
    port_buttons->Add(m_btn_add, 0);
    ports_part->Add(port_buttons, 0, wxLEFT | wxRIGHT | wxBOTTOM, Gap);
    rows->Add(ports_part, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, Gap);

    // The setup's slots, in the order of their tiles.
    heading(Text_Id::Setup_Dialog_Slots);
    auto* slots_part = new wxBoxSizer(wxVERTICAL);
    // One selection only: the name field and the buttons below act on Selected_Slot.
    m_lc_slots = new wxListView(this, wxID_ANY, wxDefaultPosition, Slots_List_Size,
                                wxLC_REPORT | wxLC_SINGLE_SEL | wxBORDER_SUNKEN);
    m_lc_slots->AppendColumn(Say(Text_Id::Setup_Dialog_Slot_Name), wxLIST_FORMAT_LEFT, Slot_Column_Widths[0]);
    m_lc_slots->AppendColumn(Say(Text_Id::Setup_Dialog_Port), wxLIST_FORMAT_LEFT, Slot_Column_Widths[1]);
    slots_part->Add(m_lc_slots, 1, wxEXPAND | wxALL, Gap);
    auto* slot_controls = new wxBoxSizer(wxHORIZONTAL);
    slot_controls->Add(new wxStaticText(this, wxID_ANY, Say(Text_Id::Setup_Dialog_Slot_Name_Label)), 0,
                       wxALIGN_CENTER_VERTICAL | wxRIGHT, Gap);
    m_tc_slot_name = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, Slot_Name_Size);
    // The rule in full where the name is typed; the field shows when a name breaks it.
    m_tc_slot_name->SetToolTip(Say(Text_Id::Setup_Slot_Name, {std::to_string(STATION_NAME_MAX_CHARS)}));
    slot_controls->Add(m_tc_slot_name, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, Gap);
    m_btn_remove = new wxButton(this, wxID_ANY, Say(Text_Id::Setup_Dialog_Remove));
    m_btn_up = new wxButton(this, wxID_ANY, Say(Text_Id::Setup_Dialog_Up));
    m_btn_down = new wxButton(this, wxID_ANY, Say(Text_Id::Setup_Dialog_Down));
    for (wxButton* button : {m_btn_remove, m_btn_up, m_btn_down})
        slot_controls->Add(button, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, Gap);
    slots_part->Add(slot_controls, 0, wxLEFT | wxRIGHT | wxBOTTOM, Gap);
    rows->Add(slots_part, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, Gap);

    // The socket alarm at the left of the last row, the dialog's buttons at its right.
    auto* last_row = new wxBoxSizer(wxHORIZONTAL);
    last_row->Add(new wxStaticText(this, wxID_ANY, Say(Text_Id::Setup_Dialog_Socket_Alarm)), 0,
                  wxALIGN_CENTER_VERTICAL | wxRIGHT, Gap);
    // From 0 to SOCKET_ALARM_MAX_FAILURES, starting at the setup's own count.
    m_sc_alarm = new wxSpinCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0,
                                SOCKET_ALARM_MAX_FAILURES, setup.socket_alarm);
    last_row->Add(m_sc_alarm, 0, wxALIGN_CENTER_VERTICAL);
    last_row->AddStretchSpacer(1);
    // Its own handler, not wxID_OK: the dialog ends only once the file is written.
    m_btn_save = new wxButton(this, wxID_ANY, Say(Text_Id::Setup_Dialog_Save));
    // wxID_CANCEL: the dialog's default handling ends it with that id, with no handler here.
    m_btn_cancel = new wxButton(this, wxID_CANCEL, Say(Text_Id::Button_Cancel));
    last_row->Add(m_btn_save, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, Gap);
    last_row->Add(m_btn_cancel, 0, wxALIGN_CENTER_VERTICAL);
    rows->Add(last_row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, Gap);
    SetSizer(rows);

    // Replaces the dialog's configuration with the window's; the button is enabled only while the
    // window gave one.
    m_btn_from_window->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_config = m_window_config;
        m_rb_config->SetValue(true);
        Show_Config();
        Update_Controls();
    });
    for (wxRadioButton* button : {m_rb_config, m_rb_profile, m_rb_firmware})
        button->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { Update_Controls(); });
    m_btn_profile->Bind(wxEVT_BUTTON, &Setup_Dialog::On_Choose_Profile, this);
    m_btn_refresh->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Refresh_Ports(); });
    // One slot for each selected port, in the list's order; Add_Port stops adding at MAX_STATIONS.
    m_btn_add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        for (long item = m_lc_ports->GetFirstSelected(); item != -1; item = m_lc_ports->GetNextSelected(item))
            Add_Port(static_cast<size_t>(item));
    });
    m_lc_ports->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { Update_Controls(); });
    m_lc_ports->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { Update_Controls(); });
    // Double click or Enter on a port adds that one alone.
    m_lc_ports->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& event) {
        Add_Port(static_cast<size_t>(event.GetIndex()));
    });
    // Any selection change refills the name field from the selected slot, or empties it.
    m_lc_slots->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { Select_Slot(Selected_Slot()); });
    m_lc_slots->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { Select_Slot(Selected_Slot()); });
    // Only typing reaches here: Select_Slot sets the field with ChangeValue, which sends no text
    // event.
    m_tc_slot_name->Bind(wxEVT_TEXT, &Setup_Dialog::On_Slot_Name, this);
    m_btn_remove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Remove_Slot(); });
    m_btn_up->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Move_Slot(-1); });
    m_btn_down->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Move_Slot(1); });
    m_btn_record->Bind(wxEVT_BUTTON, &Setup_Dialog::On_Choose_Record, this);
    m_btn_save->Bind(wxEVT_BUTTON, &Setup_Dialog::On_Save, this);

    Show_Config();
    Show_Slots();
    // Ends in Update_Controls, so every control's state is right before the dialog is shown.
    Refresh_Ports();
    // At the scale of the window it belongs to: its sizes are drawn for 96 DPI and 100 % text.
    m_design.Record(this);
    // A dialog without a parent takes the scale of its own screen.
    Apply_Scale(Layout_Scale::For(parent ? parent : this));
    CentreOnParent();
}
P8_INTERNAL_FAILURE

wxString Setup_Dialog::Say(Text_Id text, std::initializer_list<std::string> parts) const
{
    // The text in the dialog's language, its parts filled in, as a wxString.
    return wxString::FromUTF8(::Say(m_language, text, parts));
}

void Setup_Dialog::Show_Error(const std::string& text)
{
    // Modal: the caller goes on only once the box is closed.
    wxMessageDialog box(this, wxString::FromUTF8(text), Say(Text_Id::Caption_Error), wxOK | wxICON_ERROR);
    box.ShowModal();
}

void Setup_Dialog::Apply_Scale(const Layout_Scale& scale)
try
{
    m_design.Apply(scale);
    // List columns are not laid out by sizers: each is set from its 96 DPI width at this scale.
    for (size_t i = 0; i < std::size(Port_Column_Widths); ++i)
        m_lc_ports->SetColumnWidth(static_cast<int>(i), scale.Scaled(Port_Column_Widths[i]));
    for (size_t i = 0; i < std::size(Slot_Column_Widths); ++i)
        m_lc_slots->SetColumnWidth(static_cast<int>(i), scale.Scaled(Slot_Column_Widths[i]));
    // Sized at once, and again below after the fonts are measured.
    Size_To_Least();
    // Again once the toolkit has measured the controls' fonts anew: fonts that changed with the
    // screen are measured at their new size only then.
    CallAfter([this] { Size_To_Least(); });
}
P8_INTERNAL_FAILURE

void Setup_Dialog::Size_To_Least()
{
    // The least size at this scale, whichever scale came before. Not Fit(): it holds a window
    // to the screen, and cut controls are worse than a dialog that reaches past its edge.
    const wxSize least = GetSizer()->GetMinSize();
    // GTK holds a window as large as its controls stand: at the corner, at their least, first.
    for (wxWindow* child : GetChildren())
        if (!child->IsTopLevel())
            child->SetSize(wxRect(wxPoint(0, 0), child->GetEffectiveMinSize()));
    // The sizer's least is a client size; the frame's borders are added to it.
    SetSize(ClientToWindowSize(least));
    // Spreads the controls from their least size across the new one.
    Layout();
}

Production_Setup Setup_Dialog::Edited() const
try
{
    // Starts from the given setup, so fields the dialog does not show keep their values.
    Production_Setup setup = m_setup;
    setup.name = Utf8(m_tc_name->GetValue());
    const bool verify = m_cb_verify->GetValue();
    // Both cleared, and only the profile job sets the path again: a firmware or inline job carries
    // no profile left from before.
    setup.profile_path.clear();
    setup.profile_file.clear();
    if (m_rb_firmware->GetValue())
    {
        // A variant Firmware_Job does not give a job for leaves a default Station_Job.
        setup.job = Firmware_Job(Utf8(m_ch_image->GetStringSelection())).value_or(Station_Job());
    }
    else if (m_rb_profile->GetValue())
    {
        // The file names the profile; its configuration is read from it when the setup is.
        setup.job = Write_Config_Job(Profile(), verify);
        // The path as typed; Setup_Moved, in Check and Save, makes a relative one agree with the
        // file's folder.
        setup.profile_path = Utf8(m_tc_profile->GetValue());
    }
    else
    {
        // Check turns the inline job with no configuration away before it calls this.
        setup.job = Write_Config_Job(m_config.value_or(Profile()), verify);
    }
    setup.slots = m_slots;
    setup.record = Utf8(m_tc_record->GetValue());
    setup.socket_alarm = m_sc_alarm->GetValue();
    // As a setup read from its file holds them.
    setup.job.repeat = true;
    setup.job.setup = setup.name;
    // The job carries the setup's name and alarm count as well as the setup does.
    setup.job.socket_alarm = setup.socket_alarm;
    return setup;
}
P8_INTERNAL_FAILURE

bool Setup_Dialog::Check(const std::string& file_name)
try
{
    // Where in the setup the error lies, as Check_Setup names it, and what it is.
    std::string place;
    std::string error;
    // No configuration, or no profile, is nothing the file could hold: it is missing. (A
    // profile job without its file would be written as the configuration inline.)
    if (m_rb_config->GetValue() && !m_config)
    {
        place = "job.config";
        error = ::Say(m_language, Text_Id::Setup_Missing);
    }
    else if (m_rb_profile->GetValue() && m_tc_profile->GetValue().empty())
    {
        place = "job.profile";
        error = ::Say(m_language, Text_Id::Setup_Missing);
    }
    else if (Check_Setup(Setup_Moved(Edited(), m_setup_file, file_name), file_name, &place, &error, m_language))
    {
        return true;
    }
    // No place: the error concerns the setup as a whole.
    Show_Error(place.empty() ? ::Say(m_language, Text_Id::Setup_Not_Saved_Whole, {error})
                             : ::Say(m_language, Text_Id::Setup_Not_Saved, {place, error}));
    return false;
}
P8_INTERNAL_FAILURE

bool Setup_Dialog::Save(const std::string& file_name)
try
{
    // Checked where it goes: a relative profile is found from the file's own folder.
    if (!Check(file_name))
        return false;
    // Saved into another folder, its relative profile and record still name the same files.
    const Production_Setup moved = Setup_Moved(Edited(), m_setup_file, file_name);
    std::string reason;
    // A setup that cannot be written leaves the dialog open, the file name and the fields as they
    // were.
    if (!Write_Setup(file_name, moved, &reason))
    {
        Show_Error(::Say(m_language, Text_Id::File_Cannot_Save, {Utf8(Shown_File_Name(file_name)), reason}));
        return false;
    }
    // The dialog now belongs to the saved file: a later save moves relative paths from there.
    m_saved_file = file_name;
    m_setup_file = file_name;
    // The fields show the paths as written, so they agree with m_setup_file.
    if (!moved.profile_path.empty())
        m_tc_profile->SetValue(wxString::FromUTF8(moved.profile_path));
    m_tc_record->SetValue(wxString::FromUTF8(moved.record));
    // Outside a modal loop it only writes, and the dialog stays.
    if (IsModal())
        EndModal(wxID_OK);
    return true;
}
P8_INTERNAL_FAILURE

void Setup_Dialog::Refresh_Ports()
try
{
    // m_ports keeps the list's order: an item's index is its port's, as Add_Port takes it.
    m_ports = Available_Ports();
    m_lc_ports->DeleteAllItems();
    for (size_t i = 0; i < m_ports.size(); ++i)
    {
        const Port_Description& port = m_ports[i];
        const long item = m_lc_ports->InsertItem(static_cast<long>(i), wxString::FromUTF8(port.name));
        // Vendor and product id as "vendor:product", empty only when both are.
        const std::string ids = port.vendor_id.empty() && port.product_id.empty()
                                    ? std::string()
                                    : port.vendor_id + ":" + port.product_id;
        m_lc_ports->SetItem(item, 1, wxString::FromUTF8(port.device));
        m_lc_ports->SetItem(item, 2, wxString::FromUTF8(ids));
        m_lc_ports->SetItem(item, 3, wxString::FromUTF8(port.product));
        m_lc_ports->SetItem(item, 4, wxString::FromUTF8(port.serial));
        // The slot paths the system gives for the port, comma-separated.
        m_lc_ports->SetItem(item, 5, Joined(port.slots));
    }
    // Deleting the items dropped the selection, so Add is disabled again.
    Update_Controls();
}
P8_INTERNAL_FAILURE

void Setup_Dialog::Add_Port(size_t index)
try
{
    // Nothing happens for an index outside m_ports or once the setup holds MAX_STATIONS slots.
    if (index >= m_ports.size() || m_slots.size() >= MAX_STATIONS)
        return;
    Station_Port slot;
    slot.port = Socket_Port(m_ports[index]);
    // A free short name, which the operator can change in the name field.
    slot.name = Free_Slot_Name(m_slots);
    m_slots.push_back(slot);
    Show_Slots();
    // The new slot is selected, its name in the field to be typed over at once.
    Select_Slot(static_cast<long>(m_slots.size()) - 1);
}
P8_INTERNAL_FAILURE

void Setup_Dialog::Remove_Slot()
try
{
    const long selected = Selected_Slot();
    // With nothing selected, Remove does nothing.
    if (selected < 0)
        return;
    m_slots.erase(m_slots.begin() + selected);
    Show_Slots();
    // The slot that took its place is selected, or the new last one: removing index 2 of three
    // selects index 1. Removing the only slot gives -1, which empties the name field.
    Select_Slot(std::min(selected, static_cast<long>(m_slots.size()) - 1));
}
P8_INTERNAL_FAILURE

void Setup_Dialog::Move_Slot(int by)
try
{
    const long selected = Selected_Slot();
    const long to = selected + by;
    // Up on the first slot, or Down on the last, does nothing.
    if (selected < 0 || to < 0 || to >= static_cast<long>(m_slots.size()))
        return;
    std::swap(m_slots[static_cast<size_t>(selected)], m_slots[static_cast<size_t>(to)]);
    Show_Slots();
    // The moved slot stays selected, at its new place.
    Select_Slot(to);
}
P8_INTERNAL_FAILURE

long Setup_Dialog::Selected_Slot() const
{
    // The first selected item, -1 when none is; the list allows no second.
    return m_lc_slots->GetFirstSelected();
}

void Setup_Dialog::Select_Slot(long index)
try
{
    if (index >= 0 && index < static_cast<long>(m_slots.size()))
    {
        // Set only when the list does not hold it already, as when called from its own selected
        // event.
        if (Selected_Slot() != index)
        {
            m_lc_slots->SetItemState(index, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                     wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
            m_lc_slots->EnsureVisible(index);
        }
        // ChangeValue, not SetValue: no text event, so On_Slot_Name does not write the name back.
        m_tc_slot_name->ChangeValue(wxString::FromUTF8(m_slots[static_cast<size_t>(index)].name));
    }
    else
    {
        m_tc_slot_name->ChangeValue(wxEmptyString);
    }
    Update_Controls();
}
P8_INTERNAL_FAILURE

void Setup_Dialog::Show_Config()
{
    // The configuration as its file would hold it, on one line; whole in the tooltip.
    const wxString text = m_config ? wxString::FromUTF8(Profile_Text(*m_config)).Trim()
                                   : Say(Text_Id::Setup_Dialog_No_Config);
    m_st_config->SetLabelText(text);
    m_st_config->SetToolTip(text);
}

void Setup_Dialog::Show_Slots()
{
    // Rebuilt whole, since a slot's name and place can change; this drops the selection, which
    // Add_Port, Remove_Slot and Move_Slot set again.
    m_lc_slots->DeleteAllItems();
    for (size_t i = 0; i < m_slots.size(); ++i)
    {
        const long item = m_lc_slots->InsertItem(static_cast<long>(i), wxString::FromUTF8(m_slots[i].name));
        m_lc_slots->SetItem(item, 1, wxString::FromUTF8(m_slots[i].port));
    }
    Update_Controls();
}

void Setup_Dialog::Update_Controls()
{
    const long selected = Selected_Slot();
    const bool config = m_rb_config->GetValue();
    const bool profile = m_rb_profile->GetValue();
    // The window's configuration can be taken only when the window gave one.
    m_btn_from_window->Enable(m_window_config.has_value());
    m_tc_profile->Enable(profile);
    m_btn_profile->Enable(profile);
    m_ch_image->Enable(m_rb_firmware->GetValue());
    // Verify belongs to the two jobs that write a configuration.
    m_cb_verify->Enable(config || profile);
    // Add needs a selected port and room below MAX_STATIONS.
    m_btn_add->Enable(m_lc_ports->GetSelectedItemCount() > 0 && m_slots.size() < MAX_STATIONS);
    m_tc_slot_name->Enable(selected >= 0);
    m_btn_remove->Enable(selected >= 0);
    // Up from the second slot on, Down up to the one before the last.
    m_btn_up->Enable(selected > 0);
    m_btn_down->Enable(selected >= 0 && selected + 1 < static_cast<long>(m_slots.size()));
    // A name Is_Station_Name refuses turns its field red; the slot keeps the name as typed.
    const bool refused = selected >= 0 && !Is_Station_Name(m_slots[static_cast<size_t>(selected)].name);
    m_tc_slot_name->SetBackgroundColour(refused ? Refused_Background : wxNullColour);
    // The background is drawn anew at once.
    m_tc_slot_name->Refresh();
}

void Setup_Dialog::On_Slot_Name(wxCommandEvent&)
try
{
    const long selected = Selected_Slot();
    if (selected < 0)
        return;
    // The name goes to the slot as typed, even empty or refused; the list's cell follows it.
    m_slots[static_cast<size_t>(selected)].name = Utf8(m_tc_slot_name->GetValue());
    m_lc_slots->SetItem(selected, 0, m_tc_slot_name->GetValue());
    Update_Controls();
}
P8_INTERNAL_FAILURE

void Setup_Dialog::On_Choose_Profile(wxCommandEvent&)
try
{
    // Only an existing .json file can be chosen.
    wxFileDialog dialog(this, Dialog_Title(Say(Text_Id::Setup_Dialog_Profile)), wxEmptyString, wxEmptyString,
                        Say(Text_Id::Filter_Profiles) + "|*.json", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return;
    m_tc_profile->SetValue(wxString::FromUTF8(Chosen_File(dialog)));
    // Choosing a file chooses the profile job too.
    m_rb_profile->SetValue(true);
    Update_Controls();
}
P8_INTERNAL_FAILURE

void Setup_Dialog::On_Choose_Record(wxCommandEvent&)
try
{
    // The record is appended to: a file that is there already is no question.
    wxFileDialog dialog(this, Dialog_Title(Say(Text_Id::Setup_Dialog_Record)), wxEmptyString, wxEmptyString,
                        Say(Text_Id::Filter_Records) + "|*.jsonl", wxFD_SAVE);
    if (dialog.ShowModal() == wxID_OK)
        m_tc_record->SetValue(wxString::FromUTF8(Chosen_File(dialog)));
}
P8_INTERNAL_FAILURE

void Setup_Dialog::On_Save(wxCommandEvent&)
try
{
    // Checked before a file is asked for, as the main window's Save Configuration does.
    if (!Check(m_setup_file))
        return;
    // An edited setup's dialog starts at its own file; a new one at the default name.
    const wxFileName file(m_setup_file.empty() ? wxString() : Shown_File_Name(m_setup_file));
    wxFileDialog dialog(this, Dialog_Title(Say(Text_Id::Setup_Dialog_Save)), file.GetPath(),
                        m_setup_file.empty() ? wxString(Setup_Default_Name) : file.GetFullName(),
                        Say(Text_Id::Filter_Setups) + "|*.json", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() == wxID_OK)
        Save(Chosen_File(dialog));
}
P8_INTERNAL_FAILURE
