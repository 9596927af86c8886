#pragma once
// The small dialog that asks for the version number before a custom firmware update. Created
// once by the main window and reused, so the field keeps its text between showings. Update is
// enabled only while the field holds the custom version (58317); ShowModal answers wxID_YES
// for Update, wxID_NO for Cancel and wxID_CANCEL for the close box.

#include <memory>

#include <wx/dialog.h>

#include "window/layout_scale.h"

class Language;
class wxButton;
class wxCloseEvent;
class wxCommandEvent;
class wxStaticText;
class wxTextCtrl;

class Custom_Firm_Dialog : public wxDialog
{
public:
    enum
    {
        ID_TC_VERSION = 1301,
        ID_BTN_UPDATE = 1302,
        ID_BTN_CANCEL = 1303,
    };

    explicit Custom_Firm_Dialog(wxWindow* parent);
    ~Custom_Firm_Dialog() override;

    // The decimal value of the version field (leading digits; empty is 0). Window thread.
    int Version_Number() const;

    void Version_Change(wxCommandEvent& event);
    void Confirm_Custom_Firmware(wxCommandEvent& event);
    void On_Close(wxCloseEvent& event);
    // Sizes the dialog for the scale of the window that opens it (which may have moved to
    // another screen since the dialog was built), from its sizes as drawn.
    void Apply_Scale(const Layout_Scale& scale);

    // Public for the tests, like the main window's controls.
    std::unique_ptr<Language> m_language;
    wxStaticText* m_st_version = nullptr;
    wxTextCtrl* m_tc_version = nullptr;
    wxButton* m_btn_update = nullptr;
    wxButton* m_btn_cancel = nullptr;

private:
    Layout_Design m_design;
};
