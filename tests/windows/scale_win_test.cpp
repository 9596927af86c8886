// The Windows window at the screen's DPI under Wine: the prefix's LogPixels, 96 in the shared
// prefix and 144 (150 %) in a prefix of its own (run_wine_scale_test.sh). The program declares
// itself DPI aware, so Wine hands it the real DPI instead of stretching a 96-DPI window.
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>

#include "ui/layout_check.h"
#include "window/main_frame.h"

namespace
{
using layout_check::Named_Rect;

void Process_Events(int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    do
    {
        wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        while (loop && loop->Pending())
            loop->Dispatch();
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < end);
}

// The layout at 96 DPI as it was before it followed the screen, recorded under Wine. (Since
// recorded: the log a pixel narrower, as under GTK, where its right edge left the window; the
// gauge's field ends at the bar's end, where it went 57 pixels past it.)
const std::vector<Named_Rect> English_At_96 = {
    {"frame", {0, 0, 720, 710}},
    {"client", {0, 0, 714, 645}},
    {"m_panel", {0, 0, 714, 645}},
    {"m_st_serial_port", {5, 15, 80, 25}},
    {"m_cbb_serial", {85, 15, 110, 21}},
    {"m_rb_usb", {200, 20, 41, 13}},
    {"m_rb_ttl", {246, 20, 41, 13}},
    {"m_st_input_polarity", {5, 50, 80, 25}},
    {"m_cbb_input_polarity", {85, 50, 260, 21}},
    {"m_st_output_polarity", {5, 85, 80, 25}},
    {"m_cbb_output_polarity", {85, 85, 260, 21}},
    {"m_st_delay_mode", {5, 120, 80, 25}},
    {"m_tc_delay_mode", {87, 122, 230, 25}},
    {"m_st_delay_a", {5, 155, 80, 25}},
    {"m_cbb_time_base_a", {85, 155, 110, 21}},
    {"m_tc_delay_a", {197, 157, 60, 25}},
    {"m_st_range_a", {255, 155, 80, 25}},
    {"m_st_delay_c", {5, 190, 80, 25}},
    {"m_cbb_time_base_c", {85, 190, 110, 21}},
    {"m_tc_delay_c", {197, 192, 60, 25}},
    {"m_st_range_c", {255, 190, 80, 25}},
    {"m_st_loop_l", {5, 225, 80, 25}},
    {"m_tc_loop_l", {87, 227, 80, 25}},
    {"m_st_range_l", {165, 225, 80, 25}},
    {"m_st_clock_calibration", {5, 260, 80, 25}},
    {"m_tc_clock_calibration", {87, 262, 80, 25}},
    {"m_st_range_clock", {165, 260, 80, 25}},
    {"m_btn_connect", {6, 295, 110, 35}},
    {"m_btn_read_configs", {121, 295, 110, 35}},
    {"m_btn_write_configs", {236, 295, 110, 35}},
    {"m_bmp_output", {22, 376, 38, 38}},
    {"m_btn_read_output", {65, 355, 90, 35}},
    {"m_btn_write_output", {65, 400, 90, 35}},
    {"m_bmp_input", {178, 380, 30, 30}},
    {"m_btn_read_input", {213, 355, 90, 35}},
    {"m_btn_trigger", {213, 400, 90, 35}},
    {"m_btn_standard_firmware", {18, 465, 100, 40}},
    {"m_btn_quick_firmware", {128, 465, 100, 40}},
    {"m_btn_custom_firmware", {238, 465, 100, 40}},
    {"m_tree_modes", {359, 2, 357, 515}},
    {"m_lb_log", {7, 532, 703, 110}},
    {"m_status_bar", {0, 645, 714, 21}},
    {"m_gauge", {390, 649, 324, 15}},
    {"field 0", {0, 4, 153, 15}},
    {"field 1", {155, 4, 233, 15}},
    {"field 2", {390, 4, 324, 15}},
};
const std::vector<Named_Rect> Chinese_At_96 = {
    {"frame", {0, 0, 720, 710}},
    {"client", {0, 0, 714, 645}},
    {"m_panel", {0, 0, 714, 645}},
    {"m_st_serial_port", {5, 15, 80, 25}},
    {"m_cbb_serial", {85, 15, 110, 21}},
    {"m_rb_usb", {200, 20, 43, 13}},
    {"m_rb_ttl", {248, 20, 39, 13}},
    {"m_st_input_polarity", {5, 50, 80, 25}},
    {"m_cbb_input_polarity", {85, 50, 260, 21}},
    {"m_st_output_polarity", {5, 85, 80, 25}},
    {"m_cbb_output_polarity", {85, 85, 260, 21}},
    {"m_st_delay_mode", {5, 120, 80, 25}},
    {"m_tc_delay_mode", {87, 122, 230, 25}},
    {"m_st_delay_a", {5, 155, 80, 25}},
    {"m_cbb_time_base_a", {85, 155, 110, 21}},
    {"m_tc_delay_a", {197, 157, 60, 25}},
    {"m_st_range_a", {255, 155, 80, 25}},
    {"m_st_delay_c", {5, 190, 80, 25}},
    {"m_cbb_time_base_c", {85, 190, 110, 21}},
    {"m_tc_delay_c", {197, 192, 60, 25}},
    {"m_st_range_c", {255, 190, 80, 25}},
    {"m_st_loop_l", {5, 225, 80, 25}},
    {"m_tc_loop_l", {87, 227, 80, 25}},
    {"m_st_range_l", {165, 225, 80, 25}},
    {"m_st_clock_calibration", {5, 260, 80, 25}},
    {"m_tc_clock_calibration", {87, 262, 80, 25}},
    {"m_st_range_clock", {165, 260, 80, 25}},
    {"m_btn_connect", {6, 295, 110, 35}},
    {"m_btn_read_configs", {121, 295, 110, 35}},
    {"m_btn_write_configs", {236, 295, 110, 35}},
    {"m_bmp_output", {22, 376, 38, 38}},
    {"m_btn_read_output", {65, 355, 90, 35}},
    {"m_btn_write_output", {65, 400, 90, 35}},
    {"m_bmp_input", {178, 380, 30, 30}},
    {"m_btn_read_input", {213, 355, 90, 35}},
    {"m_btn_trigger", {213, 400, 90, 35}},
    {"m_btn_standard_firmware", {18, 465, 100, 40}},
    {"m_btn_quick_firmware", {128, 465, 100, 40}},
    {"m_btn_custom_firmware", {238, 465, 100, 40}},
    {"m_tree_modes", {359, 2, 357, 515}},
    {"m_lb_log", {7, 532, 703, 110}},
    {"m_status_bar", {0, 645, 714, 21}},
    {"m_gauge", {390, 649, 324, 15}},
    {"field 0", {0, 4, 153, 15}},
    {"field 1", {155, 4, 233, 15}},
    {"field 2", {390, 4, 324, 15}},
};

class Scale_Win : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new Main_Frame();
        frame->Show();
        Process_Events(200);
        // The language follows the system locale the runner gave Wine.
        at_96 = frame->GetTitle().StartsWith("Vornelt") ? &English_At_96 : &Chinese_At_96;
    }
    void TearDown() override
    {
        frame->Close(true);
        Process_Events(50);
    }

    Main_Frame* frame = nullptr;
    const std::vector<Named_Rect>* at_96 = nullptr;
};

TEST_F(Scale_Win, LayoutFollowsTheScreenDpi)
{
    const int dpi = frame->GetDPI().y;
    // The DPI the runner's prefix has: a prefix that lost it would pass as 96 otherwise.
    if (const char* expected = std::getenv("P8_TEST_DPI"))
    {
        EXPECT_EQ(dpi, std::atoi(expected));
    }
    if (dpi == 96)
    {
        const auto layout = layout_check::Layout_Of(frame);
        EXPECT_EQ(layout, *at_96) << layout_check::As_Table(layout);
        EXPECT_EQ(layout_check::Out_Of_Frame(frame), std::vector<std::string>());
        return;
    }
    // Wine's Tahoma is narrower than the font the layout was drawn with: the DPI alone counts.
    EXPECT_DOUBLE_EQ(frame->m_scale_factor, dpi / 96.0);
    layout_check::Expect_Scaled_Layout(frame, layout_check::Log_Share(*at_96));
}

// What the window does when it moves to a screen of another DPI: every size follows the new
// scale, and back at the old one nothing has drifted.
TEST_F(Scale_Win, RescalingBackAndForthDoesNotDrift)
{
    const double start = frame->m_scale_factor;
    const auto before = layout_check::Layout_Of(frame);
    layout_check::Grown_Fonts fonts(frame);
    // Larger only as far as the screen holds the window: Wine keeps a window within it.
    for (const double factor : {start * 1.25, start, start * 1.25, start})
    {
        SCOPED_TRACE(factor);
        fonts.Grow(factor / start);
        frame->Apply_Scale(factor);
        Process_Events(100);
        if (factor != start)
            layout_check::Expect_Scaled_Layout(frame, -1);
    }
    const auto after = layout_check::Layout_Of(frame);
    EXPECT_EQ(after, before) << layout_check::As_Table(after);

    // The screen's own event: the window takes the scale of the screen it is on again (the
    // screen's fonts come first).
    fonts.Grow(1.25);
    frame->Apply_Scale(start * 1.25);
    fonts.Grow(1.0);
    wxDPIChangedEvent moved(frame->GetDPI() * 5 / 4, frame->GetDPI());
    moved.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(moved);
    Process_Events(200);
    EXPECT_EQ(frame->m_scale_factor, start);
    EXPECT_EQ(layout_check::Layout_Of(frame), before);
}
} // namespace
