// The production window's setup dialog on real files and real ports: a setup read, shown and
// saved again unchanged; slots picked from the simulators' ports as the system describes them;
// what the file would refuse named in one box with nothing saved; the saved setup opened in
// the production window; the dialog's layout at 100 % and 200 % in both languages.
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "e2e/e2e_support.h"
#include "ui/layout_check.h"
#include "window/production_frame.h"
#include "window/setup_dialog.h"

namespace
{
namespace fs = std::filesystem;
using ui_test::Expect_Message_Box;
using ui_test::Process_Events;

const char* const Inline_Setup = R"({
  "name": "Line 2, delay 42",
  "job": {"command": "write-config", "config": {"input_polarity": 1, "output_polarity": 0, "mode": "1000",
          "time_base_a": 2, "delay_a": 42, "time_base_c": 2, "delay_c": 5, "loop_l": 0, "clock_calibration": 50},
          "verify": true},
  "slots": [{"name": "A1", "port": "COM1"}, {"name": "A2", "port": "COM2"}],
  "record": "records/line2.jsonl",
  "socket_alarm": 7
}
)";
const char* const Profile_Setup = R"({
  "name": "Line 3",
  "job": {"command": "write-config", "profile": "relay.json", "verify": false},
  "slots": [{"name": "B1", "port": "COM3"}],
  "record": "line3.jsonl"
}
)";
const char* const Firmware_Setup = R"({
  "name": "Firmware line",
  "job": {"command": "firmware", "image": "%s"},
  "slots": [{"name": "F1", "port": "COM4"}, {"name": "F2", "port": "COM5"}, {"name": "F3", "port": "COM6"}],
  "record": "/tmp/firmware.jsonl",
  "socket_alarm": 0
}
)";

std::string File_Text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void Press(wxButton* button)
{
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

// Drives the setup dialog from inside its ShowModal; the answer is what ShowModal returns.
class Drive_Setup : public wxExpectModalBase<Setup_Dialog, Drive_Setup>
{
public:
    explicit Drive_Setup(std::function<int(Setup_Dialog*)> drive) : m_drive(std::move(drive)) {}

protected:
    int OnInvoked(Setup_Dialog* dialog) const override { return m_drive(dialog); }

private:
    std::function<int(Setup_Dialog*)> m_drive;
};

class Setup_Dialog_Test : public e2e::Module_Test
{
protected:
    void TearDown() override
    {
        Module_Test::TearDown();
        second.reset();
    }

    std::string Write_File(const std::string& name, const std::string& text)
    {
        const std::string path = port_dir + "/" + name;
        std::ofstream(path) << text;
        return path;
    }

    Production_Setup Read(const std::string& path)
    {
        Production_Setup setup;
        std::string error;
        EXPECT_TRUE(Read_Setup(path, &setup, &error, Language_Id::English)) << error;
        return setup;
    }

    // The row of the ports' list that shows `name`; -1 when none does.
    static long Port_Row(Setup_Dialog& dialog, const std::string& name)
    {
        for (size_t i = 0; i < dialog.m_ports.size(); ++i)
            if (dialog.m_ports[i].name == name)
                return static_cast<long>(i);
        return -1;
    }

    std::unique_ptr<Module_Simulator> second;
};

// Read from its file, shown and saved again without a change, a setup is the same file, of
// every kind of job; a relative profile still found from the setup's folder.
TEST_F(Setup_Dialog_Test, ASetupSavedUnchangedIsTheSameSetup)
{
    std::ofstream(port_dir + "/relay.json")
        << R"({"input_polarity": 0, "output_polarity": 1, "mode": "1000", "time_base_a": 3, "delay_a": 5,)"
           R"( "time_base_c": 0, "delay_c": 999, "loop_l": 10, "clock_calibration": 50})"
        << "\n";
    std::vector<std::pair<std::string, std::string>> cases = {{"inline", Inline_Setup}, {"profile", Profile_Setup}};
    for (const std::string& image : Firmware_Variant_Names())
        cases.emplace_back("firmware " + image, wxString::Format(Firmware_Setup, image).ToStdString());
    for (const auto& [name, text] : cases)
    {
        SCOPED_TRACE(name);
        const std::string path = Write_File("before.json", text);
        const Production_Setup before = Read(path);
        Setup_Dialog dialog(frame, Language_Id::English, before, path, std::nullopt);
        EXPECT_EQ(dialog.m_tc_name->GetValue(), wxString::FromUTF8(before.name));
        EXPECT_EQ(dialog.m_lc_slots->GetItemCount(), static_cast<int>(before.slots.size()));
        const std::string after = port_dir + "/after.json";
        ASSERT_TRUE(dialog.Save(after));
        EXPECT_EQ(dialog.Saved_File(), after);
        EXPECT_EQ(File_Text(after), Setup_Text(before));
        EXPECT_EQ(Setup_Text(Read(after)), Setup_Text(before));
        fs::remove(after);
    }
}

// Saved into another folder, the setup still names the same profile and record: a profile of
// the same name in the new folder is not what gets written, and the record does not split.
TEST_F(Setup_Dialog_Test, ASetupSavedElsewhereStillNamesItsFiles)
{
    const char* const profile = R"({"input_polarity": 0, "output_polarity": 1, "mode": "1000", "time_base_a": 3,)"
                                R"( "delay_a": %d, "time_base_c": 0, "delay_c": 999, "loop_l": 10,)"
                                R"( "clock_calibration": 50})";
    std::ofstream(port_dir + "/relay.json") << wxString::Format(profile, 5) << "\n";
    fs::create_directories(port_dir + "/elsewhere");
    std::ofstream(port_dir + "/elsewhere/relay.json") << wxString::Format(profile, 77) << "\n";
    const std::string path = Write_File("before.json", Profile_Setup);
    const Production_Setup before = Read(path);
    Setup_Dialog dialog(frame, Language_Id::English, before, path, std::nullopt);
    const std::string after = port_dir + "/elsewhere/after.json";
    ASSERT_TRUE(dialog.Save(after));
    const Production_Setup saved = Read(after);
    EXPECT_EQ(saved.profile_path, "../relay.json");
    ASSERT_TRUE(saved.job.meant);
    EXPECT_EQ(saved.job.meant->delay_a, 5) << "another profile of the same name";
    EXPECT_EQ(fs::weakly_canonical(saved.record_file), fs::weakly_canonical(before.record_file));
}

// The ports listed as the system describes them, the two simulators among them; added, they
// are slots under the names that lead to them, renamed and reordered. Saved, the setup reads
// back with them, writing the main window's configuration.
TEST_F(Setup_Dialog_Test, SlotsArePickedFromThePortsAndTheSetupReadsBack)
{
    second = std::make_unique<Module_Simulator>(port_dir, 2);
    std::string error;
    ASSERT_TRUE(second->Start(&error)) << error;
    frame->m_tc_delay_a->SetValue("42");
    Profile fields;
    fields.delay_a = 42;

    Setup_Dialog dialog(frame, Language_Id::English, Production_Setup(), std::string(), fields);
    EXPECT_EQ(dialog.m_st_config->GetLabelText(), wxString::FromUTF8(Profile_Text(fields)).Trim());
    EXPECT_TRUE(dialog.m_rb_config->GetValue());
    const long one = Port_Row(dialog, "COM1");
    const long two = Port_Row(dialog, "COM2");
    ASSERT_GE(one, 0);
    ASSERT_GE(two, 0);
    EXPECT_EQ(dialog.m_ports.size(), 2u) << "the folder holds the two simulators' links only";
    for (const long row : {one, two})
    {
        const Port_Description& port = dialog.m_ports[static_cast<size_t>(row)];
        EXPECT_EQ(port.device, fs::canonical(port_dir + "/" + port.name).string());
        EXPECT_EQ(dialog.m_lc_ports->GetItemText(row, 0), wxString(port.name));
        EXPECT_EQ(dialog.m_lc_ports->GetItemText(row, 1), wxString(port.device));
    }

    EXPECT_FALSE(dialog.m_btn_add->IsEnabled()) << "no port selected";
    dialog.m_lc_ports->Select(two);
    dialog.m_lc_ports->Select(one);
    EXPECT_TRUE(dialog.m_btn_add->IsEnabled());
    Press(dialog.m_btn_add);
    ASSERT_EQ(dialog.m_slots.size(), 2u);
    EXPECT_EQ(dialog.m_slots[0].port, "COM1");
    EXPECT_EQ(dialog.m_slots[1].port, "COM2");
    EXPECT_EQ(dialog.m_slots[0].name, "S1");
    EXPECT_EQ(dialog.m_slots[1].name, "S2");

    // The second slot, selected as the last added, renamed and moved up.
    EXPECT_EQ(dialog.m_tc_slot_name->GetValue(), "S2");
    dialog.m_tc_slot_name->SetValue("A1");
    Press(dialog.m_btn_up);
    EXPECT_FALSE(dialog.m_btn_up->IsEnabled());
    EXPECT_TRUE(dialog.m_btn_down->IsEnabled());
    dialog.Select_Slot(1);
    dialog.m_tc_slot_name->SetValue("A2");
    EXPECT_EQ(dialog.m_lc_slots->GetItemText(0, 0), "A1");
    EXPECT_EQ(dialog.m_lc_slots->GetItemText(0, 1), "COM2");
    EXPECT_EQ(dialog.m_lc_slots->GetItemText(1, 0), "A2");

    dialog.m_tc_name->SetValue("Line 5");
    dialog.m_tc_record->SetValue("line5.jsonl");
    dialog.m_sc_alarm->SetValue(4);
    const std::string path = port_dir + "/line5.json";
    ASSERT_TRUE(dialog.Save(path));
    const Production_Setup saved = Read(path);
    EXPECT_EQ(saved.name, "Line 5");
    ASSERT_EQ(saved.slots.size(), 2u);
    EXPECT_EQ(saved.slots[0].name, "A1");
    EXPECT_EQ(saved.slots[0].port, "COM2");
    EXPECT_EQ(saved.slots[1].name, "A2");
    EXPECT_EQ(saved.slots[1].port, "COM1");
    EXPECT_EQ(saved.record_file, port_dir + "/line5.jsonl");
    EXPECT_EQ(saved.socket_alarm, 4);
    EXPECT_EQ(saved.job.command, WRITE_CONFIG_COMMAND);
    EXPECT_TRUE(saved.job.verify);
    ASSERT_TRUE(saved.job.meant.has_value());
    EXPECT_EQ(Profile_Text(*saved.job.meant), Profile_Text(fields));

    // Removed, the other slot is left; the list holds no more than a run drives.
    dialog.Select_Slot(0);
    Press(dialog.m_btn_remove);
    ASSERT_EQ(dialog.m_slots.size(), 1u);
    EXPECT_EQ(dialog.m_slots[0].name, "A2");
    for (size_t i = 0; i < MAX_STATIONS + 3; ++i)
        dialog.Add_Port(static_cast<size_t>(one));
    EXPECT_EQ(dialog.m_slots.size(), MAX_STATIONS);
    EXPECT_FALSE(dialog.m_btn_add->IsEnabled());
}

// What the file would refuse is named in one box, by its key as the file's reader names it;
// the dialog stays and nothing is written. A target that is no file is refused by the save.
TEST_F(Setup_Dialog_Test, ABadEntryIsNamedInOneBoxAndNothingIsSaved)
{
    const Production_Setup good = Read(Write_File("good.json", Inline_Setup));
    const struct
    {
        const char* name;
        std::function<void(Setup_Dialog&)> spoil;
        const char* said;
    } cases[] = {
        {"two slots on one port",
         [](Setup_Dialog& d) {
             d.m_lc_ports->Select(Port_Row(d, "COM1"));
             Press(d.m_btn_add);
         },
         "The setup was not saved: slots[2].port: the same port as slots[0].port"},
        {"a name too long",
         [](Setup_Dialog& d) {
             d.Select_Slot(0);
             d.m_tc_slot_name->SetValue("ABCDEFGHI");
         },
         "The setup was not saved: slots[0].name: must be 1 to 8 printable ASCII characters (letters, digits, "
         "marks; no blank at either end)"},
        {"two slots of one name",
         [](Setup_Dialog& d) {
             d.Select_Slot(1);
             d.m_tc_slot_name->SetValue("A1");
         },
         "The setup was not saved: slots[1].name: the same name as slots[0].name"},
        {"no slot",
         [](Setup_Dialog& d) {
             d.Select_Slot(0);
             d.Remove_Slot();
             d.Remove_Slot();
         },
         "The setup was not saved: slots: must hold 1 to 16 slots"},
        {"no name", [](Setup_Dialog& d) { d.m_tc_name->SetValue(""); },
         "The setup was not saved: name: must be one line of text, not empty"},
        {"no record", [](Setup_Dialog& d) { d.m_tc_record->SetValue(""); },
         "The setup was not saved: record: must be one line of text, not empty"},
        {"no profile chosen", [](Setup_Dialog& d) { d.m_rb_profile->SetValue(true); },
         "The setup was not saved: job.profile: missing"},
        {"a profile that is not there",
         [](Setup_Dialog& d) {
             d.m_rb_profile->SetValue(true);
             d.m_tc_profile->SetValue("none.json");
         },
         "The setup was not saved: job.profile: "},
    };
    const std::string path = port_dir + "/saved.json";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Setup_Dialog dialog(frame, Language_Id::English, good, port_dir + "/good.json", std::nullopt);
        c.spoil(dialog);
        wxString message;
        bool saved = true;
        wxTEST_DIALOG(saved = dialog.Save(path), Expect_Message_Box(wxID_OK, &message));
        EXPECT_FALSE(saved);
        EXPECT_TRUE(message.StartsWith(c.said)) << message;
        EXPECT_FALSE(fs::exists(path));
        EXPECT_EQ(dialog.Saved_File(), "");
    }

    // A new setup when the main window's fields hold no configuration that passes: none to write.
    Production_Setup fresh = good;
    fresh.job = Station_Job();
    Setup_Dialog dialog(frame, Language_Id::English, fresh, std::string(), std::nullopt);
    EXPECT_EQ(dialog.m_st_config->GetLabelText(), "(none: the main window's fields hold no valid configuration)");
    EXPECT_FALSE(dialog.m_btn_from_window->IsEnabled());
    wxString message;
    wxTEST_DIALOG(EXPECT_FALSE(dialog.Save(path)), Expect_Message_Box(wxID_OK, &message));
    EXPECT_EQ(message, "The setup was not saved: job.config: missing");

    // The check passes; the save does not: a folder is not replaced, and the folder is left.
    Setup_Dialog good_dialog(frame, Language_Id::English, good, port_dir + "/good.json", std::nullopt);
    fs::create_directory(path);
    wxTEST_DIALOG(EXPECT_FALSE(good_dialog.Save(path)), Expect_Message_Box(wxID_OK, &message));
    EXPECT_TRUE(message.StartsWith("Cannot save the file " + port_dir + "/saved.json: ")) << message;
    EXPECT_TRUE(fs::is_directory(path));
}

// The production window's New Setup... and Edit Setup...: the dialog's saved setup is opened as
// tiles; edited, the open one keeps what the dialog did not change. While a run goes on neither
// is offered and no dialog opens.
TEST_F(Setup_Dialog_Test, TheProductionWindowOpensTheSetupTheDialogSaved)
{
    frame->m_tc_delay_a->SetValue("42");
    wxCommandEvent menu(wxEVT_MENU, ID_MENU_PRODUCTION);
    frame->GetEventHandler()->ProcessEvent(menu);
    Process_Events(50);
    Production_Frame* production = frame->m_production;
    ASSERT_NE(production, nullptr);
    EXPECT_TRUE(production->m_btn_new_setup->IsEnabled());
    EXPECT_FALSE(production->m_btn_edit_setup->IsEnabled()) << "no setup open";

    const std::string path = port_dir + "/new.json";
    bool opened = false;
    wxTEST_DIALOG(opened = production->New_Setup(), Drive_Setup([&](Setup_Dialog* dialog) {
                      EXPECT_TRUE(dialog->m_btn_from_window->IsEnabled());
                      dialog->m_tc_name->SetValue("New line");
                      dialog->Add_Port(static_cast<size_t>(Port_Row(*dialog, "COM1")));
                      dialog->m_tc_record->SetValue("new.jsonl");
                      return dialog->Save(path) ? wxID_OK : wxID_CANCEL;
                  }));
    ASSERT_TRUE(opened);
    EXPECT_EQ(production->m_setup_file, path);
    ASSERT_EQ(production->m_tiles.size(), 1u);
    EXPECT_EQ(production->m_tiles[0].name->GetLabelText(), "S1");
    EXPECT_EQ(production->m_st_setup->GetLabelText(), "New line");
    EXPECT_EQ(production->m_setup->job.meant->delay_a, 42) << "the main window's configuration";
    EXPECT_TRUE(production->m_btn_edit_setup->IsEnabled());

    // Edited: the dialog starts from the open setup; cancelled, nothing changes.
    wxTEST_DIALOG(opened = production->Edit_Setup(), Drive_Setup([](Setup_Dialog* dialog) {
                      EXPECT_EQ(dialog->m_tc_name->GetValue(), "New line");
                      dialog->m_tc_name->SetValue("Not kept");
                      return wxID_CANCEL;
                  }));
    EXPECT_FALSE(opened);
    EXPECT_EQ(File_Text(path), Setup_Text(*production->m_setup));
    wxTEST_DIALOG(opened = production->Edit_Setup(), Drive_Setup([&](Setup_Dialog* dialog) {
                      dialog->m_sc_alarm->SetValue(9);
                      return dialog->Save(path) ? wxID_OK : wxID_CANCEL;
                  }));
    ASSERT_TRUE(opened);
    EXPECT_EQ(production->m_setup->socket_alarm, 9);
    EXPECT_EQ(production->m_setup->name, "New line");

    // A run: no setup change, from the buttons or otherwise.
    production->Start_Run();
    ASSERT_TRUE(production->Running());
    EXPECT_FALSE(production->Setup_Changes_Allowed());
    EXPECT_FALSE(production->m_btn_new_setup->IsEnabled());
    EXPECT_FALSE(production->m_btn_edit_setup->IsEnabled());
    int shown = 0;
    wxTEST_DIALOG(opened = production->New_Setup() || production->Edit_Setup(), Drive_Setup([&](Setup_Dialog*) {
                                                                                     ++shown;
                                                                                     return wxID_CANCEL;
                                                                                 }).Optional());
    EXPECT_FALSE(opened);
    EXPECT_EQ(shown, 0);
    production->Stop_Run();
    production->Stop_Run();
    ASSERT_TRUE(ui_test::Wait_Until([production] { return !production->Running(); }, 10000));
    EXPECT_TRUE(production->m_btn_new_setup->IsEnabled());
}

using Setup_Dialog_Layout = ui_test::Frame_Test;

// Every text whole and every control inside the dialog, in either language, at 100 % and with
// the fonts and sizes at 200 %, with two slots listed.
TEST_F(Setup_Dialog_Layout, NothingIsCutAtAnyScaleInEitherLanguage)
{
    Production_Setup setup;
    setup.name = "Line 2";
    setup.job = Write_Config_Job(Profile(), true);
    setup.slots = {{"COM1", "A1"}, {"/dev/serial/by-path/pci-0000:00:14.0-usb-0:3:1.0-port0", "A2"}};
    setup.record = "records/line2.jsonl";
    for (const Language_Id language : {Language_Id::English, Language_Id::Chinese})
    {
        SCOPED_TRACE(language == Language_Id::English ? "English" : "Chinese");
        auto* dialog = new Setup_Dialog(frame, language, setup, std::string(), Profile());
        dialog->Show();
        Process_Events(100);
        EXPECT_EQ(layout_check::Cut_Texts_In(dialog), std::vector<std::string>());
        EXPECT_EQ(layout_check::Out_Of_Window(dialog), std::vector<std::string>());
        const wxSize at_100 = dialog->GetSize();

        layout_check::Grown_Fonts fonts(dialog);
        fonts.Grow(2.0);
        dialog->Apply_Scale(Layout_Scale(2.0));
        Process_Events(100);
        EXPECT_EQ(layout_check::Cut_Texts_In(dialog), std::vector<std::string>());
        EXPECT_EQ(layout_check::Out_Of_Window(dialog), std::vector<std::string>());
        EXPECT_GE(dialog->m_lc_ports->GetSize().x, 2 * 600);
        EXPECT_GT(dialog->GetSize().y, at_100.y * 3 / 2);

        // Back at 100 %: as wide as it was, everything whole again (not the same height: GTK
        // gives a text field more height once a font has been set on it, as the test does).
        fonts.Grow(1.0);
        dialog->Apply_Scale(Layout_Scale(1.0));
        Process_Events(100);
        EXPECT_EQ(dialog->GetSize().x, at_100.x);
        EXPECT_EQ(layout_check::Cut_Texts_In(dialog), std::vector<std::string>());
        EXPECT_EQ(layout_check::Out_Of_Window(dialog), std::vector<std::string>());
        dialog->Destroy();
        Process_Events(50);
    }
}
} // namespace
