// The window at the screen's scale: every size of the layout is drawn for 96 DPI and 100 %
// text (main_frame_init.cpp); here they become the sizes for the screen the window is on.
#include "window/main_frame.h"

#include <algorithm>

#include <wx/bmpbuttn.h>
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/statbmp.h>
#include <wx/statusbr.h>

#include "protocol/internal_failure.h"
#include "window/pictures.h"

namespace
{
// The window and its status-bar fields as drawn; the third field fills the rest of the bar.
const wxSize Frame_Size(720, 710);
const int Field_Widths[2] = {145, 225};
// Room field 0 needs around the version: its borders and the text's margin (GTK's field is
// drawn by wxWidgets). Under GTK at 100 % the 145-pixel field is 2 pixels short of the
// 139-pixel version, which it would end in an ellipsis.
constexpr int Version_Field_Margin = 8;
} // namespace

void Main_Frame::Apply_Scale(double factor)
try
{
    const Layout_Scale scale(factor);
    m_scale_factor = scale.Factor();
    m_layout_design.Apply(scale);

    const wxSize frame_size = scale.Scaled(Frame_Size);
    int first = scale.Scaled(Field_Widths[0]);
    // The version is never cut: the field is as drawn where the text fits, wider where not.
    first = std::max(first, m_status_bar->GetTextExtent(Version_Label).x + Version_Field_Margin);
    const int second = scale.Scaled(Field_Widths[1]);
    // The gauge's field takes what is left of the bar: a width of its own would not know the
    // margins a native bar adds to every field, and Windows' bar would end the gauge past the
    // window's edge.
    const int widths[3] = {first, second, -1};
    m_status_bar->SetStatusWidths(3, widths);

    Show_Output_Lamp(m_output_lamp_lit);
    Show_Input_Lamp(m_input_lamp_lit);

    SetSize(frame_size);
    Layout();
    m_panel->Layout();
    Place_Gauge();
}
P8_INTERNAL_FAILURE

void Main_Frame::On_DPI_Changed(wxDPIChangedEvent& event)
try
{
    // wxWidgets gives the window the size the system suggests after this handler; the
    // layout's own sizes come after that.
    CallAfter([this] { Apply_Scale(Layout_Scale::For(this).Factor()); });
    event.Skip();
}
P8_INTERNAL_FAILURE

void Main_Frame::Show_Output_Lamp(bool lit)
try
{
    m_output_lamp_lit = lit;
    m_bmp_output->SetBitmap(Coil_Picture(lit, m_scale_factor));
    m_bmp_output->SetBitmapPosition(wxLEFT);
}
P8_INTERNAL_FAILURE

void Main_Frame::Show_Input_Lamp(bool lit)
try
{
    m_input_lamp_lit = lit;
    m_bmp_input->SetBitmap(Coil_Picture(lit, m_scale_factor));
}
P8_INTERNAL_FAILURE

void Main_Frame::Place_Gauge()
try
{
    wxRect field;
    // A bar not laid out yet (the window being built, a text scale that widens the first
    // fields) has no room for the gauge: GTK refuses a size below nothing.
    if (m_status_bar->GetFieldRect(2, field) && field.width > 0 && field.height > 0)
        m_gauge->SetSize(field);
}
P8_INTERNAL_FAILURE
