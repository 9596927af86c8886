// The window at the desktop's text scale under GTK: GDK_DPI_SCALE, as GNOME's "Large Text"
// sets it, given by CTest per entry (1, 1.25, 1.5, 2), each entry on an X server of its own
// large enough for the window at 200 %.
#include <cstdlib>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/hyperlink.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/statbmp.h>

#include "ui/layout_check.h"
#include "ui/ui_test_support.h"
#include "window/custom_firm_dialog.h"
#include "window/layout_scale.h"
#include "window/pictures.h"

namespace
{
using layout_check::Named_Rect;

double Text_Scale()
{
    const char* value = std::getenv("GDK_DPI_SCALE");
    return value ? std::atof(value) : 1.0;
}

// The layout at 100 % as it was before it followed the screen, recorded under Xvfb at 96 DPI:
// at 100 % it must not move by a pixel. (Since recorded: the log a pixel narrower, its right
// edge inside the window; status-bar field 0 two pixels wider, the version whole.)
const std::vector<Named_Rect> English_At_100 = {
        {"frame", {0, 0, 720, 710}},
        {"client", {0, 0, 720, 663}},
        {"m_panel", {0, 0, 720, 663}},
        {"m_st_serial_port", {1, 18, 80, 25}},
        {"m_cbb_serial", {81, 18, 110, 25}},
        {"m_rb_usb", {196, 23, 55, 22}},
        {"m_rb_ttl", {256, 23, 51, 22}},
        {"m_st_input_polarity", {1, 53, 80, 25}},
        {"m_cbb_input_polarity", {81, 53, 260, 25}},
        {"m_st_output_polarity", {1, 88, 80, 25}},
        {"m_cbb_output_polarity", {81, 88, 260, 25}},
        {"m_st_delay_mode", {1, 123, 80, 25}},
        {"m_tc_delay_mode", {81, 123, 230, 25}},
        {"m_st_delay_a", {1, 158, 80, 25}},
        {"m_cbb_time_base_a", {81, 158, 110, 25}},
        {"m_tc_delay_a", {191, 158, 60, 25}},
        {"m_st_range_a", {251, 158, 80, 25}},
        {"m_st_delay_c", {1, 193, 80, 25}},
        {"m_cbb_time_base_c", {81, 193, 110, 25}},
        {"m_tc_delay_c", {191, 193, 60, 25}},
        {"m_st_range_c", {251, 193, 80, 25}},
        {"m_st_loop_l", {1, 228, 80, 25}},
        {"m_tc_loop_l", {81, 228, 80, 25}},
        {"m_st_range_l", {161, 228, 80, 25}},
        {"m_st_clock_calibration", {1, 263, 80, 25}},
        {"m_tc_clock_calibration", {81, 263, 80, 25}},
        {"m_st_range_clock", {161, 263, 80, 25}},
        {"m_btn_connect", {8, 298, 110, 35}},
        {"m_btn_read_configs", {123, 298, 110, 35}},
        {"m_btn_write_configs", {238, 298, 110, 35}},
        {"m_bmp_output", {16, 375, 50, 40}},
        {"m_btn_read_output", {71, 355, 90, 35}},
        {"m_btn_write_output", {71, 400, 90, 35}},
        {"m_bmp_input", {181, 380, 30, 30}},
        {"m_btn_read_input", {216, 355, 90, 35}},
        {"m_btn_trigger", {216, 400, 90, 35}},
        {"m_btn_standard_firmware", {21, 462, 100, 40}},
        {"m_btn_quick_firmware", {131, 462, 100, 40}},
        {"m_btn_custom_firmware", {241, 462, 100, 40}},
        {"m_tree_modes", {360, 0, 360, 506}},
        {"m_lb_log", {1, 524, 719, 140}},
        {"m_status_bar", {0, 663, 720, 22}},
        {"m_gauge", {374, 665, 344, 18}},
        {"field 0", {2, 2, 143, 18}},
        {"field 1", {149, 2, 221, 18}},
        {"field 2", {374, 2, 344, 18}},
};
const std::vector<Named_Rect> Chinese_At_100 = {
        {"frame", {0, 0, 720, 710}},
        {"client", {0, 0, 720, 662}},
        {"m_panel", {0, 0, 720, 662}},
        {"m_st_serial_port", {1, 18, 80, 25}},
        {"m_cbb_serial", {81, 18, 110, 25}},
        {"m_rb_usb", {196, 23, 55, 22}},
        {"m_rb_ttl", {256, 23, 51, 22}},
        {"m_st_input_polarity", {1, 53, 80, 25}},
        {"m_cbb_input_polarity", {81, 53, 260, 25}},
        {"m_st_output_polarity", {1, 88, 80, 25}},
        {"m_cbb_output_polarity", {81, 88, 260, 25}},
        {"m_st_delay_mode", {1, 123, 80, 25}},
        {"m_tc_delay_mode", {81, 123, 230, 25}},
        {"m_st_delay_a", {1, 158, 80, 25}},
        {"m_cbb_time_base_a", {81, 158, 110, 25}},
        {"m_tc_delay_a", {191, 158, 60, 25}},
        {"m_st_range_a", {251, 158, 80, 25}},
        {"m_st_delay_c", {1, 193, 80, 25}},
        {"m_cbb_time_base_c", {81, 193, 110, 25}},
        {"m_tc_delay_c", {191, 193, 60, 25}},
        {"m_st_range_c", {251, 193, 80, 25}},
        {"m_st_loop_l", {1, 228, 80, 25}},
        {"m_tc_loop_l", {81, 228, 80, 25}},
        {"m_st_range_l", {161, 228, 80, 25}},
        {"m_st_clock_calibration", {1, 263, 80, 25}},
        {"m_tc_clock_calibration", {81, 263, 80, 25}},
        {"m_st_range_clock", {161, 263, 80, 25}},
        {"m_btn_connect", {8, 298, 110, 35}},
        {"m_btn_read_configs", {123, 298, 110, 35}},
        {"m_btn_write_configs", {238, 298, 110, 35}},
        {"m_bmp_output", {16, 375, 50, 40}},
        {"m_btn_read_output", {71, 355, 90, 35}},
        {"m_btn_write_output", {71, 400, 90, 35}},
        {"m_bmp_input", {181, 380, 30, 30}},
        {"m_btn_read_input", {216, 355, 90, 35}},
        {"m_btn_trigger", {216, 400, 90, 35}},
        {"m_btn_standard_firmware", {21, 462, 100, 40}},
        {"m_btn_quick_firmware", {131, 462, 100, 40}},
        {"m_btn_custom_firmware", {241, 462, 100, 40}},
        {"m_tree_modes", {360, 0, 360, 506}},
        {"m_lb_log", {1, 524, 719, 139}},
        {"m_status_bar", {0, 662, 720, 22}},
        {"m_gauge", {374, 664, 344, 18}},
        {"field 0", {2, 2, 143, 18}},
        {"field 1", {149, 2, 221, 18}},
        {"field 2", {374, 2, 344, 18}},
};

struct Language_Case
{
    const char* locale;
    const std::vector<Named_Rect>* at_100;
};

// What GTK complains of while the window is built (a size below nothing asked of it at a large
// text scale, say), each complaint's text.
void Note_Gtk_Complaint(const gchar*, GLogLevelFlags, const gchar* message, gpointer complaints)
{
    static_cast<std::vector<std::string>*>(complaints)->push_back(message);
}

class Scale_Test : public ui_test::Frame_Test, public ::testing::WithParamInterface<Language_Case>
{
protected:
    void SetUp() override
    {
        const guint handler = g_log_set_handler(
            "Gtk", static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING), Note_Gtk_Complaint,
            &gtk_complaints);
        Build_Frame(GetParam().locale);
        g_log_remove_handler("Gtk", handler);
    }

    std::vector<std::string> gtk_complaints;
};

TEST_P(Scale_Test, TheWindowIsBuiltWithoutGtkComplaints)
{
    EXPECT_EQ(gtk_complaints, std::vector<std::string>());
}

TEST_P(Scale_Test, LayoutFollowsTheTextScale)
{
    const double text_scale = Text_Scale();
    if (text_scale == 1.0)
    {
        const auto layout = layout_check::Layout_Of(frame);
        EXPECT_EQ(layout, *GetParam().at_100) << layout_check::As_Table(layout);
        EXPECT_EQ(layout_check::Cut_Texts(frame), std::vector<std::string>());
        EXPECT_EQ(layout_check::Out_Of_Frame(frame), std::vector<std::string>());
        return;
    }
    // The text grows a little more or less than the scale asked (hinting).
    EXPECT_NEAR(frame->m_scale_factor, text_scale, 0.1);
    layout_check::Expect_Scaled_Layout(frame, layout_check::Log_Share(*GetParam().at_100));
}

// A layout without the radio buttons' heights: once fonts are set on them, GTK gives them 21 or
// 22 pixels as it settles (from run to run, whatever the layout did before). Everything else
// must match to the pixel.
std::vector<Named_Rect> Without_Radio_Heights(std::vector<Named_Rect> layout)
{
    for (Named_Rect& r : layout)
        if (r.name == "m_rb_usb" || r.name == "m_rb_ttl")
            r.rect.height = 0;
    return layout;
}

// As when the window moves between screens: the sizes follow the scale each time, the fonts
// growing with it as on such a screen, and back at 100 % the layout is the one it started
// with again (nothing drifts on the way).
// The window's layout once GTK has done with it: on a loaded machine its size requests and
// allocations come over more than one turn of the event loop.
std::vector<Named_Rect> Settled_Layout(Main_Frame* frame)
{
    std::vector<Named_Rect> layout = layout_check::Layout_Of(frame);
    for (int turn = 0; turn < 40; ++turn)
    {
        ui_test::Process_Events(50);
        std::vector<Named_Rect> now = layout_check::Layout_Of(frame);
        if (now == layout)
            break;
        layout = std::move(now);
    }
    return layout;
}

TEST_P(Scale_Test, RescalingBackAndForthDoesNotDrift)
{
    if (Text_Scale() != 1.0)
        GTEST_SKIP() << "the layout at 100 % is recorded for GDK_DPI_SCALE=1 only";
    const auto start = layout_check::Layout_Of(frame);
    layout_check::Grown_Fonts fonts(frame);
    for (const double factor : {1.5, 2.0, 1.25, 1.0})
    {
        SCOPED_TRACE(factor);
        fonts.Grow(factor);
        frame->Apply_Scale(factor);
        ui_test::Process_Events(100);
        if (factor > 1.0)
            layout_check::Expect_Scaled_Layout(frame, -1);
    }
    const auto layout = Settled_Layout(frame);
    EXPECT_EQ(Without_Radio_Heights(layout), Without_Radio_Heights(start)) << layout_check::As_Table(layout);
    EXPECT_TRUE(ui_test::Same_Picture(frame->m_bmp_output->GetBitmapLabel(), Coil_Off_Image));

    // The screen's own event: the window takes the scale of the screen it is on again (the
    // screen's fonts come first).
    fonts.Grow(1.5);
    frame->Apply_Scale(1.5);
    fonts.Grow(1.0);
    wxDPIChangedEvent moved(wxSize(144, 144), wxSize(96, 96));
    moved.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(moved);
    ui_test::Process_Events(100);
    EXPECT_EQ(frame->m_scale_factor, 1.0);
    EXPECT_EQ(Without_Radio_Heights(Settled_Layout(frame)), Without_Radio_Heights(start));
}

INSTANTIATE_TEST_SUITE_P(Languages, Scale_Test,
                         ::testing::Values(Language_Case{"en_US.UTF-8", &English_At_100},
                                           Language_Case{"zh_CN.UTF-8", &Chinese_At_100}),
                         [](const auto& info) { return std::string(info.index == 0 ? "English" : "Chinese"); });

// Alpha values strictly between transparent and opaque: edges blended, as a smooth scaling
// gives and an enlargement of the 30-pixel drawings (all edges hard) never does.
int Blended_Pixels(const wxBitmap& bitmap)
{
    const wxImage image = bitmap.ConvertToImage();
    if (!image.HasAlpha())
        return 0;
    int blended = 0;
    for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i)
        blended += image.GetAlpha()[i] > 0 && image.GetAlpha()[i] < 255;
    return blended;
}

using Scaled_Pictures = ui_test::Frame_Test;

TEST_F(Scaled_Pictures, LampsAreDrawnLargeAndScaledDownSmoothly)
{
    // At the sizes drawn the drawings themselves; at 100 % the 30-pixel ones unchanged.
    EXPECT_TRUE(ui_test::Same_Picture(Coil_Picture(true, 1.0), Coil_On_Image));
    EXPECT_TRUE(ui_test::Same_Picture(Coil_Picture(true, 2.0), Coil_On_60_Image));
    EXPECT_TRUE(ui_test::Same_Picture(Coil_Picture(false, 4.0), Coil_Off_120_Image));
    EXPECT_TRUE(ui_test::Same_Picture(Logo_Picture(2.0), Logo_240_Image));
    EXPECT_EQ(Logo_Picture(1.5).GetSize(), wxSize(180, 180));

    // The dark lamp is black on transparent: blended edges only come from a smooth scaling.
    frame->Apply_Scale(2.1);
    ui_test::Process_Events(50);
    const wxBitmap shown = frame->m_bmp_input->GetBitmap();
    EXPECT_EQ(shown.GetSize(), wxSize(63, 63));
    EXPECT_GT(Blended_Pixels(shown), 20);
    wxImage blocky = wxBitmap(Coil_Off_Image).ConvertToImage();
    blocky.InitAlpha();
    blocky.Rescale(63, 63, wxIMAGE_QUALITY_NEAREST);
    EXPECT_EQ(Blended_Pixels(wxBitmap(blocky)), 0);

    // A lamp switched while scaled comes at the scale, and stays lit across a change of scale.
    frame->Show_Output_Lamp(true);
    EXPECT_EQ(frame->m_bmp_output->GetBitmapLabel().GetSize(), wxSize(63, 63));
    frame->Apply_Scale(2.0);
    EXPECT_TRUE(ui_test::Same_Picture(frame->m_bmp_output->GetBitmapLabel(), Coil_On_60_Image));
}
// The window's dialogs at its scale: drawn for 100 %, like the window.
class Scaled_Dialogs : public ui_test::Frame_Test
{
};

// A control's text (a label or a button's) fits it.
void Expect_Text_Fits(wxWindow* control)
{
    wxClientDC dc(control);
    dc.SetFont(control->GetFont());
    wxString text = wxControl::RemoveMnemonics(control->GetLabel());
    text.Replace("\r\n", "\n");
    const wxSize needed = dc.GetMultiLineTextExtent(text);
    EXPECT_LE(needed.x, control->GetSize().x) << control->GetLabel();
    EXPECT_LE(needed.y, control->GetSize().y) << control->GetLabel();
}

TEST_F(Scaled_Dialogs, CustomFirmwareDialogFollowsTheScale)
{
    const Layout_Scale scale(frame->m_scale_factor);
    Custom_Firm_Dialog* dialog = frame->m_custom_firm_dialog;
    EXPECT_EQ(dialog->GetSize(), scale.Scaled(wxSize(180, 120)));
    EXPECT_GE(dialog->m_btn_update->GetSize().x, scale.Scaled(60));
    EXPECT_GE(dialog->m_btn_update->GetSize().y, scale.Scaled(35));
    for (wxWindow* control : {static_cast<wxWindow*>(dialog->m_btn_update), static_cast<wxWindow*>(dialog->m_btn_cancel),
                              static_cast<wxWindow*>(dialog->m_st_version)})
        Expect_Text_Fits(control);
}

// Looks at the custom firmware dialog from inside its ShowModal and cancels it.
class Look_At_Custom : public wxExpectModalBase<Custom_Firm_Dialog, Look_At_Custom>
{
public:
    explicit Look_At_Custom(std::function<void(Custom_Firm_Dialog*)> look) : m_look(std::move(look)) {}

protected:
    int OnInvoked(Custom_Firm_Dialog* dialog) const override
    {
        m_look(dialog);
        return wxID_NO;
    }

private:
    std::function<void(Custom_Firm_Dialog*)> m_look;
};

// The dialog is built once; the window may have moved to a screen of another scale since.
TEST_F(Scaled_Dialogs, CustomFirmwareDialogOpensAtTheWindowsScaleOfTheMoment)
{
    frame->m_cbb_serial->SetValue("COM7");
    const double screen_factor = Layout_Scale::For(frame).Factor();
    layout_check::Grown_Fonts fonts(frame->m_custom_firm_dialog);
    for (const double factor : {1.75, 1.0, 1.5})
    {
        SCOPED_TRACE(factor);
        // As a screen of that scale would have them.
        fonts.Grow(factor / screen_factor);
        frame->Apply_Scale(factor);
        ui_test::Process_Events(50);
        const Layout_Scale scale(frame->m_scale_factor);
        int looked = 0;
        wxTEST_DIALOG(
            {
                wxCommandEvent click(wxEVT_BUTTON, ID_BTN_CUSTOM_FIRMWARE);
                frame->GetEventHandler()->ProcessEvent(click);
            },
            Look_At_Custom([&](Custom_Firm_Dialog* dialog) {
                ++looked;
                EXPECT_EQ(dialog->GetSize(), scale.Scaled(wxSize(180, 120)));
                // Centred on the window's first size, as drawn, at the scale.
                const wxSize frame_size = scale.Scaled(wxSize(720, 640));
                EXPECT_EQ(dialog->GetPosition(),
                          frame->GetPosition() + wxPoint((frame_size.x - dialog->GetSize().x) / 2,
                                                         (frame_size.y - dialog->GetSize().y) / 2));
                // Texts fit at any scale up from the one the screen's own text asks for.
                if (factor >= screen_factor)
                    for (wxWindow* control : {static_cast<wxWindow*>(dialog->m_btn_update),
                                              static_cast<wxWindow*>(dialog->m_btn_cancel),
                                              static_cast<wxWindow*>(dialog->m_st_version)})
                        Expect_Text_Fits(control);
            }));
        EXPECT_EQ(looked, 1);
    }
}

// Looks at the introduction dialog from inside its ShowModal and closes it.
class Look_At_Intro : public wxExpectModalBase<wxDialog, Look_At_Intro>
{
public:
    explicit Look_At_Intro(std::function<void(wxDialog*)> look) : m_look(std::move(look)) {}

protected:
    int OnInvoked(wxDialog* dialog) const override
    {
        m_look(dialog);
        return wxID_OK;
    }

private:
    std::function<void(wxDialog*)> m_look;
};

TEST_F(Scaled_Dialogs, IntroductionFollowsTheScale)
{
    const Layout_Scale scale(frame->m_scale_factor);
    const wxPoint expected = frame->GetPosition() + scale.Scaled(wxPoint(160, 195));
    int looked = 0;
    int wrapped = 0;
    wxTEST_DIALOG(
        {
            wxCommandEvent event(wxEVT_MENU, ID_MENU_INTRO);
            frame->GetEventHandler()->ProcessEvent(event);
        },
        Look_At_Intro([&](wxDialog* dialog) {
            ++looked;
            EXPECT_EQ(dialog->GetPosition(), expected);
            EXPECT_EQ(dialog->GetSize(), scale.Scaled(wxSize(400, 250)));
            std::function<void(wxWindow*)> visit = [&](wxWindow* window) {
                for (wxWindow* child : window->GetChildren())
                {
                    if (auto* logo = dynamic_cast<wxStaticBitmap*>(child))
                    {
                        EXPECT_EQ(logo->GetBitmap().GetSize(), scale.Scaled(wxSize(120, 120)));
                        EXPECT_GE(logo->GetSize().x, logo->GetBitmap().GetWidth());
                    }
                    else if (auto* label = dynamic_cast<wxStaticText*>(child))
                    {
                        // A text wider than its label (the introduction's paragraph, the one
                        // text that wraps): the height GTK's own wrapping needs at the label's
                        // width. Any other: its text on its lines.
                        GtkWidget* widget = static_cast<GtkWidget*>(label->GetHandle());
                        if (label->GetTextExtent(label->GetLabel()).x > label->GetSize().x)
                        {
                            ASSERT_TRUE(GTK_IS_LABEL(widget) && gtk_label_get_line_wrap(GTK_LABEL(widget)));
                            ++wrapped;
                            int minimum = 0, natural = 0;
                            gtk_widget_get_preferred_height_for_width(widget, label->GetSize().x, &minimum, &natural);
                            EXPECT_LE(natural, label->GetSize().y) << label->GetLabel();
                        }
                        else
                            Expect_Text_Fits(label);
                    }
                    visit(child);
                }
            };
            visit(dialog);
        }));
    EXPECT_EQ(looked, 1);
    EXPECT_EQ(wrapped, 1);
}
} // namespace
