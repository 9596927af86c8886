/*
 * Tests of the main window built by the Frame_Test fixture, which hands each test a live `frame`.
 * The first test checks each control's identifier and enabled state, the menus, the title, the
 * initial values and the status bar with its gauge. Thread events are sent straight into the
 * frame's handler, so their effect can be checked on the next line. A result code stored in
 * `m_result_code` is picked up by the running frame and cleared to 0; the tests wait for that,
 * then look at the status text, the log and any error box. A second fixture builds the frame for
 * the zh_CN.UTF-8 locale.
 */
#include <chrono>
#include <iterator>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include "window/pictures.h"
#include "window/language.h"
#include "ui/layout_check.h"
#include "ui/ui_test_support.h"

namespace
{
using ui_test::Same_Picture;
using ui_test::Frame_Test;
using ui_test::Process_Events;

using Main_Window = Frame_Test;

TEST_F(Main_Window, ControlsHaveTheirIdentifiersAndInitialValues)
{
    struct Id_Case
    {
        wxWindow* control;
        int id;
    } ids[] = {
        {frame->m_cbb_serial, 100},         {frame->m_cbb_input_polarity, 101},
        {frame->m_cbb_output_polarity, 102}, {frame->m_cbb_time_base_a, 103},
        {frame->m_tc_delay_a, 104},          {frame->m_cbb_time_base_c, 105},
        {frame->m_tc_delay_mode, 106},       {frame->m_tc_delay_c, 106},
        {frame->m_tc_loop_l, 107},           {frame->m_btn_connect, 108},
        {frame->m_btn_read_configs, 109},    {frame->m_btn_write_configs, 110},
        {frame->m_tree_modes, 111},          {frame->m_bmp_output, 112},
        {frame->m_btn_read_output, 113},     {frame->m_btn_write_output, 114},
        {frame->m_bmp_input, 115},           {frame->m_btn_read_input, 116},
        {frame->m_btn_standard_firmware, 117}, {frame->m_lb_log, 118},
        {frame->m_tc_clock_calibration, 119}, {frame->m_btn_trigger, 120},
        {frame->m_rb_usb, 123},              {frame->m_rb_ttl, 124},
        {frame->m_btn_quick_firmware, 125},  {frame->m_btn_custom_firmware, 126},
    };
    for (const Id_Case& c : ids)
    {
        // ASSERT, not EXPECT: a null control would stop the test here, before GetId is called on
        // it. The streamed id tells which entry failed.
        ASSERT_NE(c.control, nullptr) << c.id;
        EXPECT_EQ(c.control->GetId(), c.id);
        EXPECT_TRUE(c.control->IsEnabled()) << c.id;
    }
    EXPECT_NE(frame->m_menu_bar->FindItem(ID_MENU_INTRO), nullptr);
    EXPECT_NE(frame->m_menu_bar->FindItem(ID_MENU_MACRO), nullptr);
    // File first, then Help; the File menu in its order, with its keys.
    EXPECT_EQ(frame->m_menu_bar->GetMenuLabel(0), "File(&F)");
    EXPECT_EQ(frame->m_menu_bar->GetMenuLabel(1), "Help(&H)");
    const wxMenu* file = frame->m_menu_bar->GetMenu(0);
    const struct
    {
        int id;
        const char* label;
    } file_items[] = {{ID_MENU_OPEN_PROFILE, "Open Configuration...\tCtrl+O"},
                      {ID_MENU_SAVE_PROFILE, "Save Configuration...\tCtrl+S"},
                      {ID_MENU_SAVE_LOG, "Save Log..."},
                      {wxID_SEPARATOR, ""},
                      {ID_MENU_PRODUCTION, "Production..."},
                      {wxID_SEPARATOR, ""},
                      {ID_MENU_EXIT, "Exit"}};
    // The count is asserted first so that FindItemByPosition(i) below stays in range.
    ASSERT_EQ(file->GetMenuItemCount(), std::size(file_items));
    for (size_t i = 0; i < std::size(file_items); ++i)
    {
        const wxMenuItem* item = file->FindItemByPosition(i);
        // A separator is compared as wxID_SEPARATOR whatever id it carries, so the table can mark
        // separators by kind alone.
        EXPECT_EQ(item->IsSeparator() ? wxID_SEPARATOR : item->GetId(), file_items[i].id) << i;
        EXPECT_EQ(item->GetItemLabel(), file_items[i].label) << i;
    }

    EXPECT_EQ(frame->GetTitle(), "Vornelt P8R5262 Debugging Configuration Tool");
    EXPECT_EQ(frame->GetSize(), wxSize(720, 710));
    EXPECT_EQ(frame->m_cbb_serial->GetValue(), "None");
    EXPECT_EQ(frame->m_cbb_serial->GetString(0), "None");
    EXPECT_TRUE(frame->m_rb_usb->GetValue());
    EXPECT_FALSE(frame->m_rb_ttl->GetValue());
    EXPECT_EQ(frame->m_cbb_input_polarity->GetCount(), 4u);
    EXPECT_EQ(frame->m_cbb_input_polarity->GetSelection(), 0);
    EXPECT_EQ(frame->m_cbb_output_polarity->GetValue(), "Output normal,break upon power up");
    EXPECT_EQ(frame->m_cbb_time_base_a->GetCount(), 8u);
    EXPECT_EQ(frame->m_cbb_time_base_a->GetValue(), "1 s");
    EXPECT_EQ(frame->m_cbb_time_base_c->GetValue(), "1 s");
    EXPECT_EQ(frame->m_tc_delay_mode->GetValue(), "1000");
    EXPECT_EQ(frame->m_tc_delay_a->GetValue(), "10");
    EXPECT_EQ(frame->m_tc_delay_c->GetValue(), "5");
    EXPECT_EQ(frame->m_tc_loop_l->GetValue(), "0");
    EXPECT_EQ(frame->m_tc_clock_calibration->GetValue(), "50");
    EXPECT_EQ(frame->m_st_range_l->GetLabel(), " ( 0 - 9999 ) ");
    EXPECT_EQ(frame->m_st_input_polarity->GetToolTipText(), "Input Polarity");
    EXPECT_EQ(frame->m_st_range_a->GetToolTipText(), "");
    EXPECT_EQ(frame->m_btn_standard_firmware->GetLabel(), "Standard\r\nFirmware");
    EXPECT_EQ(frame->m_lb_log->GetCount(), 0u);
    EXPECT_TRUE(Same_Picture(frame->m_bmp_output->GetBitmapLabel(), Coil_Off_Image));
    EXPECT_TRUE(Same_Picture(frame->m_bmp_input->GetBitmap(), Coil_Off_Image));

    // Fields 0 to 2 are read below, so fewer than three would stop the test here.
    ASSERT_EQ(frame->m_status_bar->GetFieldsCount(), 3);
    // Field 0 as drawn (145) or as wide as the whole version needs; the fields fill the window.
    EXPECT_GE(frame->m_status_bar->GetStatusWidth(0), 145);
    EXPECT_FALSE(frame->m_status_bar->GetField(0).IsEllipsized());
    // Field 1 has a fixed width; field 2 takes what is left, which the layout check verifies
    // together with the gauge on it.
    EXPECT_EQ(frame->m_status_bar->GetStatusWidth(1), 225);
    layout_check::Expect_Last_Field_Fills_The_Bar(frame);
    EXPECT_EQ(frame->m_status_bar->GetStatusText(0), "K3V7-1.0.1.20211217");
    EXPECT_EQ(frame->m_status_bar->GetStatusText(1), "");
    EXPECT_EQ(frame->m_gauge->GetRange(), 100);
    EXPECT_EQ(frame->m_gauge->GetValue(), 0);
    EXPECT_EQ(frame->m_gauge->GetParent(), frame->m_status_bar);

    // The worker's shared state starts idle: no command, a 256 buffer and output state '0'.
    EXPECT_EQ(frame->m_command.load(), 0);
    EXPECT_EQ(frame->m_baud_rate, 115200);
    EXPECT_EQ(frame->m_buffer_size.load(), 256);
    EXPECT_EQ(frame->m_output_state.load(), '0');
}

TEST_F(Main_Window, ThreadEventsUpdateOnlyWhatTheyCarry)
{
    // ProcessEvent runs the handler at once on this thread, so each check right after a post sees
    // its result without waiting for an event loop.
    auto post = [this](int id, const char* text, int value) {
        wxThreadEvent event(wxEVT_THREAD, id);
        event.SetString(text);
        event.SetInt(value);
        frame->GetEventHandler()->ProcessEvent(event);
    };
    // For "O", '2' changes nothing: it leaves an off coil off here and, after '1', an on coil on.
    post(ID_THREAD_IO_STATE, "O", '2');
    EXPECT_TRUE(Same_Picture(frame->m_bmp_output->GetBitmapLabel(), Coil_Off_Image));
    post(ID_THREAD_IO_STATE, "O", '1');
    EXPECT_TRUE(Same_Picture(frame->m_bmp_output->GetBitmapLabel(), Coil_On_Image));
    post(ID_THREAD_IO_STATE, "O", '2');
    EXPECT_TRUE(Same_Picture(frame->m_bmp_output->GetBitmapLabel(), Coil_On_Image));

    // For "I", '1' shows the coil on and '2' shows it off; text other than "O" or "I" ("X") leaves
    // both pictures as they are.
    post(ID_THREAD_IO_STATE, "I", '1');
    EXPECT_TRUE(Same_Picture(frame->m_bmp_input->GetBitmap(), Coil_On_Image));
    post(ID_THREAD_IO_STATE, "I", '2');
    EXPECT_TRUE(Same_Picture(frame->m_bmp_input->GetBitmap(), Coil_Off_Image));
    post(ID_THREAD_IO_STATE, "X", '1');
    EXPECT_TRUE(Same_Picture(frame->m_bmp_input->GetBitmap(), Coil_Off_Image));

    // The progress value goes straight to the gauge: 42 in, 42 shown.
    post(ID_THREAD_PROGRESS, "", 42);
    EXPECT_EQ(frame->m_gauge->GetValue(), 42);

    // No result waiting: no box, no status text, no log line. An unexpected modal box
    // would be reported by the test hook (and answered) instead of blocking.
    frame->m_result_code = 0;
    wxTEST_DIALOG(post(ID_THREAD_MESSAGE, "", 0), ui_test::Expect_Message_Box(wxID_OK).Optional());
    EXPECT_EQ(frame->m_status_bar->GetStatusText(1), "");
    EXPECT_EQ(frame->m_lb_log->GetCount(), 0u);
}

TEST_F(Main_Window, ResultsAreShownAsStatusOrErrorBox)
{
    // The gauge is set to 30 beforehand so the test can tell whether a result resets it.
    frame->m_gauge->SetValue(30);
    frame->m_result_code = 1;
    // Code 1 is a success: it gives status text, one log line ending in two spaces and the
    // message, and a gauge back at 0.
    EXPECT_TRUE(ui_test::Wait_Until([this] { return frame->m_result_code.load() == 0; }, 1000));
    EXPECT_EQ(frame->m_status_bar->GetStatusText(1), "Connect Module successful");
    ASSERT_EQ(frame->m_lb_log->GetCount(), 1u);
    EXPECT_TRUE(frame->m_lb_log->GetString(0).EndsWith("  Connect Module successful"));
    EXPECT_EQ(frame->m_gauge->GetValue(), 0);

    wxString message, caption;
    long style = 0;
    frame->m_gauge->SetValue(30);
    // The wait runs inside wxTEST_DIALOG because the box only appears once the frame consumes code
    // -2; outside, the box would come after the expectation is gone.
    wxTEST_DIALOG(
        {
            frame->m_result_code = -2;
            ui_test::Wait_Until([this] { return frame->m_result_code.load() == 0; }, 1000);
        },
        ui_test::Expect_Message_Box(wxID_OK, &message, &caption, &style));
    EXPECT_EQ(message, "Serial port cannot be empty ");
    EXPECT_EQ(caption, "Error");
    // Only the OK and error-icon bits are compared, so other style flags are allowed.
    EXPECT_EQ(style & (wxOK | wxICON_ERROR), wxOK | wxICON_ERROR);
    // On an error the gauge keeps its 30 and no log line is added: the count stays at 1.
    EXPECT_EQ(frame->m_gauge->GetValue(), 30);
    EXPECT_EQ(frame->m_lb_log->GetCount(), 1u);
}

TEST_F(Main_Window, ClosingWhileIdleEndsAtOnce)
{
    // With no operation running, closing must finish in under 100 ms.
    const auto start = std::chrono::steady_clock::now();
    Close_Frame();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 100);
    // The frame may still be listed while waiting to be deleted, but then it must be the only
    // top-level window and hidden.
    EXPECT_TRUE(wxTopLevelWindows.IsEmpty() ||
                (wxTopLevelWindows.GetCount() == 1 && !wxTopLevelWindows.GetFirst()->GetData()->IsShown()));
}

class Chinese_Window : public Frame_Test
{
protected:
    // The same frame, built for the zh_CN.UTF-8 locale instead of the default.
    void SetUp() override { Build_Frame("zh_CN.UTF-8"); }
};

TEST_F(Chinese_Window, ShowsChineseTexts)
{
    // The expected texts are UTF-8 literals, so they are converted with FromUTF8 rather than
    // through the current locale's conversion.
    EXPECT_EQ(frame->GetTitle(), wxString::FromUTF8("澄岭P8R5262调试配置工具"));
    EXPECT_EQ(frame->m_cbb_serial->GetValue(), wxString::FromUTF8("无"));
    EXPECT_EQ(frame->m_menu_bar->GetMenuLabel(0), wxString::FromUTF8("文件(&F)"));
    EXPECT_EQ(frame->m_menu_bar->GetMenuLabel(1), wxString::FromUTF8("帮助(&H)"));
    EXPECT_EQ(frame->m_menu_bar->FindItem(ID_MENU_OPEN_PROFILE)->GetItemLabel(),
              wxString::FromUTF8("打开配置...\tCtrl+O"));
    EXPECT_EQ(frame->m_menu_bar->FindItem(ID_MENU_SAVE_LOG)->GetItemLabel(), wxString::FromUTF8("保存日志..."));
    EXPECT_EQ(frame->m_menu_bar->FindItem(ID_MENU_EXIT)->GetItemLabel(), wxString::FromUTF8("退出"));
    EXPECT_EQ(frame->m_cbb_time_base_a->GetValue(), wxString::FromUTF8("1 秒"));
    EXPECT_EQ(frame->m_btn_standard_firmware->GetLabel(), wxString::FromUTF8("标准固件"));
}
} // namespace
