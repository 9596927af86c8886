#pragma once
// What the layout tests of both toolkits look at in the real window: where every control
// sits, whether its text fits it, and how much of the window the log gets. Shared by the
// GTK tests (scale_test.cpp) and the Windows ones under Wine (tests/windows).

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <wx/font.h>
#include <wx/gdicmn.h>

class Main_Frame;
class wxWindow;

namespace layout_check
{
// The fonts of a window and of everything in it, grown as a screen with larger text grows
// them. A test that forces a scale without them meets texts of the size they were built with,
// which fit whatever the layout does: only with the fonts grown can a cut text show.
class Grown_Fonts
{
public:
    // Records the fonts as they are now.
    explicit Grown_Fonts(wxWindow* top);
    // Every recorded font at `factor` times its size as recorded (1: as recorded, set on the
    // window all the same).
    void Grow(double factor);

private:
    std::vector<std::pair<wxWindow*, wxFont>> m_fonts;
};

// One rectangle of the layout: the frame ("frame", size only), its client area ("client"),
// a control (by its member name, relative to the client area) or a status-bar field.
struct Named_Rect
{
    std::string name;
    wxRect rect;
    bool operator==(const Named_Rect& other) const { return name == other.name && rect == other.rect; }
};
void PrintTo(const Named_Rect& r, std::ostream* out);

std::vector<Named_Rect> Layout_Of(Main_Frame* frame);
// The same as lines of a C++ table, to record a new expected layout from a failure message.
std::string As_Table(const std::vector<Named_Rect>& rects);

// Controls whose text does not fit them, each with what it needs and what it has: buttons,
// labels (except the three that end in an ellipsis by design), range hints, radio buttons,
// text fields and combo boxes.
std::vector<std::string> Cut_Texts(Main_Frame* frame);

// Controls that reach out of the window, each with where it is: a control that sticks out is
// cut off where it does.
std::vector<std::string> Out_Of_Frame(Main_Frame* frame);

// The same two checks for any window, its shown controls found by walking it: the buttons and
// labels whose text does not fit them (labels that end in an ellipsis by design excepted), and
// the controls that reach out of the window. Each control is named by its class and text.
std::vector<std::string> Cut_Texts_In(wxWindow* top);
std::vector<std::string> Out_Of_Window(wxWindow* top);

// Height of the traffic log against the height of the frame's client area.
double Log_Share(Main_Frame* frame);

// Status-bar field 2, and the gauge on it, reach the bar's end and no further.
void Expect_Last_Field_Fills_The_Bar(Main_Frame* frame);

// The window at its scale above 100 %: the window and its status-bar fields scaled (the
// fields filling its width), no text cut (the version in the status bar neither), no control
// out of the window, and the log's share of the window about what it is
// at 100 % (`share_at_100`, from the recorded layout; not checked when negative: a scale set
// without the fonts growing with it leaves the log more room).
void Expect_Scaled_Layout(Main_Frame* frame, double share_at_100);
// The log's share in a recorded layout.
double Log_Share(const std::vector<Named_Rect>& layout);
} // namespace layout_check
