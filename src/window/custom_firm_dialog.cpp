/*
 * Builds the version dialog once: a digits-only field, an Update button that stays disabled until
 * the field holds the custom version, and Cancel, laid out at design sizes and then scaled. Each
 * edit of the field checks it again. Button and close-box events end a modal showing with three
 * separate codes, while a close outside a modal showing hides the dialog so it can be reused.
 */
#include "window/custom_firm_dialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "protocol/internal_failure.h"
#include "protocol/firmware_transfer.h"
#include "window/language.h"
#include "window/layout_scale.h"

namespace
{
const wxSize Dialog_Size(180, 120);
const wxSize Button_Size(60, 35);
constexpr int Version_Max_Length = 5;
} // namespace

Custom_Firm_Dialog::Custom_Firm_Dialog(wxWindow* parent)
try
    : wxDialog(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, Dialog_Size, wxDEFAULT_DIALOG_STYLE)
{
    // Its own texts, chosen from the locale by the same rule as the main window's.
    m_language = std::make_unique<Language>();
    SetTitle(m_language->custom_firmware_title);

    m_st_version = new wxStaticText(this, wxID_ANY, m_language->label_version, wxDefaultPosition,
                                    wxSize(50, -1));
    m_tc_version = new wxTextCtrl(this, ID_TC_VERSION, wxEmptyString, wxDefaultPosition, wxSize(100, -1),
                                  0, wxTextValidator(wxFILTER_DIGITS));
    // The digit filter and this cap keep the field to at most five characters, which the check in
    // Version_Change relies on.
    m_tc_version->SetMaxLength(Version_Max_Length);
    m_btn_update = new wxButton(this, ID_BTN_UPDATE, m_language->button_update, wxDefaultPosition, Button_Size);
    // Starts disabled because the empty field cannot match; Version_Change turns it on.
    m_btn_update->Disable();
    m_btn_cancel = new wxButton(this, ID_BTN_CANCEL, m_language->button_cancel, wxDefaultPosition, Button_Size);

    // Three rows: the version row, the button row and a 10-pixel bottom spacer; only the first two
    // rows grow.
    auto* rows = new wxFlexGridSizer(3, 1, 0, 0);
    rows->AddGrowableCol(0);
    rows->AddGrowableRow(0);
    rows->AddGrowableRow(1);

    auto* version_row = new wxGridSizer(1, 2, 0, 0);
    version_row->Add(m_st_version, 0, wxALIGN_CENTER | wxTOP | wxLEFT, 10);
    version_row->Add(m_tc_version, 0, wxALIGN_CENTER | wxTOP | wxRIGHT, 10);
    rows->Add(version_row, 1, wxEXPAND, 0);

    auto* button_row = new wxGridSizer(1, 3, 0, 0);
    button_row->Add(m_btn_update, 1, wxALIGN_CENTER | wxTOP | wxLEFT, 10);
    // An empty 30-pixel cell keeps the two buttons apart in the middle column.
    button_row->Add(0, 0, 0, wxRIGHT, 30);
    button_row->Add(m_btn_cancel, 1, wxALIGN_CENTER | wxTOP | wxRIGHT, 10);
    rows->Add(button_row, 1, wxEXPAND, 0);

    rows->Add(0, 0, 0, wxTOP, 10);

    SetSizer(rows);
    // At the scale of the window it belongs to: its sizes are drawn for 96 DPI and 100 % text.
    m_design.Record(this);
    // The design sizes are recorded before any scaling, so Apply_Scale always works from them and
    // repeated calls do not compound.
    Apply_Scale(Layout_Scale::For(this));
    Centre();

    Bind(wxEVT_TEXT, &Custom_Firm_Dialog::Version_Change, this, ID_TC_VERSION);
    // Bound with no id, so every button event comes here and is sorted by id.
    Bind(wxEVT_BUTTON, &Custom_Firm_Dialog::Confirm_Custom_Firmware, this);
    Bind(wxEVT_CLOSE_WINDOW, &Custom_Firm_Dialog::On_Close, this);
}
P8_INTERNAL_FAILURE

Custom_Firm_Dialog::~Custom_Firm_Dialog() = default;

void Custom_Firm_Dialog::Apply_Scale(const Layout_Scale& scale)
try
{
    m_design.Apply(scale);
    SetSize(scale.Scaled(Dialog_Size));
    Layout();
}
P8_INTERNAL_FAILURE

int Custom_Firm_Dialog::Version_Number() const
try
{
    return p8::Version_Value(m_tc_version->GetValue().utf8_string());
}
P8_INTERNAL_FAILURE

void Custom_Firm_Dialog::Version_Change(wxCommandEvent&)
try
{
    const wxString text = m_tc_version->GetValue();
    // With the 5-character limit only the text "58317" enables Update.
    const bool confirmed = text.length() > 4 && Version_Number() == p8::CUSTOM_FIRMWARE_VERSION;
    // Set on every change, so deleting a digit disables Update again.
    m_btn_update->Enable(confirmed);
}
P8_INTERNAL_FAILURE

void Custom_Firm_Dialog::Confirm_Custom_Firmware(wxCommandEvent& event)
try
{
    // Clicks outside a modal showing do nothing, since EndModal applies only while modal.
    if (!IsModal())
        return;
    if (event.GetId() == ID_BTN_UPDATE)
        EndModal(wxID_YES);
    else if (event.GetId() == ID_BTN_CANCEL)
        EndModal(wxID_NO);
}
P8_INTERNAL_FAILURE

void Custom_Firm_Dialog::On_Close(wxCloseEvent& event)
try
{
    if (IsModal())
    {
        // The close box answers wxID_CANCEL, apart from Cancel's wxID_NO, so the caller can tell
        // them apart.
        EndModal(wxID_CANCEL);
        return;
    }
    // Not shown modally: it is hidden, not destroyed, so that it can be shown again (unless
    // the close cannot be refused).
    if (event.CanVeto())
    {
        Hide();
        event.Veto();
    }
    else
    {
        // Lets the default handling go on and close the window when the close cannot be refused.
        event.Skip();
    }
}
P8_INTERNAL_FAILURE
