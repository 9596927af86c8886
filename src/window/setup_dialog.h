#pragma once
// The production window's setup dialog: a production setup edited in the window and saved as
// the file the command-line tool runs (stations/setup.h). It edits a copy of the setup it is
// given, so that whatever it does not show rides through to the file as it was.
//
// The job writes a configuration (the main window's, offered by the caller, or the one the
// setup holds), a profile file's, or a firmware image. Slots are picked from the ports as the
// system describes them, each under the name that stays with its socket (Socket_Port), and
// given a short name. Save checks the setup with the very checks the file is read with and
// names the first fault in one box; the dialog stays until it passes and is written.
//
// Controls are public so that the tests can drive and observe them, as in Main_Frame.

#include <optional>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/string.h>

#include "port/port_slots.h"
#include "profile/profile.h"
#include "protocol/texts.h"
#include "stations/setup.h"
#include "window/layout_scale.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxListView;
class wxListEvent;
class wxRadioButton;
class wxSpinCtrl;
class wxStaticText;
class wxTextCtrl;

class Setup_Dialog : public wxDialog
{
public:
    // `setup_file`: the file `setup` was read from, as the system spells it, from whose folder
    // its relative names are found; empty for a new setup. `window_config`: the configuration
    // the main window's fields hold, when they hold one that passes its checks.
    Setup_Dialog(wxWindow* parent, Language_Id language, const Production_Setup& setup,
                 const std::string& setup_file, const std::optional<Profile>& window_config);

    // The setup as the controls have it.
    Production_Setup Edited() const;
    // Checks the edited setup as it would be read from `file_name`; the first fault in one box.
    bool Check(const std::string& file_name);
    // Checks, then writes the setup to `file_name` (a new file or a regular one, replaced
    // safely); a fault or a failure in one box, the dialog staying. Once written, a modal
    // dialog ends with wxID_OK and Saved_File() names the file.
    bool Save(const std::string& file_name);
    const std::string& Saved_File() const { return m_saved_file; }

    // The ports as the system describes them now.
    void Refresh_Ports();
    // The port at `index` of the list added as a slot under its socket's name, with a short
    // name not yet taken; nothing once the setup holds MAX_STATIONS slots.
    void Add_Port(size_t index);
    void Remove_Slot();
    // The selected slot one place up (-1) or down (1).
    void Move_Slot(int by);
    void Select_Slot(long index);
    // Sizes the dialog for `scale` from its sizes as drawn.
    void Apply_Scale(const Layout_Scale& scale);

    const Language_Id m_language;
    std::vector<Port_Description> m_ports; // as listed
    std::vector<Station_Port> m_slots;     // as edited

    wxTextCtrl* m_tc_name = nullptr;
    wxRadioButton* m_rb_config = nullptr;
    wxStaticText* m_st_config = nullptr;
    wxButton* m_btn_from_window = nullptr;
    wxRadioButton* m_rb_profile = nullptr;
    wxTextCtrl* m_tc_profile = nullptr;
    wxButton* m_btn_profile = nullptr;
    wxRadioButton* m_rb_firmware = nullptr;
    wxChoice* m_ch_image = nullptr;
    wxCheckBox* m_cb_verify = nullptr;
    wxListView* m_lc_ports = nullptr;
    wxButton* m_btn_refresh = nullptr;
    wxButton* m_btn_add = nullptr;
    wxListView* m_lc_slots = nullptr;
    wxTextCtrl* m_tc_slot_name = nullptr;
    wxButton* m_btn_remove = nullptr;
    wxButton* m_btn_up = nullptr;
    wxButton* m_btn_down = nullptr;
    wxTextCtrl* m_tc_record = nullptr;
    wxButton* m_btn_record = nullptr;
    wxSpinCtrl* m_sc_alarm = nullptr;
    wxButton* m_btn_save = nullptr;
    wxButton* m_btn_cancel = nullptr;

private:
    wxString Say(Text_Id text, std::initializer_list<std::string> parts = {}) const;
    void Show_Error(const std::string& text);
    void Size_To_Least();
    void Show_Config();
    void Show_Slots();
    void Update_Controls();
    long Selected_Slot() const;
    void On_Slot_Name(wxCommandEvent& event);
    void On_Choose_Profile(wxCommandEvent& event);
    void On_Choose_Record(wxCommandEvent& event);
    void On_Save(wxCommandEvent& event);

    Production_Setup m_setup; // what the dialog began with: the keys it does not show
    std::string m_setup_file; // where it was read from; where it was saved, once saved
    const std::optional<Profile> m_window_config;
    std::optional<Profile> m_config; // the configuration the job writes
    std::string m_saved_file;
    Layout_Design m_design;
};
