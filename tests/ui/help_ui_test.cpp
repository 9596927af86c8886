// The Help menu in the real window: the introduction dialog, and the macro listing read back
// from the real traffic log.

#include <functional>
#include <vector>

#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/hyperlink.h>
#include <wx/listbox.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "window/pictures.h"
#include "window/language.h"
#include "ui/ui_test_support.h"

namespace
{
using ui_test::Same_Picture;
using ui_test::Frame_Test;
using ui_test::Process_Events;

constexpr int LINE_COUNT = 5;

void Choose_Menu(Main_Frame* frame, int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(event);
}

// What the introduction dialog held while it was in ShowModal.
struct Intro_Seen
{
    int calls = 0;
    wxWindow* parent = nullptr;
    wxString title;
    wxPoint position;
    wxSize size;
    wxString name; // marked by the first call, so a reused dialog would show
    int bitmaps = 0;
    bool logo_is_ours = false;
    std::vector<wxString> texts;
    int links = 0;
    wxString link_label;
    wxString link_url;
};

void For_Each_Descendant(wxWindow* window, const std::function<void(wxWindow*)>& visit)
{
    for (wxWindow* child : window->GetChildren())
    {
        visit(child);
        For_Each_Descendant(child, visit);
    }
}

// Inspects the dialog from inside its ShowModal (the testing hook runs there) and closes it
// with OK.
class Expect_Intro_Dialog : public wxExpectModalBase<wxDialog, Expect_Intro_Dialog>
{
public:
    explicit Expect_Intro_Dialog(std::vector<Intro_Seen>* seen) : m_seen(seen) {}

protected:
    int OnInvoked(wxDialog* dialog) const override
    {
        Intro_Seen s;
        s.calls = 1;
        s.parent = dialog->GetParent();
        s.title = dialog->GetTitle();
        s.position = dialog->GetPosition();
        s.size = dialog->GetSize();
        s.name = dialog->GetName();
        dialog->SetName("already shown");
        For_Each_Descendant(dialog, [&s](wxWindow* w) {
            if (auto* bitmap = dynamic_cast<wxStaticBitmap*>(w))
            {
                ++s.bitmaps;
                s.logo_is_ours = Same_Picture(bitmap->GetBitmap(), Logo_Image);
            }
            else if (auto* text = dynamic_cast<wxStaticText*>(w))
                s.texts.push_back(text->GetLabel());
            else if (auto* link = dynamic_cast<wxHyperlinkCtrl*>(w))
            {
                ++s.links;
                s.link_label = link->GetLabel();
                s.link_url = link->GetURL();
            }
        });
        m_seen->push_back(s);
        return wxID_OK;
    }

private:
    std::vector<Intro_Seen>* m_seen;
};

using Help_Menu = Frame_Test;

TEST_F(Help_Menu, IntroductionOpensAFreshModalDialogEachTime)
{
    std::vector<Intro_Seen> seen;
    const wxPoint expected = frame->GetPosition() + wxPoint(160, 195);
    wxTEST_DIALOG(
        {
            Choose_Menu(frame, ID_MENU_INTRO);
            Choose_Menu(frame, ID_MENU_INTRO);
        },
        Expect_Intro_Dialog(&seen), Expect_Intro_Dialog(&seen));

    ASSERT_EQ(seen.size(), 2u);
    for (const Intro_Seen& s : seen)
    {
        EXPECT_EQ(s.parent, frame);
        EXPECT_EQ(s.title, "Program Introduction");
        EXPECT_EQ(s.position, expected);
        EXPECT_EQ(s.size, wxSize(400, 250));
        EXPECT_NE(s.name, "already shown"); // built anew, not the first one shown again
        EXPECT_EQ(s.bitmaps, 1);
        EXPECT_TRUE(s.logo_is_ours);
        EXPECT_EQ(s.texts, (std::vector<wxString>{frame->m_language->intro_text, "Website:"}));
        EXPECT_EQ(s.links, 1);
        EXPECT_EQ(s.link_label, Maker_Website);
        EXPECT_EQ(s.link_url, Maker_Website);
    }
    EXPECT_TRUE(frame->m_language->intro_text.StartsWith("    This tool for P8R5262"));

    // Nothing of the dialogs is left behind.
    Process_Events(20);
    for (wxWindow* child : frame->GetChildren())
    {
        const auto* dialog = dynamic_cast<wxDialog*>(child);
        EXPECT_FALSE(dialog && dialog->GetTitle() == "Program Introduction");
    }
}

TEST_F(Help_Menu, LogoIsOurOwn120By120PictureOf250Colours)
{
    EXPECT_STREQ(Logo_Image[0], "120 120 250 2");
    wxImage logo = wxBitmap(Logo_Image).ConvertToImage();
    ASSERT_TRUE(logo.IsOk());
    EXPECT_EQ(logo.GetSize(), wxSize(120, 120));
    EXPECT_EQ(logo.CountColours(), 250ul);
}

struct Macro_Case
{
    const char* what;
    std::function<void(Main_Frame*)> set;
    int line;
    const char* expected;
};

TEST_F(Help_Menu, MacroListsTheConfigurationInTheLog)
{
    const Macro_Case cases[] = {
        {"polarities 1 and 2",
         [](Main_Frame* f) {
             f->m_cbb_input_polarity->SetSelection(1);
             f->m_cbb_output_polarity->SetSelection(2);
         },
         0, "IO Mode(F--0) : 0x0012"},
        {"mode 1003", [](Main_Frame* f) { f->m_tc_delay_mode->ChangeValue("1003"); }, 1,
         "Delay Func(F--1) : 0x1003"},
        {"mode 0000", [](Main_Frame* f) { f->m_tc_delay_mode->ChangeValue("0000"); }, 1,
         "Delay Func(F--1) : 0x0000"},
        {"time base 2, A 5",
         [](Main_Frame* f) {
             f->m_cbb_time_base_a->SetSelection(2);
             f->m_tc_delay_a->ChangeValue("5");
         },
         2, "Time A(P--A) : 0x2005"},
        {"time base 0, C 999",
         [](Main_Frame* f) {
             f->m_cbb_time_base_c->SetSelection(0);
             f->m_tc_delay_c->ChangeValue("999");
         },
         3, "Time C(P--C) : 0x0999"},
        {"L 10", [](Main_Frame* f) { f->m_tc_loop_l->ChangeValue("10"); }, 4, "Loop L(P--L) : 0x0010"},
    };
    const char* const heads[LINE_COUNT] = {"  IO Mode(F--0) : 0x", "  Delay Func(F--1) : 0x",
                                            "  Time A(P--A) : 0x", "  Time C(P--C) : 0x",
                                            "  Loop L(P--L) : 0x"};
    for (const Macro_Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        frame->m_lb_log->Append("a line from before");
        c.set(frame);
        Choose_Menu(frame, ID_MENU_MACRO);
        Process_Events(20);
        EXPECT_EQ(frame->m_result_code.load(), 0);
        // The first line cleared the log; the five follow in order, each with the time prefix.
        ASSERT_EQ(frame->m_lb_log->GetCount(), static_cast<unsigned>(LINE_COUNT));
        for (int i = 0; i < LINE_COUNT; ++i)
        {
            const wxString line = frame->m_lb_log->GetString(i);
            EXPECT_NE(line.Find(heads[i]), wxNOT_FOUND) << line;
            EXPECT_FALSE(line.StartsWith(" ")) << line; // the time comes first
        }
        EXPECT_TRUE(frame->m_lb_log->GetString(c.line).EndsWith(wxString("  ") + c.expected))
            << frame->m_lb_log->GetString(c.line);
    }
}

TEST_F(Help_Menu, MacroWithEmptyDelayAShowsTheErrorAndWritesNothing)
{
    frame->List_Box_Update("a line from before", false);
    const wxString before = frame->m_lb_log->GetString(0);
    frame->m_tc_delay_a->ChangeValue("");
    frame->m_tc_delay_c->ChangeValue("1000"); // also wrong, but A is checked first

    wxString message, caption;
    long style = 0;
    wxTEST_DIALOG(
        {
            Choose_Menu(frame, ID_MENU_MACRO);
            ui_test::Wait_Until([this] { return frame->m_result_code.load() == 0; }, 2000);
        },
        ui_test::Expect_Message_Box(wxID_OK, &message, &caption, &style));
    EXPECT_EQ(message.utf8_string(), "The delay time A content is empty");
    EXPECT_EQ(caption, "Error");
    EXPECT_EQ(style & (wxOK | wxICON_ERROR), wxOK | wxICON_ERROR);
    ASSERT_EQ(frame->m_lb_log->GetCount(), 1u);
    EXPECT_EQ(frame->m_lb_log->GetString(0), before);
}

TEST_F(Help_Menu, MacroOutOfRangeClockShowsItsRangeMessage)
{
    // 101 still fits the field's three characters, so it can be typed.
    frame->m_tc_clock_calibration->ChangeValue("101");
    wxString message;
    wxTEST_DIALOG(
        {
            Choose_Menu(frame, ID_MENU_MACRO);
            ui_test::Wait_Until([this] { return frame->m_result_code.load() == 0; }, 2000);
        },
        ui_test::Expect_Message_Box(wxID_OK, &message));
    EXPECT_EQ(message.utf8_string(),
              "The clock calibration range is set incorrectly, the correct range (0-100)");
    EXPECT_EQ(frame->m_lb_log->GetCount(), 0u);
}
} // namespace
