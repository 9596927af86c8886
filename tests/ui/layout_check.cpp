/*
 * Helpers for layout tests of the main frame and of any other window. Layout_Of snapshots every
 * listed control as a rectangle in client coordinates, and As_Table prints that snapshot as
 * initializer rows. Cut_Texts and Out_Of_Frame report controls whose text does not fit or that
 * stick out of the frame; Cut_Texts_In and Out_Of_Window do the same for all shown controls under
 * any window. Grown_Fonts records fonts once so that later scaling always starts from the recorded
 * originals. The Expect_ functions combine these checks with gtest expectations on the frame size
 * and the status bar.
 */
#include "ui/layout_check.h"

#include <functional>
#include <sstream>
#include <utility>

#include <gtest/gtest.h>
#include <wx/dcclient.h>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include "window/layout_scale.h"
#include "window/main_frame.h"

namespace layout_check
{
namespace
{
// Fixed list of names and pointers. Layout_Of, Cut_Texts and Out_Of_Frame all iterate over it, so
// a control missing from this list is never measured. The names are the strings used in reports
// and snapshots.
std::vector<std::pair<const char*, wxWindow*>> Controls(Main_Frame* f)
{
    return {
        {"m_panel", f->m_panel},
        {"m_st_serial_port", f->m_st_serial_port},
        {"m_cbb_serial", f->m_cbb_serial},
        {"m_rb_usb", f->m_rb_usb},
        {"m_rb_ttl", f->m_rb_ttl},
        {"m_st_input_polarity", f->m_st_input_polarity},
        {"m_cbb_input_polarity", f->m_cbb_input_polarity},
        {"m_st_output_polarity", f->m_st_output_polarity},
        {"m_cbb_output_polarity", f->m_cbb_output_polarity},
        {"m_st_delay_mode", f->m_st_delay_mode},
        {"m_tc_delay_mode", f->m_tc_delay_mode},
        {"m_st_delay_a", f->m_st_delay_a},
        {"m_cbb_time_base_a", f->m_cbb_time_base_a},
        {"m_tc_delay_a", f->m_tc_delay_a},
        {"m_st_range_a", f->m_st_range_a},
        {"m_st_delay_c", f->m_st_delay_c},
        {"m_cbb_time_base_c", f->m_cbb_time_base_c},
        {"m_tc_delay_c", f->m_tc_delay_c},
        {"m_st_range_c", f->m_st_range_c},
        {"m_st_loop_l", f->m_st_loop_l},
        {"m_tc_loop_l", f->m_tc_loop_l},
        {"m_st_range_l", f->m_st_range_l},
        {"m_st_clock_calibration", f->m_st_clock_calibration},
        {"m_tc_clock_calibration", f->m_tc_clock_calibration},
        {"m_st_range_clock", f->m_st_range_clock},
        {"m_btn_connect", f->m_btn_connect},
        {"m_btn_read_configs", f->m_btn_read_configs},
        {"m_btn_write_configs", f->m_btn_write_configs},
        {"m_bmp_output", f->m_bmp_output},
        {"m_btn_read_output", f->m_btn_read_output},
        {"m_btn_write_output", f->m_btn_write_output},
        {"m_bmp_input", f->m_bmp_input},
        {"m_btn_read_input", f->m_btn_read_input},
        {"m_btn_trigger", f->m_btn_trigger},
        {"m_btn_standard_firmware", f->m_btn_standard_firmware},
        {"m_btn_quick_firmware", f->m_btn_quick_firmware},
        {"m_btn_custom_firmware", f->m_btn_custom_firmware},
        {"m_tree_modes", f->m_tree_modes},
        {"m_lb_log", f->m_lb_log},
        {"m_status_bar", f->m_status_bar},
        {"m_gauge", f->m_gauge},
    };
}

// Measures the text in the control's own font. CRLF is turned into LF first, so
// "Standard\r\nFirmware" is measured as two lines. The string is taken by value, so the caller's
// copy is not changed.
wxSize Text_Size(wxWindow* window, wxString text)
{
    text.Replace("\r\n", "\n");
    wxClientDC dc(window);
    dc.SetFont(window->GetFont());
    return dc.GetMultiLineTextExtent(text);
}

// Formats a size as "WxH", for example "84x19".
std::string Size_Text(const wxSize& size)
{
    std::ostringstream out;
    out << size.x << "x" << size.y;
    return out.str();
}

// Formats a point as "x,y", so positions and sizes read differently in the same message.
std::string Size_Text(const wxPoint& point)
{
    std::ostringstream out;
    out << point.x << "," << point.y;
    return out.str();
}
} // namespace

// Stores each window with its current font, recursing into children but not into top-level ones
// such as owned dialogs. The stored window pointers must stay valid for as long as Grow is called.
Grown_Fonts::Grown_Fonts(wxWindow* top)
{
    std::function<void(wxWindow*)> record = [&](wxWindow* window) {
        m_fonts.emplace_back(window, window->GetFont());
        for (wxWindow* child : window->GetChildren())
            if (!child->IsTopLevel())
                record(child);
    };
    record(top);
}

// Always scales the recorded font, never the current one. So Grow(1.5) followed by Grow(2.0) gives
// twice the original size, not three times, and Grow(1.0) restores the originals.
void Grown_Fonts::Grow(double factor)
{
    for (const auto& [window, font] : m_fonts)
        window->SetFont(font.Scaled(static_cast<float>(factor)));
}

// gtest finds this through argument-dependent lookup and uses it to print a Named_Rect in failure
// messages.
void PrintTo(const Named_Rect& r, std::ostream* out)
{
    *out << r.name << " " << r.rect.x << "," << r.rect.y << " " << r.rect.width << "x" << r.rect.height;
}

// The frame and client rows sit at the origin. Controls are placed by their screen position minus
// the client origin: a control at screen (110,250) with the client origin at (100,230) is recorded
// at (10,20). Status bar fields keep the bar-relative rectangles that GetFieldRect gives.
std::vector<Named_Rect> Layout_Of(Main_Frame* frame)
{
    std::vector<Named_Rect> rects;
    rects.push_back({"frame", wxRect(wxPoint(0, 0), frame->GetSize())});
    rects.push_back({"client", wxRect(wxPoint(0, 0), frame->GetClientSize())});
    const wxPoint client_origin = frame->ClientToScreen(wxPoint(0, 0));
    for (const auto& [name, control] : Controls(frame))
        rects.push_back({name, wxRect(control->GetScreenPosition() - client_origin, control->GetSize())});
    for (int i = 0; i < frame->m_status_bar->GetFieldsCount(); ++i)
    {
        wxRect field;
        frame->m_status_bar->GetFieldRect(i, field);
        rects.push_back({"field " + std::to_string(i), field});
    }
    return rects;
}

// Each rectangle becomes an initializer row such as {"m_lb_log", {10, 20, 300, 150}}, ready to
// paste into a table. Names are written without escaping.
std::string As_Table(const std::vector<Named_Rect>& rects)
{
    std::ostringstream out;
    for (const Named_Rect& r : rects)
        out << "{\"" << r.name << "\", {" << r.rect.x << ", " << r.rect.y << ", " << r.rect.width << ", "
            << r.rect.height << "}},\n";
    return out.str();
}

// Returns one message per control that is too small, and an empty vector when everything fits. A
// control counts as cut if it is too small in either width or height.
std::vector<std::string> Cut_Texts(Main_Frame* f)
{
    // Room around a text inside a button or field: the frame and the cursor.
    const int margin = 4;
    std::vector<std::string> cut;
    auto check = [&cut](const char* name, const wxSize& needed, const wxSize& has) {
        if (needed.x > has.x || needed.y > has.y)
            cut.push_back(std::string(name) + " needs " + Size_Text(needed) + ", has " + Size_Text(has));
    };
    for (const auto& [name, control] : Controls(f))
    {
        // Ellipsized by design; the whole text is their tooltip.
        if (control == f->m_st_input_polarity || control == f->m_st_output_polarity ||
            control == f->m_st_clock_calibration)
            continue;
        const wxSize has = control->GetSize();
        // Placed before the wxButton test because wxBitmapButton derives from wxButton; otherwise
        // its label would be measured as text.
        if (dynamic_cast<wxBitmapButton*>(control))
            continue;
        // Mnemonic markers are removed before measuring, so "&Connect" is measured without the
        // ampersand. Then margin is added on both axes.
        if (auto* button = dynamic_cast<wxButton*>(control))
            check(name, Text_Size(control, wxControl::RemoveMnemonics(button->GetLabel())) + wxSize(margin, margin),
                  has);
        else if (dynamic_cast<wxStaticText*>(control) || dynamic_cast<wxRadioButton*>(control))
            check(name, control->GetBestSize(), has);
        else if (dynamic_cast<wxTextCtrl*>(control))
        {
            // The widest value the field takes: as many digits as it holds.
            const wxString widest = control == f->m_tc_delay_mode                                ? "0000"
                                    : control == f->m_tc_loop_l                                  ? "9999"
                                    : control == f->m_tc_clock_calibration                       ? "100"
                                                                                                 : "999";
            check(name, Text_Size(control, widest) + wxSize(margin, margin), has);
        }
        else if (auto* box = dynamic_cast<wxComboBox*>(control))
        {
            // The shown choice beside the arrow button (about as wide as the box is high). The
            // polarity choices are sentences wider than their box at every scale: only their
            // height counts, the list and the tip show them whole.
            const bool sentences = box == f->m_cbb_input_polarity || box == f->m_cbb_output_polarity;
            const wxSize text = Text_Size(control, sentences ? wxString("Ag") : box->GetValue());
            // Example: a box 24 high showing a 60x15 value needs 84x19. For the sentence boxes the
            // needed width is 0, so only their height can fail the check.
            check(name, wxSize(sentences ? 0 : text.x + has.y, text.y + margin), has);
        }
    }
    return cut;
}

// Each control is measured from the frame's own screen position and compared with the frame's full
// size. The whole rectangle must lie inside; an overlap of a single pixel is reported.
std::vector<std::string> Out_Of_Frame(Main_Frame* frame)
{
    std::vector<std::string> out;
    const wxRect room(wxPoint(0, 0), frame->GetSize());
    for (const auto& [name, control] : Controls(frame))
    {
        // Where it is drawn, on the screen: GTK draws a group box's children inside its frame
        // line, which the box's client area does not say.
        const wxRect at(control->GetScreenPosition() - frame->GetScreenPosition(), control->GetSize());
        if (!room.Contains(at))
            out.push_back(std::string(name) + " " + Size_Text(at.GetPosition()) + " " + Size_Text(at.GetSize()) +
                          " out of " + Size_Text(room.GetSize()));
    }
    return out;
}

namespace
{
// Every shown control below `top`, not the top-level windows it owns.
void Shown_Controls(wxWindow* window, std::vector<wxWindow*>& found)
{
    // A hidden child is skipped together with all its descendants. Parents come before their
    // children in the result.
    for (wxWindow* child : window->GetChildren())
    {
        if (child->IsTopLevel() || !child->IsShown())
            continue;
        found.push_back(child);
        Shown_Controls(child, found);
    }
}

// Class name followed by the label without mnemonics, for example wxButton "OK" for "&OK".
std::string Control_Name(wxWindow* control)
{
    return std::string(wxString(control->GetClassInfo()->GetClassName()).utf8_str()) + " \"" +
           std::string(wxControl::RemoveMnemonics(control->GetLabel()).utf8_str()) + "\"";
}
} // namespace

// Generic version for any window. Only shown buttons and static texts are checked; every other
// control kind is skipped. The button margin and the best-size rule match Cut_Texts.
std::vector<std::string> Cut_Texts_In(wxWindow* top)
{
    const int margin = 4; // as in Cut_Texts
    std::vector<std::string> cut;
    std::vector<wxWindow*> controls;
    Shown_Controls(top, controls);
    for (wxWindow* control : controls)
    {
        wxSize needed = wxDefaultSize;
        if (dynamic_cast<wxBitmapButton*>(control))
            continue;
        if (auto* button = dynamic_cast<wxButton*>(control))
            needed = Text_Size(control, wxControl::RemoveMnemonics(button->GetLabel())) + wxSize(margin, margin);
        else if (auto* label = dynamic_cast<wxStaticText*>(control))
        {
            // HasFlag is true if any of the three ellipsize bits is set, and such a label is meant
            // to be shortened.
            if (label->HasFlag(wxST_ELLIPSIZE_START | wxST_ELLIPSIZE_MIDDLE | wxST_ELLIPSIZE_END))
                continue;
            needed = control->GetBestSize();
        }
        else
            continue;
        const wxSize has = control->GetSize();
        if (needed.x > has.x || needed.y > has.y)
            cut.push_back(Control_Name(control) + " needs " + Size_Text(needed) + ", has " + Size_Text(has));
    }
    return cut;
}

std::vector<std::string> Out_Of_Window(wxWindow* top)
{
    std::vector<std::string> out;
    const wxRect room(wxPoint(0, 0), top->GetSize());
    std::vector<wxWindow*> controls;
    Shown_Controls(top, controls);
    for (wxWindow* control : controls)
    {
        // Positions are relative to the top window's screen position, as in Out_Of_Frame.
        const wxRect at(control->GetScreenPosition() - top->GetScreenPosition(), control->GetSize());
        if (!room.Contains(at))
            out.push_back(Control_Name(control) + " " + Size_Text(at.GetPosition()) + " " + Size_Text(at.GetSize()) +
                          " out of " + Size_Text(room.GetSize()));
    }
    return out;
}

double Log_Share(Main_Frame* frame)
{
    // Height of the log over the client height. For example, a 300-high log in a 600-high client
    // area gives 0.5.
    return static_cast<double>(frame->m_lb_log->GetSize().y) / frame->GetClientSize().y;
}

double Log_Share(const std::vector<Named_Rect>& layout)
{
    // Both values stay 0 when their row is absent, so the snapshot must contain both a "client"
    // row and an "m_lb_log" row.
    double log = 0, client = 0;
    for (const Named_Rect& r : layout)
    {
        if (r.name == "m_lb_log")
            log = r.rect.height;
        else if (r.name == "client")
            client = r.rect.height;
    }
    return log / client;
}

void Expect_Last_Field_Fills_The_Bar(Main_Frame* frame)
{
    wxStatusBar* bar = frame->m_status_bar;
    wxRect field;
    // Field 2 is the last of the three fields that Expect_Scaled_Layout asserts. A failed ASSERT
    // here returns only from this function, so the caller's checks still run.
    ASSERT_TRUE(bar->GetFieldRect(2, field));
    // The gauge must cover exactly the last field's rectangle.
    EXPECT_EQ(frame->m_gauge->GetRect(), field);
    // To the bar's end, less its border (and, on Windows, the size grip's room), not past it.
    EXPECT_LE(field.GetRight(), bar->GetClientSize().x);
    // The field may end at most 30 pixels short of the bar's right edge.
    EXPECT_GE(field.GetRight(), bar->GetClientSize().x - 30);
    EXPECT_GT(field.width, 0);
}

void Expect_Scaled_Layout(Main_Frame* frame, double share_at_100)
{
    // The expected sizes are the design values at 100 %, scaled by the frame's factor: 720x710 for
    // the frame, 145 and 225 for the first two fields.
    const Layout_Scale scale(frame->m_scale_factor);
    EXPECT_EQ(frame->GetSize(), scale.Scaled(wxSize(720, 710)));
    wxStatusBar* bar = frame->m_status_bar;
    ASSERT_EQ(bar->GetFieldsCount(), 3);
    // Field 0 may grow for the version, field 1 keeps its design width, field 2 fills the rest.
    EXPECT_GE(bar->GetStatusWidth(0), scale.Scaled(145));
    EXPECT_EQ(bar->GetStatusWidth(1), scale.Scaled(225));
    Expect_Last_Field_Fills_The_Bar(frame);
    // The comparison with an empty vector makes a failure print the full list of offending
    // controls.
    EXPECT_EQ(Cut_Texts(frame), std::vector<std::string>());
    EXPECT_EQ(Out_Of_Frame(frame), std::vector<std::string>());
    // The version whole, not ended in an ellipsis (as GTK's bar, drawn by wxWidgets, shows
    // it at 100 %; a native bar does not say).
    EXPECT_FALSE(bar->GetField(0).IsEllipsized());
    // Pass a negative share to skip the log check. Otherwise the tolerance is 0.04, so an expected
    // 0.50 accepts anything from 0.46 to 0.54.
    if (share_at_100 >= 0)
    {
        EXPECT_NEAR(Log_Share(frame), share_at_100, 0.04);
    }
}
} // namespace layout_check
