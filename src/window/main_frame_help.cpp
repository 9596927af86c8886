// The Help menu: the introduction dialog, and the macro listing that writes the entered
// configuration into the log in the module's parameter notation. Neither talks to the module.
#include "window/main_frame.h"

#include <string>

#include <wx/bitmap.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/hyperlink.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "protocol/internal_failure.h"
#include "protocol/config_values.h"
#include "window/layout_scale.h"
#include "window/pictures.h"
#include "window/language.h"

namespace
{
std::string Text_Of(const wxTextCtrl* field)
{
    return std::string(field->GetValue().utf8_str());
}

// Height of `text` in the font of `window` when wrapped to `width` pixels: at blanks where a
// line has one, between any two characters otherwise (as the toolkit wraps Chinese).
int Wrapped_Height(const wxWindow* window, const wxString& text, int width)
{
    const int line_height = window->GetTextExtent("Ag").GetHeight();
    int lines = 1;
    wxString line;
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it)
    {
        line += *it;
        if (window->GetTextExtent(line.Strip(wxString::trailing)).GetWidth() <= width)
            continue;
        ++lines;
        const size_t blank = line.find_last_of(' ');
        // Keep the leading indent on the first line: only a blank after text is a break.
        line = (blank != wxString::npos && blank > 0 && line.find_first_not_of(' ') < blank)
                   ? line.substr(blank + 1)
                   : wxString(*it);
    }
    return lines * line_height;
}
} // namespace

void Main_Frame::Help_Menu_Intro(wxCommandEvent& event)
try
{
    (void)event;
    const wxPoint origin = GetPosition();
    // At the window's scale, like the window: drawn for 96 DPI and 100 % text.
    const Layout_Scale scale(m_scale_factor);
    // Built afresh each time and gone when ShowModal returns.
    wxDialog dialog(this, wxID_ANY, m_language->menu_intro, origin + scale.Scaled(wxPoint(160, 195)),
                    scale.Scaled(wxSize(400, 250)), wxDEFAULT_DIALOG_STYLE);
    auto* panel =
        new wxPanel(&dialog, wxID_ANY, wxDefaultPosition, wxSize(400, 250), wxNO_BORDER | wxTAB_TRAVERSAL);
    auto* logo = new wxStaticBitmap(panel, wxID_ANY, Logo_Picture(m_scale_factor));
    auto* intro = new wxStaticText(panel, wxID_ANY, m_language->intro_text);
    auto* website_label = new wxStaticText(panel, wxID_ANY, m_language->label_website);
    auto* link = new wxHyperlinkCtrl(panel, wxID_ANY, Maker_Website, Maker_Website, wxDefaultPosition,
                                     wxDefaultSize, wxHL_DEFAULT_STYLE);

    auto* column_a = new wxBoxSizer(wxVERTICAL);
    column_a->Add(logo, 1, wxEXPAND | wxALL, 5);

    auto* column_b = new wxBoxSizer(wxVERTICAL);
    column_b->Add(0, 0, 1, wxEXPAND | wxALL, 5);
    column_b->Add(intro, 3, wxEXPAND | wxALL, 5);
    column_b->Add(0, 0, 1, wxEXPAND | wxALL, 5);

    auto* top_row = new wxBoxSizer(wxHORIZONTAL);
    top_row->Add(column_a, 0, wxEXPAND, 5);
    top_row->Add(column_b, 3, wxEXPAND, 5);

    auto* bottom_row = new wxBoxSizer(wxHORIZONTAL);
    bottom_row->Add(website_label, 0, wxALIGN_CENTER | wxALL, 5);
    bottom_row->Add(0, 0, 1, wxALL, 5);
    bottom_row->Add(link, 0, wxALIGN_CENTER | wxALL, 5);

    auto* whole = new wxBoxSizer(wxVERTICAL);
    whole->Add(top_row, 5, wxEXPAND | wxALL, 5);
    whole->Add(bottom_row, 0, wxALIGN_CENTER, 5);

    panel->SetSizer(whole);
    Layout_Design design;
    design.Record(panel);
    design.Apply(scale);
    panel->Layout();
    // The stretch items around the paragraph centre it; where the font is too large for the
    // share it gets (English under GTK), it takes the height its lines need from them, so no
    // line of the introduction is cut off.
    intro->SetMinSize(wxSize(-1, Wrapped_Height(intro, m_language->intro_text, intro->GetSize().GetWidth())));
    panel->Layout();
    dialog.ShowModal();
}
P8_INTERNAL_FAILURE

void Main_Frame::Help_Menu_Macro(wxCommandEvent& event)
try
{
    (void)event;
    const int failed = Validate_Configs();
    if (failed != 0)
    {
        // The same box as the configuration buttons; it comes with the next result event.
        Set_Result(Code(Check_Failure(failed)));
        return;
    }
    Macro_Input input;
    input.input_polarity = m_cbb_input_polarity->GetSelection();
    input.output_polarity = m_cbb_output_polarity->GetSelection();
    input.delay_mode = Text_Of(m_tc_delay_mode);
    input.time_base_a = m_cbb_time_base_a->GetSelection();
    input.delay_a = Text_Of(m_tc_delay_a);
    input.time_base_c = m_cbb_time_base_c->GetSelection();
    input.delay_c = Text_Of(m_tc_delay_c);
    input.loop_l = Text_Of(m_tc_loop_l);

    const auto lines = Macro_Lines(input);
    for (int i = 0; i < MACRO_LINE_COUNT; ++i)
        List_Box_Update(wxString::FromUTF8(lines[i]), i == 0);
}
P8_INTERNAL_FAILURE
