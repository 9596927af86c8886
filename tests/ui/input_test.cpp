// Keyboard and mouse driven through the X server: these run alone (RUN_SERIAL), since the
// pointer decides which window gets the keys.
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "ui/ui_test_support.h"

namespace
{
using ui_test::Frame_Test;
using ui_test::Process_Events;
using Main_Window = Frame_Test;

TEST_F(Main_Window, NumericFieldsTakeDigitsOnlyUpToTheirLength)
{
    struct Case
    {
        wxTextCtrl* field;
        const char* typed;
        const char* expected;
    } cases[] = {
        {frame->m_tc_delay_a, "a1b2c3d4", "123"},
        {frame->m_tc_delay_c, "x99999", "999"},
        {frame->m_tc_loop_l, "12q3456", "1234"},
        {frame->m_tc_clock_calibration, "-1000", "100"},
    };
    wxUIActionSimulator keyboard;
    for (const Case& c : cases)
    {
        c.field->SetFocus();
        c.field->Clear();
        Process_Events(30);
        keyboard.Text(c.typed);
        Process_Events(60);
        EXPECT_EQ(c.field->GetValue(), c.expected) << c.typed;
    }

    // The delay-mode field is filled from the tree only.
    frame->m_tc_delay_mode->SetFocus();
    frame->m_tc_delay_mode->SetInsertionPointEnd();
    Process_Events(30);
    keyboard.Text("12");
    Process_Events(60);
    EXPECT_EQ(frame->m_tc_delay_mode->GetValue(), "1000");
    EXPECT_FALSE(frame->m_tc_delay_mode->IsEditable());
}

TEST_F(Main_Window, UsbAndTtlExcludeEachOther)
{
    wxUIActionSimulator mouse;
    auto click = [&mouse](wxWindow* window) {
        mouse.MouseMove(window->GetScreenRect().GetLeftTop() + wxPoint(6, window->GetSize().y / 2));
        Process_Events(20);
        mouse.MouseClick();
        Process_Events(60);
    };
    click(frame->m_rb_ttl);
    EXPECT_TRUE(frame->m_rb_ttl->GetValue());
    EXPECT_FALSE(frame->m_rb_usb->GetValue());
    click(frame->m_rb_usb);
    EXPECT_TRUE(frame->m_rb_usb->GetValue());
    EXPECT_FALSE(frame->m_rb_ttl->GetValue());
}

} // namespace
