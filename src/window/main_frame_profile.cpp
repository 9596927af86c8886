// The File menu: a profile (the configuration as a JSON file, the command-line tool's own
// format, read and written by profile/) opened into the fields or saved from them, a profile
// file dropped on the window, the traffic log saved as a text file or copied line by line, and
// the production window opened. Nothing here talks to the module.
#include "window/main_frame.h"

#include <optional>
#include <string>
#include <vector>

#include <wx/clipbrd.h>
#include <wx/combobox.h>
#include <wx/dataobj.h>
#include <wx/dnd.h>
#include <wx/event.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/menuitem.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include "platform/replace_file.h"
#include "profile/profile.h"
#include "protocol/internal_failure.h"
#include "protocol/traffic_log.h"
#include "window/file_names.h"
#include "window/frame_host.h"
#include "window/language.h"
#include "window/my_tree_item_data.h"

namespace
{
const char* const Profile_Default_Name = "p8r5262.json";
const char* const Log_Default_Name = "p8r5262-log.txt";

std::string Utf8(const wxString& text)
{
    return std::string(text.utf8_str());
}

// The tree item that stands for the mode code, below `parent`; not ok when none does.
wxTreeItemId Find_Mode(const wxTreeCtrl* tree, const wxTreeItemId& parent, const wxString& code)
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = tree->GetFirstChild(parent, cookie); item.IsOk(); item = tree->GetNextChild(parent, cookie))
    {
        const auto* data = dynamic_cast<const MyTreeItemData*>(tree->GetItemData(item));
        if (data && !data->Mode_Code().empty() && data->Mode_Code() == code)
            return item;
        const wxTreeItemId below = Find_Mode(tree, item, code);
        if (below.IsOk())
            return below;
    }
    return wxTreeItemId();
}

// A profile file dropped anywhere on the window opens as through the menu. Of several files
// the first is taken. While an operation runs nothing may be dropped: the pointer says so.
class Profile_Drop_Target : public wxFileDropTarget
{
public:
    explicit Profile_Drop_Target(Main_Frame& frame) : m_frame(frame) {}

    wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult proposed) override
    {
        return OnDragOver(x, y, proposed);
    }

    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult proposed) override
    {
        if (m_frame.Operation_Running() || m_frame.Operator_Locked())
            return wxDragNone;
        return wxFileDropTarget::OnDragOver(x, y, proposed);
    }

    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) override
    {
        if (files.IsEmpty())
            return false;
        // The box, if any, after the drag and drop has ended: not inside its own loop.
        const wxString path = files[0];
        Main_Frame& frame = m_frame;
        frame.CallAfter([&frame, path] { frame.Open_Profile(path); });
        return true;
    }

private:
    Main_Frame& m_frame;
};
} // namespace

void Main_Frame::Init_Files()
try
{
    m_lb_log->Bind(wxEVT_KEY_DOWN, &Main_Frame::Log_Key_Down, this);
    SetDropTarget(new Profile_Drop_Target(*this));
}
P8_INTERNAL_FAILURE

void Main_Frame::Show_File_Error(const std::string& text)
{
    Show_Box(wxString::FromUTF8(text), m_language->caption_error, wxOK | wxICON_ERROR);
}

bool Main_Frame::Open_Profile(const wxString& path)
{
    return Open_Profile(File_Name_Of(path));
}

bool Main_Frame::Open_Profile(const std::string& file_name)
try
{
    if (m_operator_locked)
        return false;
    const std::string file = Utf8(Shown_File_Name(file_name));
    const Language_Id language = m_language->Id();
    // What an operation reads from the fields, or fills them with at its end, is theirs
    // until it ends.
    if (Operation_Running())
    {
        Show_File_Error(Say(language, Text_Id::Profile_Not_While_Operation_Runs, {file}));
        return false;
    }
    Profile profile;
    std::string error;
    std::string key;
    switch (Read_Profile(file_name, &profile, &error, language))
    {
    case Profile_Read::Unreadable:
        Show_File_Error(Say(language, Text_Id::Profile_Cannot_Read, {file}));
        return false;
    case Profile_Read::Invalid:
        Show_File_Error(Say(language, Text_Id::Profile_Not_Valid, {file, error}));
        return false;
    case Profile_Read::Ok:
        break;
    }
    // The values the command-line tool would refuse to write are refused here too: the
    // fields only ever show what Write Configs may send.
    if (Check_Config(profile, &error, language, &key) != 0)
    {
        Show_File_Error(Say(language, Text_Id::Profile_Key_Not_Valid, {file, key, error}));
        return false;
    }
    m_cbb_input_polarity->SetSelection(profile.input_polarity);
    m_cbb_output_polarity->SetSelection(profile.output_polarity);
    // The mode's item in the tree too, so that the tree shows what the field holds.
    const wxString mode = wxString::FromUTF8(profile.mode);
    const wxTreeItemId item = Find_Mode(m_tree_modes, m_tree_modes->GetRootItem(), mode);
    if (item.IsOk())
    {
        // Quietly: the selection handler would set the field again, and on Windows its
        // SetFocusedItem inside SelectItem's own event trips the tree's guard.
        wxEventBlocker quiet(m_tree_modes);
        m_tree_modes->SelectItem(item);
        m_tree_modes->EnsureVisible(item);
    }
    m_tc_delay_mode->SetValue(mode);
    m_cbb_time_base_a->SetSelection(profile.time_base_a);
    m_tc_delay_a->SetValue(wxString::Format("%d", profile.delay_a));
    m_cbb_time_base_c->SetSelection(profile.time_base_c);
    m_tc_delay_c->SetValue(wxString::Format("%d", profile.delay_c));
    m_tc_loop_l->SetValue(wxString::Format("%d", profile.loop_l));
    m_tc_clock_calibration->SetValue(wxString::Format("%d", profile.clock_calibration));
    return true;
}
P8_INTERNAL_FAILURE

bool Main_Frame::Configs_Pass_For_Save()
{
    const int check = Validate_Configs();
    if (check == 0)
        return true;
    // Write Configs' own result and box.
    Set_Result(Code(Check_Failure(check)));
    Show_Message();
    return false;
}

bool Main_Frame::Save_Profile(const wxString& path)
{
    return Save_Profile(File_Name_Of(path));
}

bool Main_Frame::Save_Profile(const std::string& file_name)
try
{
    if (m_operator_locked)
        return false;
    if (!Configs_Pass_For_Save())
        return false;
    Config_Parameters parameters;
    Read_Config_Controls(*this, parameters);
    const Profile profile = Profile_Of_Parameters(parameters);
    const std::string file = Utf8(Shown_File_Name(file_name));
    std::string reason;
    std::string key;
    // Write Configs sends a mode outside the catalogue (a module read can show one), but no
    // profile may hold it: a file the window and the command-line tool would refuse to open
    // is not written.
    if (Check_Config(profile, &reason, m_language->Id(), &key) != 0)
    {
        Show_File_Error(Say(m_language->Id(), Text_Id::Profile_Key_Not_Saved, {file, key, reason}));
        return false;
    }
    if (!Write_Profile(file_name, profile, &reason))
    {
        Show_File_Error(Say(m_language->Id(), Text_Id::File_Cannot_Save, {file, reason}));
        return false;
    }
    return true;
}
P8_INTERNAL_FAILURE

bool Main_Frame::Save_Log(const wxString& path)
{
    return Save_Log(File_Name_Of(path));
}

bool Main_Frame::Save_Log(const std::string& file_name)
try
{
    if (m_operator_locked)
        return false;
    std::vector<std::string> lines;
    for (unsigned i = 0; i < m_lb_log->GetCount(); ++i)
        lines.push_back(Log_Line_As_One_Line(Utf8(m_lb_log->GetString(i))));
    std::string reason;
    if (!Replace_File(file_name, Text_File_Bytes(lines), &reason))
    {
        Show_File_Error(Say(m_language->Id(), Text_Id::File_Cannot_Save, {Utf8(Shown_File_Name(file_name)), reason}));
        return false;
    }
    return true;
}
P8_INTERNAL_FAILURE

void Main_Frame::File_Menu_Open_Profile_Update(wxUpdateUIEvent& event)
{
    event.Enable(!Operation_Running() && !m_operator_locked);
}

void Main_Frame::File_Menu_Open_Profile(wxCommandEvent&)
try
{
    if (m_operator_locked)
        return;
    const wxString& item = m_language->Text(Text_Id::Menu_Open_Profile);
    wxFileDialog dialog(this, Dialog_Title(item), wxEmptyString, wxEmptyString,
                        m_language->Text(Text_Id::Filter_Profiles) + "|*.json", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() == wxID_OK)
        Open_Profile(Chosen_File(dialog));
}
P8_INTERNAL_FAILURE

void Main_Frame::File_Menu_Save_Profile(wxCommandEvent&)
try
{
    if (m_operator_locked)
        return;
    // Checked before a file is asked for, as Write Configs checks before it opens the port.
    if (!Configs_Pass_For_Save())
        return;
    const wxString& item = m_language->Text(Text_Id::Menu_Save_Profile);
    wxFileDialog dialog(this, Dialog_Title(item), wxEmptyString, Profile_Default_Name,
                        m_language->Text(Text_Id::Filter_Profiles) + "|*.json", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() == wxID_OK)
        Save_Profile(Chosen_File(dialog));
}
P8_INTERNAL_FAILURE

void Main_Frame::File_Menu_Save_Log(wxCommandEvent&)
try
{
    if (m_operator_locked)
        return;
    const wxString& item = m_language->Text(Text_Id::Menu_Save_Log);
    wxFileDialog dialog(this, Dialog_Title(item), wxEmptyString, Log_Default_Name,
                        m_language->Text(Text_Id::Filter_Logs) + "|*.txt", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() == wxID_OK)
        Save_Log(Chosen_File(dialog));
}
P8_INTERNAL_FAILURE

void Main_Frame::File_Menu_Production(wxCommandEvent&)
try
{
    if (m_operator_locked)
        return;
    if (!m_production)
    {
        m_production = new Production_Frame(this, m_language->Id());
        // A setup's job may write what the fields hold, as Write Configs would send it: only a
        // configuration that passes the checks a profile passes.
        m_production->m_window_config = [this]() -> std::optional<Profile> {
            Config_Parameters parameters;
            if (Read_Config_Controls(*this, parameters) != 0)
                return std::nullopt;
            const Profile profile = Profile_Of_Parameters(parameters);
            std::string reason;
            if (Check_Config(profile, &reason, m_language->Id()) != 0)
                return std::nullopt;
            return profile;
        };
    }
    m_production->Show();
    m_production->Raise();
}
P8_INTERNAL_FAILURE

Production_Frame* Main_Frame::Open_Production(const std::string& setup_file)
try
{
    if (m_operator_locked)
        return nullptr;
    const bool made = !m_production;
    if (made)
        m_production = new Production_Frame(this, m_language->Id());
    m_production->Show();
    m_production->Raise();
    if (!m_production->Open_Setup(setup_file))
    {
        if (made)
        {
            m_production->Destroy();
            m_production = nullptr;
        }
        return nullptr;
    }
    m_production->Lock();
    return m_production;
}
P8_INTERNAL_FAILURE

void Main_Frame::Set_Operator_Lock(bool locked)
try
{
    m_operator_locked = locked;
    // Every control greyed (none sends an event) but the traffic log: reading it, scrolling it
    // and copying from it operate nothing.
    Lock_Controls(m_panel, locked);
    for (const int item : {ID_MENU_OPEN_PROFILE, ID_MENU_SAVE_PROFILE, ID_MENU_SAVE_LOG, ID_MENU_PRODUCTION})
        m_menu_bar->Enable(item, !locked);
    // Unlocked, a slot's port and the TTL link still offer what they offered before.
    if (!locked)
        Offer_Operations(m_on_production_port);
}
P8_INTERNAL_FAILURE

void Main_Frame::Lock_Controls(wxWindow* parent, bool locked)
{
    for (wxWindow* child : parent->GetChildren())
    {
        if (child == m_lb_log)
            continue;
        // A box that holds the log keeps it offered: its other controls each.
        if (m_lb_log && m_lb_log->GetParent() != m_panel && child->IsDescendant(m_lb_log))
            Lock_Controls(child, locked);
        else
            child->Enable(!locked);
    }
}

void Main_Frame::File_Menu_Exit(wxCommandEvent&)
try
{
    // A close request, as the title bar's button makes: On_Close ends what runs.
    Close();
}
P8_INTERNAL_FAILURE

wxString Main_Frame::Selected_Log_Text() const
{
    wxArrayInt selected;
    m_lb_log->GetSelections(selected);
    wxString text;
    for (size_t i = 0; i < selected.size(); ++i)
        text += (i ? "\n" : "") +
                wxString::FromUTF8(Log_Line_As_One_Line(Utf8(m_lb_log->GetString(static_cast<unsigned>(selected[i])))));
    return text;
}

void Main_Frame::Copy_Log_Selection()
try
{
    const wxString text = Selected_Log_Text();
    if (text.empty() || !wxTheClipboard->Open())
        return;
    wxTheClipboard->SetData(new wxTextDataObject(text));
    wxTheClipboard->Close();
}
P8_INTERNAL_FAILURE

void Main_Frame::Log_Key_Down(wxKeyEvent& event)
try
{
    if (event.GetKeyCode() == 'C' && event.GetModifiers() == wxMOD_CONTROL)
    {
        Copy_Log_Selection();
        return;
    }
    event.Skip();
}
P8_INTERNAL_FAILURE
