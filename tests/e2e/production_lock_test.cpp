// The production window's operator lock against the module simulator: a setup that holds a
// supervisor hash opens locked (as --production starts), and locked, neither the production
// window nor the main window changes a setup, opens or saves a file or sends to a module; only
// the supervisor's password unlocks. Every act of the operator's or supervisor's is a line of
// its own in the record, with the operator's name, among the modules' lines.
#include <csignal>
#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <sys/resource.h>

#include <nlohmann/json.hpp>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/testing.h>
#include <wx/textdlg.h>

#include "e2e/e2e_support.h"
#include "e2e/production_support.h"
#include "platform/digest.h"
#include "platform/password_hash.h"
#include "profile/profile.h"
#include "ui/layout_check.h"
#include "window/production_frame.h"

namespace
{
namespace fs = std::filesystem;
using e2e::Press;
using e2e::Record_Lines;
using ui_test::Expect_Message_Box;
using ui_test::Process_Events;
using ui_test::Wait_Until;

const std::string Supervisor_Password = "Werk 2, Linie 7";

// Hashed once for the whole binary: each hash costs a PBKDF2 of 600000 iterations.
const std::string& Supervisor_Hash()
{
    static const std::string hash = Hash_Password(Supervisor_Password);
    return hash;
}

// A setup of one slot on COM1 writing delay A of 42, its record beside it; `supervisor` as the
// stored hash, or no key when empty.
std::string Setup_Text(const std::string& supervisor)
{
    nlohmann::json setup = nlohmann::json::parse(R"({
      "name": "Line 7, delay 42",
      "job": {"command": "write-config", "config": {"input_polarity": 0, "output_polarity": 0, "mode": "1000",
              "time_base_a": 2, "delay_a": 42, "time_base_c": 2, "delay_c": 5, "loop_l": 0,
              "clock_calibration": 50}, "verify": true},
      "slots": [{"name": "A1", "port": "COM1"}],
      "record": "line.jsonl",
      "socket_alarm": 3
    })");
    if (!supervisor.empty())
        setup["supervisor"] = supervisor;
    return setup.dump(2);
}

std::string Content(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A password dialog answered with `password` (OK), or cancelled when `cancel`.
class Expect_Password : public wxExpectModalBase<wxPasswordEntryDialog, Expect_Password>
{
public:
    explicit Expect_Password(std::string password, bool cancel = false)
        : m_password(std::move(password)), m_cancel(cancel)
    {
    }

protected:
    int OnInvoked(wxPasswordEntryDialog* dialog) const override
    {
        if (m_cancel)
            return wxID_CANCEL;
        dialog->SetValue(wxString::FromUTF8(m_password));
        return wxID_OK;
    }

private:
    std::string m_password;
    bool m_cancel;
};

// While it lives, a dialog that opens is a failure and is cancelled at once: what the lock
// refuses asks nothing first (a file dialog, the custom firmware's).
class No_Dialog : public wxTestingModalHook
{
protected:
    int Enter(wxDialog* dialog) override
    {
        ADD_FAILURE() << "a dialog opened: " << dialog->GetTitle();
        return wxID_CANCEL;
    }
};

class Production_Lock_Test : public e2e::Module_Test
{
protected:
    std::string Write_File(const std::string& name, const std::string& text)
    {
        const std::string path = port_dir + "/" + name;
        std::ofstream(path) << text;
        return path;
    }

    // Opens the setup as the start with --production does; the box of a lock that holds
    // nothing is not expected.
    Production_Frame* Open_Locked(const std::string& setup)
    {
        Production_Frame* production = frame->Open_Production(setup);
        Process_Events(50);
        return production;
    }

    // Unlock, and the password's check (on a thread of its own) waited for: unlocked or not.
    static bool Unlocked(Production_Frame* production, const std::string& password)
    {
        production->Unlock(password);
        EXPECT_TRUE(Wait_Until([production] { return !production->Checking_Password(); }, 30000));
        return !production->Locked();
    }
    // The lock's button, and the check of the password its dialog asked for.
    static void Press_Lock(Production_Frame* production)
    {
        Press(production->m_btn_lock);
        EXPECT_TRUE(Wait_Until([production] { return !production->Checking_Password(); }, 30000));
    }

    // The audit lines of the record, in their order: the event, the operator.
    std::vector<std::pair<std::string, std::string>> Audit_Lines()
    {
        std::vector<std::pair<std::string, std::string>> events;
        for (const nlohmann::json& line : Record_Lines(port_dir + "/line.jsonl"))
            if (line.contains("event"))
                events.emplace_back(line["event"], line["operator"]);
        return events;
    }
};

// Opened as --production opens it, the window is locked. Every way to change the setup, to
// reach a file or to send to a module, in the production window and in the main window, is
// greyed and refused in its handler too: no box opens a file dialog, no file is written, the
// simulator hears nothing. Neither window closes while locked.
TEST_F(Production_Lock_Test, LockedNothingButTheOperatorsWorkIsOffered)
{
    const std::string setup = Write_File("line7.json", Setup_Text(Supervisor_Hash()));
    const std::string setup_bytes = Content(setup);
    Profile profile;
    profile.delay_a = 111;
    const std::string profile_file = Write_File("relay-111.json", Profile_Text(profile));
    const std::string other_setup = Write_File("other.json", Setup_Text(""));

    Production_Frame* production = Open_Locked(setup);
    ASSERT_NE(production, nullptr);
    EXPECT_TRUE(production->Locked());
    EXPECT_TRUE(frame->Operator_Locked());
    // What the operator may do stays offered.
    EXPECT_TRUE(production->m_btn_start->IsEnabled());
    EXPECT_TRUE(production->m_tc_operator->IsEnabled());
    EXPECT_TRUE(production->m_btn_lock->IsEnabled());
    EXPECT_EQ(production->m_btn_lock->GetLabel(), "Unlock...");
    // Its controls whole in the header, "Unlock..." on the button.
    EXPECT_EQ(layout_check::Cut_Texts_In(production), std::vector<std::string>());
    EXPECT_EQ(layout_check::Out_Of_Window(production), std::vector<std::string>());
    // Everything else is greyed.
    for (wxButton* button : {production->m_btn_open, production->m_btn_new_setup, production->m_btn_edit_setup,
                             production->m_btn_password})
        EXPECT_FALSE(button->IsEnabled()) << button->GetLabel();
    EXPECT_FALSE(frame->m_btn_write_configs->IsEnabled());
    EXPECT_FALSE(frame->m_btn_connect->IsEnabled());
    EXPECT_FALSE(frame->m_cbb_serial->IsEnabled());
    EXPECT_FALSE(frame->m_tc_delay_a->IsEnabled());
    // Reading is no operating: the traffic log still scrolls and copies.
    EXPECT_TRUE(frame->m_lb_log->IsEnabled());
    EXPECT_TRUE(frame->m_lb_log->IsThisEnabled());
    for (const int item : {ID_MENU_OPEN_PROFILE, ID_MENU_SAVE_PROFILE, ID_MENU_SAVE_LOG, ID_MENU_PRODUCTION})
    {
        EXPECT_FALSE(frame->m_menu_bar->IsEnabled(item)) << item;
        // The menu's own update does not offer it again.
        wxUpdateUIEvent update(item);
        frame->GetEventHandler()->ProcessEvent(update);
        EXPECT_FALSE(update.GetSetEnabled() && update.GetEnabled()) << item;
    }

    // The main window's handlers, as its buttons and menu deliver them: none asks anything (no
    // file dialog, no custom firmware dialog), none starts.
    const int buttons[] = {ID_BTN_CONNECT,     ID_BTN_READ_CONFIGS, ID_BTN_WRITE_CONFIGS,     ID_BTN_READ_OUTPUT,
                           ID_BTN_WRITE_OUTPUT, ID_BTN_READ_INPUT,   ID_BTN_TRIGGER,           ID_BTN_STANDARD_FIRMWARE,
                           ID_BTN_QUICK_FIRMWARE, ID_BTN_CUSTOM_FIRMWARE};
    for (const int id : buttons)
    {
        {
            No_Dialog none;
            Click(id);
        }
        Process_Events(20);
        EXPECT_FALSE(frame->Operation_Running()) << id;
    }
    for (const int item : {ID_MENU_OPEN_PROFILE, ID_MENU_SAVE_PROFILE, ID_MENU_SAVE_LOG, ID_MENU_PRODUCTION})
    {
        wxCommandEvent event(wxEVT_MENU, item);
        event.SetEventObject(frame);
        No_Dialog none;
        frame->GetEventHandler()->ProcessEvent(event);
    }
    // The file operations themselves, as a dropped file reaches them.
    const wxString delay_a = frame->m_tc_delay_a->GetValue();
    EXPECT_FALSE(frame->Open_Profile(profile_file));
    EXPECT_EQ(frame->m_tc_delay_a->GetValue(), delay_a);
    EXPECT_FALSE(frame->Save_Profile(port_dir + "/saved.json"));
    EXPECT_FALSE(frame->Save_Log(port_dir + "/saved.txt"));
    EXPECT_FALSE(fs::exists(port_dir + "/saved.json"));
    EXPECT_FALSE(fs::exists(port_dir + "/saved.txt"));
    EXPECT_EQ(frame->Open_Production(other_setup), nullptr);

    // The production window's: no other setup, no password, no open dialog.
    wxString message;
    bool done = true;
    wxTEST_DIALOG(done = production->Open_Setup(other_setup), Expect_Message_Box(wxID_OK, &message));
    EXPECT_FALSE(done);
    EXPECT_NE(message.find("the window is locked"), wxString::npos) << message;
    EXPECT_EQ(production->m_setup->name, "Line 7, delay 42");
    {
        No_Dialog none;
        Press(production->m_btn_open);
        Press(production->m_btn_password);
        Press(production->m_btn_new_setup);
        Press(production->m_btn_edit_setup);
    }
    EXPECT_FALSE(production->New_Setup());
    EXPECT_FALSE(production->Edit_Setup());
    EXPECT_FALSE(production->Set_Supervisor_Password("another"));
    EXPECT_EQ(Content(setup), setup_bytes);
    EXPECT_FALSE(production->Lock()) << "locked already";

    // Neither window closes: a locked line stays up.
    wxTEST_DIALOG(done = production->Close(), Expect_Message_Box(wxID_OK, &message));
    EXPECT_FALSE(done);
    EXPECT_NE(message.find("locked"), wxString::npos) << message;
    wxTEST_DIALOG(done = frame->Close(), Expect_Message_Box(wxID_OK));
    EXPECT_FALSE(done);
    Process_Events(50);
    EXPECT_EQ(frame->m_production, production);
    EXPECT_TRUE(production->IsShown());
    EXPECT_FALSE(frame->m_closing.load());

    EXPECT_EQ(sim->Request_Count(), 0u);
    EXPECT_FALSE(fs::exists(port_dir + "/saved.json"));

    // Unlocked, both windows offer everything again.
    ASSERT_TRUE(Unlocked(production, Supervisor_Password));
    EXPECT_FALSE(frame->Operator_Locked());
    EXPECT_TRUE(frame->m_btn_write_configs->IsEnabled());
    EXPECT_TRUE(frame->m_cbb_serial->IsEnabled());
    EXPECT_TRUE(frame->m_menu_bar->IsEnabled(ID_MENU_SAVE_PROFILE));
    for (wxButton* button : {production->m_btn_open, production->m_btn_new_setup, production->m_btn_edit_setup,
                             production->m_btn_password})
        EXPECT_TRUE(button->IsEnabled()) << button->GetLabel();
    EXPECT_EQ(production->m_btn_lock->GetLabel(), "Lock");
    EXPECT_TRUE(frame->Open_Profile(profile_file));
    EXPECT_EQ(frame->m_tc_delay_a->GetValue(), "111");
}

// A wrong password (and an empty one) is refused with a box and the window stays locked; the
// right one lets the supervisor in. The supervisor sets a new password: the setup's file holds
// its hash, which the old password no longer matches. The record holds every act in its
// order, each with the operator's name as it was typed then, the modules' lines among them.
TEST_F(Production_Lock_Test, OnlyTheSupervisorsPasswordUnlocksAndEveryActIsInTheRecord)
{
    const std::string setup = Write_File("line7.json", Setup_Text(Supervisor_Hash()));
    Production_Frame* production = Open_Locked(setup);
    ASSERT_NE(production, nullptr);
    ASSERT_TRUE(production->Locked());

    // Locked, the operator types a name and runs the line: a module, then Stop.
    production->m_tc_operator->ChangeValue(wxString::FromUTF8("李伟"));
    Press(production->m_btn_start);
    ASSERT_TRUE(production->Running());
    ASSERT_TRUE(Wait_Until([production] { return production->m_tiles[0].look == Tile_Look::Done; }, 60000));
    Press(production->m_btn_stop);
    ASSERT_TRUE(Wait_Until([production] { return !production->Running(); }, 10000));
    EXPECT_TRUE(production->Locked()) << "the run does not unlock";

    // A second run stopped at once (the second Stop).
    production->m_tc_operator->ChangeValue("Anna");
    Press(production->m_btn_start);
    ASSERT_TRUE(production->Running());
    Press(production->m_btn_stop);
    Press(production->m_btn_stop);
    ASSERT_TRUE(Wait_Until([production] { return !production->Running(); }, 10000));

    // Wrong passwords through the button's dialog: each refused with a box.
    for (const std::string& wrong : {std::string("werk 2, linie 7"), std::string(""), Supervisor_Password + " "})
    {
        wxString message;
        wxTEST_DIALOG(Press_Lock(production), Expect_Password(wrong), Expect_Message_Box(wxID_OK, &message));
        EXPECT_EQ(message, "That is not the supervisor's password: the window stays locked") << wrong;
        EXPECT_TRUE(production->Locked()) << wrong;
        EXPECT_TRUE(frame->Operator_Locked()) << wrong;
    }
    // A dialog cancelled is no attempt.
    wxTEST_DIALOG(Press_Lock(production), Expect_Password("", true));
    EXPECT_TRUE(production->Locked());

    production->m_tc_operator->ChangeValue("");
    wxTEST_DIALOG(Press_Lock(production), Expect_Password(Supervisor_Password));
    EXPECT_FALSE(production->Locked());
    EXPECT_FALSE(frame->Operator_Locked());

    // The supervisor changes the password; two that differ change nothing.
    const std::string before = Content(setup);
    wxString message;
    wxTEST_DIALOG(Press(production->m_btn_password), Expect_Password("new one"), Expect_Password("new 0ne"),
                  Expect_Message_Box(wxID_OK, &message));
    EXPECT_EQ(message, "The two passwords differ: the setup is unchanged");
    EXPECT_EQ(Content(setup), before);
    production->m_tc_operator->ChangeValue("Supervisor Ng");
    wxTEST_DIALOG(Press(production->m_btn_password), Expect_Password("new one"), Expect_Password("new one"));
    Production_Setup saved;
    std::string error;
    ASSERT_TRUE(Read_Setup(setup, &saved, &error, Language_Id::English)) << error;
    EXPECT_TRUE(Password_Matches("new one", saved.supervisor));
    EXPECT_FALSE(Password_Matches(Supervisor_Password, saved.supervisor));
    EXPECT_EQ(Content(setup).find("new one"), std::string::npos) << "never the password itself";
    EXPECT_EQ(saved.name, "Line 7, delay 42");
    EXPECT_EQ(saved.slots.size(), 1u);

    // Locked again, the new password unlocks and the old one does not.
    ASSERT_TRUE(production->Lock());
    wxTEST_DIALOG(EXPECT_FALSE(Unlocked(production, Supervisor_Password)), Expect_Message_Box(wxID_OK));
    EXPECT_TRUE(Unlocked(production, "new one"));

    const std::vector<std::pair<std::string, std::string>> expected = {
        // Opened as --production opens it, before a name is typed.
        {"setup", ""},
        {"lock", ""},
        {"start", "李伟"},
        {"stop", "李伟"},
        {"end", "李伟"},
        {"start", "Anna"},
        {"stop", "Anna"},
        {"stop-now", "Anna"},
        {"end", "Anna"},
        // Three wrong passwords; the cancelled dialog is none.
        {"unlock-refused", "Anna"},
        {"unlock-refused", "Anna"},
        {"unlock-refused", "Anna"},
        {"unlock", ""},
        {"setup", "Supervisor Ng"},
        {"lock", "Supervisor Ng"},
        {"unlock-refused", "Supervisor Ng"},
        {"unlock", "Supervisor Ng"},
    };
    EXPECT_EQ(Audit_Lines(), expected);

    // Each audit line: the time as the module lines give it, the setup's name, no other member;
    // the module's own line between its run's start and stop.
    const std::vector<nlohmann::json> record = Record_Lines(port_dir + "/line.jsonl");
    const std::regex utc("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z");
    std::vector<std::string> order;
    for (const nlohmann::json& line : record)
    {
        EXPECT_TRUE(std::regex_match(line["time"].get<std::string>(), utc)) << line.dump();
        EXPECT_EQ(line["setup"], "Line 7, delay 42") << line.dump();
        if (line.contains("event"))
        {
            // The setup's own digest where it was opened and where each run began.
            const bool digest = line["event"] == "setup" || line["event"] == "start";
            EXPECT_EQ(line.contains("setup_sha256"), digest) << line.dump();
            EXPECT_EQ(line.size(), digest ? 5u : 4u) << line.dump();
            order.push_back(line["event"]);
        }
        else
        {
            order.push_back("module " + std::to_string(line["exit_status"].get<int>()));
        }
    }
    ASSERT_GE(order.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 5),
              (std::vector<std::string>{"setup", "lock", "start", "module 0", "stop"}));
}

// The record full (the process may not make the file larger): the operator's start is not in it,
// so the run does not start, and a box says so with the line that is missing; the lock's own
// answer (the wrong password's box) comes all the same. Once the record takes lines again, so
// do the operator's acts.
TEST_F(Production_Lock_Test, AnActThatTheRecordCannotTakeIsSaidAndAStartIsRefused)
{
    const std::string record = port_dir + "/line.jsonl";
    Production_Frame* production = Open_Locked(Write_File("line7.json", Setup_Text(Supervisor_Hash())));
    ASSERT_NE(production, nullptr);
    production->m_tc_operator->ChangeValue("Anna");

    std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit full = before;
    full.rlim_cur = static_cast<rlim_t>(fs::file_size(record));
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    wxString started;
    wxString refused;
    wxString wrong;
    wxTEST_DIALOG(Press(production->m_btn_start), Expect_Message_Box(wxID_OK, &started));
    wxTEST_DIALOG(Unlocked(production, "guess"), Expect_Message_Box(wxID_OK, &refused),
                  Expect_Message_Box(wxID_OK, &wrong));
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);

    EXPECT_FALSE(production->Running());
    EXPECT_NE(started.find("cannot write the record " + record + "; not in the record: {"), wxString::npos)
        << started;
    // The line that is missing, whole, for the record to be made good by hand.
    const auto missing = [](const wxString& box) {
        const std::string text = box.utf8_string();
        return nlohmann::json::parse(text.substr(std::min(text.find('{'), text.size())), nullptr, false);
    };
    EXPECT_EQ(missing(started).value("event", ""), "start") << started;
    EXPECT_EQ(missing(started).value("operator", ""), "Anna") << started;
    EXPECT_EQ(missing(started).value("setup", ""), "Line 7, delay 42") << started;
    EXPECT_EQ(missing(refused).value("event", ""), "unlock-refused") << refused;
    EXPECT_EQ(wrong, "That is not the supervisor's password: the window stays locked");
    EXPECT_TRUE(production->Locked());
    EXPECT_EQ(sim->Request_Count(), 0u);
    EXPECT_EQ(Audit_Lines(), (std::vector<std::pair<std::string, std::string>>{{"setup", ""}, {"lock", ""}}));

    EXPECT_TRUE(Unlocked(production, Supervisor_Password));
    EXPECT_EQ(Audit_Lines().back(), (std::pair<std::string, std::string>{"unlock", "Anna"}));
}

// A setup without a supervisor hash locks nothing: --production opens it unlocked and Lock is
// not offered. A setup that is refused gets its box, and the main window stays as it was.
TEST_F(Production_Lock_Test, ASetupWithoutAHashLocksNothingAndARefusedOneLeavesTheMainWindow)
{
    Production_Frame* production = Open_Locked(Write_File("open.json", Setup_Text("")));
    ASSERT_NE(production, nullptr);
    EXPECT_FALSE(production->Locked());
    EXPECT_FALSE(frame->Operator_Locked());
    EXPECT_FALSE(production->m_btn_lock->IsEnabled());
    EXPECT_FALSE(production->Lock());
    EXPECT_TRUE(production->m_btn_password->IsEnabled());
    ASSERT_TRUE(production->Close());
    ASSERT_TRUE(Wait_Until([this] { return frame->m_production == nullptr; }, 2000));

    // A password in the clear where the hash belongs is refused as any key that is wrong.
    nlohmann::json clear = nlohmann::json::parse(Setup_Text(""));
    clear["supervisor"] = Supervisor_Password;
    const std::string refused = Write_File("clear.json", clear.dump(2));
    wxString message;
    wxTEST_DIALOG(production = frame->Open_Production(refused), Expect_Message_Box(wxID_OK, &message));
    EXPECT_EQ(production, nullptr);
    EXPECT_NE(message.find("supervisor: must be the supervisor password's stored hash"), wxString::npos)
        << message;
    EXPECT_EQ(message.find(Supervisor_Password), wxString::npos) << "the password is not repeated";
    Process_Events(50);
    EXPECT_EQ(frame->m_production, nullptr);
    EXPECT_FALSE(frame->Operator_Locked());
    EXPECT_TRUE(frame->m_btn_write_configs->IsEnabled());
    EXPECT_TRUE(frame->m_cbb_serial->IsEnabled());
}
// The password is checked off the window's thread: with the most iterations a setup may hold,
// the window goes on while the check runs (an event queued meanwhile is handled before it
// ends); a second password given meanwhile waits for the first and is checked after it. The
// supervisor edits the setup on the disk meanwhile: setting the password then is refused, the
// edit kept.
TEST_F(Production_Lock_Test, TheWindowGoesOnWhileAPasswordIsChecked)
{
    std::array<unsigned char, PASSWORD_SALT_BYTES> salt{};
    salt.fill(0x5a);
    std::array<unsigned char, PASSWORD_HASH_BYTES> key{};
    ASSERT_TRUE(Pbkdf2_Sha256(Supervisor_Password, salt.data(), salt.size(), PASSWORD_HASH_MAX_ITERATIONS, &key));
    const std::string slowest = std::string(PASSWORD_HASH_SCHEME) + "$" + std::to_string(PASSWORD_HASH_MAX_ITERATIONS) +
                                "$" + Lower_Hex(salt.data(), salt.size()) + "$" + Lower_Hex(key.data(), key.size());
    const std::string setup = Write_File("slow.json", Setup_Text(slowest));
    Production_Frame* production = Open_Locked(setup);
    ASSERT_NE(production, nullptr);
    ASSERT_TRUE(production->Locked());

    wxString wrong;
    wxTEST_DIALOG(
        {
            production->Unlock("guess");
            production->Unlock(Supervisor_Password);
            EXPECT_TRUE(production->Checking_Password());
            bool handled = false;
            bool still_checking = false;
            production->CallAfter([&] {
                handled = true;
                still_checking = production->Checking_Password();
            });
            EXPECT_TRUE(Wait_Until([&] { return handled; }, 5000));
            EXPECT_TRUE(still_checking) << "the window waited for the check";
            EXPECT_FALSE(production->m_btn_lock->IsEnabled()) << "a check is under way";
            EXPECT_TRUE(Wait_Until([production] { return !production->Locked(); }, 30000));
        },
        Expect_Message_Box(wxID_OK, &wrong));
    EXPECT_EQ(wrong, "That is not the supervisor's password: the window stays locked");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"setup", ""}, {"lock", ""}, {"unlock-refused", ""}, {"unlock", ""}};
    EXPECT_EQ(Audit_Lines(), expected);

    nlohmann::json edited = nlohmann::json::parse(Content(setup));
    edited["name"] = "Line 7, edited";
    std::ofstream(setup) << edited.dump(2);
    wxString refused;
    wxTEST_DIALOG(EXPECT_FALSE(production->Set_Supervisor_Password("another")), Expect_Message_Box(wxID_OK, &refused));
    EXPECT_NE(refused.find("has changed since it was opened"), wxString::npos) << refused;
    EXPECT_EQ(nlohmann::json::parse(Content(setup)), edited);
}
// The close's question answered only once the run has ended by itself (after a first Stop, its
// module finished while the box was open): nothing was stopped at once, and the record says
// only what happened: no "stop-now".
class Answer_Yes_Once_The_Run_Ended : public wxTestingModalHook
{
public:
    explicit Answer_Yes_Once_The_Run_Ended(Production_Frame* production) : m_production(production) {}
    bool asked = false;

protected:
    int Enter(wxDialog*) override
    {
        asked = true;
        EXPECT_TRUE(Wait_Until([this] { return !m_production->Running(); }, 60000));
        return wxID_YES;
    }

private:
    Production_Frame* m_production;
};

TEST_F(Production_Lock_Test, AStopNowIsRecordedOnlyForARunTheCloseStopped)
{
    Production_Frame* production = Open_Locked(Write_File("open.json", Setup_Text("")));
    ASSERT_NE(production, nullptr);
    Press(production->m_btn_start);
    ASSERT_TRUE(sim->Wait_For_Requests(3, std::chrono::seconds(30)));
    Press(production->m_btn_stop);
    bool closed = false;
    {
        Answer_Yes_Once_The_Run_Ended answer(production);
        closed = production->Close();
        EXPECT_TRUE(answer.asked) << "the close asked nothing while the module was in hand";
    }
    EXPECT_TRUE(closed);
    Process_Events(50);
    std::vector<std::string> events;
    for (const auto& [event, who] : Audit_Lines())
        events.push_back(event);
    EXPECT_EQ(std::count(events.begin(), events.end(), "stop-now"), 0) << ::testing::PrintToString(events);
    EXPECT_EQ(std::count(events.begin(), events.end(), "stop"), 1) << ::testing::PrintToString(events);
    ASSERT_EQ(e2e::Station_Lines(port_dir + "/line.jsonl").size(), 1u);
    EXPECT_EQ(e2e::Station_Lines(port_dir + "/line.jsonl")[0]["exit_status"], 0) << "the module was finished";
}
} // namespace
