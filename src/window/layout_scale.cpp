#include "window/layout_scale.h"

#include <algorithm>
#include <cmath>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/window.h>

namespace
{
// What the width of a text is measured on: every Latin letter, so that no single glyph's
// rounding decides.
const char* const Sample_Text = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
// The width of Sample_Text in the default GUI font the layout was drawn with: GTK's under
// Xvfb at 96 DPI with no text scale (Debian 12's default font, DejaVu Sans 10). Windows'
// default font is narrower at 96 DPI, so there only the DPI counts unless the text is made
// larger than this.
constexpr double Design_Sample_Width = 422.0;
// Room a control needs around its text: a button's frame, a field's frame and cursor.
constexpr int Text_Margin = 4;

// Width and height of `text` (lines split at line breaks) in `window`'s font.
wxSize Text_Size(wxWindow* window, wxString text)
{
    text.Replace("\r\n", "\n");
    wxClientDC dc(window);
    dc.SetFont(window->GetFont());
    return dc.GetMultiLineTextExtent(text);
}

// The size `window` needs to show its whole text, or wxDefaultSize when it does not hold a
// text of its own that must fit.
wxSize Text_Need(wxWindow* window, const Layout_Scale& scale)
{
    const int margin = scale.Scaled(Text_Margin);
    if (dynamic_cast<wxBitmapButton*>(window))
        return wxDefaultSize;
    if (auto* button = dynamic_cast<wxButton*>(window))
        return Text_Size(button, wxControl::RemoveMnemonics(button->GetLabel())) + wxSize(margin, margin);
    if (auto* label = dynamic_cast<wxStaticText*>(window))
    {
        // An ellipsized label shows what fits; its tooltip has the rest.
        if (label->HasFlag(wxST_ELLIPSIZE_START | wxST_ELLIPSIZE_MIDDLE | wxST_ELLIPSIZE_END))
            return wxDefaultSize;
        // From the text itself, not the toolkit's best size, which may remember a larger
        // scale's; GTK rounds a label one pixel wider than its text.
        return Text_Size(label, label->GetLabel()) + wxSize(1, 0);
    }
    // Fields keep their width (set for the digits they take); their text's height must fit.
    if (dynamic_cast<wxTextCtrl*>(window) || dynamic_cast<wxComboBox*>(window))
        return wxSize(-1, Text_Size(window, "Ag").y + margin);
    return wxDefaultSize;
}
} // namespace

Layout_Scale Layout_Scale::For(const wxWindow* window)
{
    const double dpi = window->FromDIP(wxSize(1000, 1000)).y / 1000.0;
    const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    int width = 0;
    window->GetTextExtent(Sample_Text, &width, nullptr, nullptr, nullptr, &font);
    // The extent is in the window's pixels; the font's own growth is what it is in DIPs.
    const double text = window->ToDIP(width) / Design_Sample_Width;
    return Layout_Scale(dpi * std::max(1.0, text));
}

int Layout_Scale::Scaled(int design) const
{
    if (design <= 0)
        return design;
    return static_cast<int>(std::lround(design * m_factor));
}

void Layout_Design::Record(wxWindow* root)
{
    const wxSize min_size = root->GetMinSize();
    if (min_size != wxDefaultSize)
        m_windows.push_back({root, min_size});
    if (dynamic_cast<wxStaticBox*>(root))
        m_boxes.push_back(root);
    if (root->GetSizer())
        Record_Sizer(root->GetSizer());
    for (wxWindow* child : root->GetChildren())
        if (!child->IsTopLevel())
            Record(child);
}

void Layout_Design::Record_Sizer(wxSizer* sizer)
{
    for (wxSizerItem* item : sizer->GetChildren())
    {
        // A spacer's own size is what the layout stretched it to; its minimum is the design.
        m_items.push_back({item, item->GetBorder(), item->IsSpacer() ? item->GetMinSize() : wxDefaultSize});
        if (item->IsSizer())
            Record_Sizer(item->GetSizer());
    }
}

void Layout_Design::Apply(const Layout_Scale& scale) const
{
    // GTK sizes a group box to hold its controls where they are: parked at the corner, the
    // controls of a layout at a larger scale do not keep the boxes that large at a smaller one.
    for (wxWindow* box : m_boxes)
    {
        for (wxWindow* child : box->GetChildren())
            child->Move(0, 0);
        box->InvalidateBestSize();
    }
    for (const Item_Size& i : m_items)
    {
        i.item->SetBorder(scale.Scaled(i.border));
        if (i.item->IsSpacer())
            i.item->SetMinSize(scale.Scaled(i.spacer));
    }
    for (const Window_Size& w : m_windows)
    {
        wxSize size = scale.Scaled(w.min_size);
        if (scale.Factor() > 1.0)
        {
            const wxSize need = Text_Need(w.window, scale);
            size.IncTo(need);
        }
        w.window->SetMinSize(size);
        w.window->SetSize(wxSize(size.x < 0 ? w.window->GetSize().x : size.x,
                                 size.y < 0 ? w.window->GetSize().y : size.y));
    }
}
