// Every error reaches the user once, in the order it came, and a box is never re-entered:
// results that arrive while a box is up (its modal loop delivers the reception thread's
// events) wait until it is closed. The first cases let the real GTK box appear, since a box
// answered by wxTEST_DIALOG never runs a modal loop and so never nests.
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <wx/combobox.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "e2e/e2e_support.h"
#include "port/serial_port.h"

namespace
{
using e2e::Module_Test;
using ui_test::Expect_Message_Box;
using ui_test::Wait_Until;
using Clock = std::chrono::steady_clock;

const char* const Text_Port_Empty = "Serial port cannot be empty ";
const char* const Text_Resend_Limit = "The number of resent data exceeds the limit";
const char* const Text_Ask_Firmware =
    "The program will undergo a firmware upgrade. \r\nPlease do not disconnect the module communication line and "
    "power supply. \r\nDo you want to continue?";

// Watches the screen from inside whatever loop runs, a box's own included: records the text
// of every message box that appears, how many were up at once, and answers each once `may_answer`
// says so (Yes/No boxes with No, others with OK).
class Box_Watch : public wxTimer
{
public:
    std::vector<std::string> texts;
    int most_at_once = 0;
    std::function<bool(const std::string& text)> may_answer = [](const std::string&) { return true; };

    bool Box_Up() const { return m_current != nullptr; }

    void Notify() override
    {
        GList* windows = gtk_window_list_toplevels();
        GtkWidget* box = nullptr;
        int up = 0;
        for (GList* item = windows; item; item = item->next)
        {
            GtkWidget* widget = GTK_WIDGET(item->data);
            if (GTK_IS_MESSAGE_DIALOG(widget) && gtk_widget_get_visible(widget))
            {
                ++up;
                box = widget;
            }
        }
        g_list_free(windows);
        most_at_once = std::max(most_at_once, up);
        if (!box)
        {
            m_current = nullptr;
            return;
        }
        if (box != m_current)
        {
            gchar* text = nullptr;
            g_object_get(box, "text", &text, nullptr);
            m_current = box;
            m_text = text ? text : "";
            g_free(text);
            m_seen_at = Clock::now();
            texts.push_back(m_text);
        }
        // Up for a moment first, as for a person; and only when the case allows.
        if (Clock::now() - m_seen_at < std::chrono::milliseconds(300) || !may_answer(m_text))
            return;
        const bool question = m_text == Text_Ask_Firmware;
        m_current = nullptr; // the next box is a new one, even at the same address
        gtk_dialog_response(GTK_DIALOG(box), question ? GTK_RESPONSE_NO : GTK_RESPONSE_OK);
    }

private:
    GtkWidget* m_current = nullptr;
    std::string m_text;
    Clock::time_point m_seen_at;
};

// GTK's complaints about a widget used in the wrong state.
int gtk_complaints = 0;
void Count_Complaint(const gchar*, GLogLevelFlags, const gchar* message, gpointer)
{
    ++gtk_complaints;
    ADD_FAILURE() << message;
}

class Message_Box_Test : public Module_Test
{
protected:
    void SetUp() override
    {
        Module_Test::SetUp();
        for (const char* domain : {"Gtk", "GLib-GObject", "GLib"})
            m_handlers.emplace_back(domain, g_log_set_handler(domain, GLogLevelFlags(G_LOG_LEVEL_CRITICAL |
                                                                                     G_LOG_LEVEL_WARNING),
                                                              Count_Complaint, nullptr));
        gtk_complaints = 0;
    }
    void TearDown() override
    {
        for (const auto& [domain, id] : m_handlers)
            g_log_remove_handler(domain, id);
        Module_Test::TearDown();
    }

private:
    std::vector<std::pair<const char*, guint>> m_handlers;
};

// A silent module during Read Input; meanwhile the user empties the port field and clicks
// Trigger. The box for the empty port is up when the resend limit ends Read Input: that
// error must come in a box of its own after the first is closed.
TEST_F(Message_Box_Test, AnErrorArrivingWhileABoxIsUpGetsItsOwnBoxAfterward)
{
    sim->Set_Silent(true);
    Last_Activity_Long_Ago();
    Click(ID_BTN_READ_INPUT);
    ASSERT_TRUE(sim->Wait_For_Requests(1, std::chrono::seconds(5)));

    Box_Watch watch;
    // The first box stays up until Read Input has given up behind it.
    watch.may_answer = [this](const std::string& text) {
        return text != Text_Port_Empty || frame->m_command.load() == 0;
    };
    watch.Start(20);
    frame->m_cbb_serial->SetValue("");
    Click(ID_BTN_TRIGGER);
    const bool done = Wait_Until(
        [&] { return watch.texts.size() >= 2 && !watch.Box_Up() && frame->m_result_code.load() == 0; }, 30000);
    watch.Stop();
    ASSERT_TRUE(done) << "boxes seen: " << watch.texts.size();
    EXPECT_EQ(watch.texts, (std::vector<std::string>{Text_Port_Empty, Text_Resend_Limit}));
    EXPECT_EQ(watch.most_at_once, 1);
    EXPECT_EQ(gtk_complaints, 0);
    EXPECT_FALSE(frame->m_serial_port->Is_Open());
}

// The firmware question uses the same box: an error delivered while it is up waits for the
// answer and then gets its own box; the question keeps its text.
TEST_F(Message_Box_Test, AnErrorArrivingDuringTheFirmwareQuestionComesAfterIt)
{
    Box_Watch watch;
    watch.Start(20);
    // As the reception thread leaves it: a result, and a reminder queued for the window.
    frame->Set_Result(-204);
    wxQueueEvent(frame, new wxThreadEvent(wxEVT_THREAD, ID_THREAD_MESSAGE));
    Click(ID_BTN_STANDARD_FIRMWARE);
    const bool done = Wait_Until(
        [&] { return watch.texts.size() >= 2 && !watch.Box_Up() && frame->m_result_code.load() == 0; }, 10000);
    watch.Stop();
    ASSERT_TRUE(done) << "boxes seen: " << watch.texts.size();
    EXPECT_EQ(watch.texts, (std::vector<std::string>{Text_Ask_Firmware, Text_Resend_Limit}));
    EXPECT_EQ(watch.most_at_once, 1);
    EXPECT_EQ(gtk_complaints, 0);
    EXPECT_EQ(sim->Request_Count(), 0u); // No starts nothing
}

// Codes set by both threads before the window got to the first: no error is replaced by a
// later code, and the same error twice in a row is one box.
TEST_F(Message_Box_Test, ErrorsSetBeforeTheWindowShowsThemAreAllShownInOrder)
{
    frame->Set_Result(-204);          // an operation gave up
    frame->m_tc_delay_a->SetValue(""); // then Help > Macro Configuration with delay A empty
    wxCommandEvent macro(wxEVT_MENU, ID_MENU_MACRO);
    frame->GetEventHandler()->ProcessEvent(macro);
    frame->Set_Result(-5);
    frame->Set_Result(6); // a status that came last is shown last
    wxString first, second;
    wxTEST_DIALOG(
        {
            wxQueueEvent(frame, new wxThreadEvent(wxEVT_THREAD, ID_THREAD_MESSAGE));
            Wait_Until([this] { return frame->m_result_code.load() == 0; }, 3000);
            ui_test::Process_Events(50);
        },
        Expect_Message_Box(wxID_OK, &first), Expect_Message_Box(wxID_OK, &second));
    EXPECT_EQ(first, Text_Resend_Limit);
    EXPECT_EQ(second, "The delay time A content is empty");
    EXPECT_EQ(frame->m_status_bar->GetStatusText(1), "Read Configs successful");
}
} // namespace
