// The File menu against the real window: a profile opened into the fields (from the menu, a
// file dropped on the window), a bad profile refused with every field kept, a profile saved
// and taken by the built command-line tool byte for byte, a save that fails, the log saved
// and copied. The module simulator stands on COM1 to show that none of it sends a byte.
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

#include <gtk/gtk.h>
#include <wx/clipbrd.h>
#include <wx/combobox.h>
#include <wx/dataobj.h>
#include <wx/dnd.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/treectrl.h>

#include "e2e/e2e_support.h"
#include "port/serial_port.h"
#include "profile/profile.h"
#include "window/my_tree_item_data.h"

namespace
{
namespace fs = std::filesystem;
using e2e::Module_Test;
using ui_test::Expect_Message_Box;
using ui_test::Wait_Until;

// The file the command-line tool writes for the configuration below.
const char* const Example_Profile =
    "{\"input_polarity\": 1, \"output_polarity\": 2, \"mode\": \"0001\", \"time_base_a\": 3, \"delay_a\": 5, "
    "\"time_base_c\": 0, \"delay_c\": 999, \"loop_l\": 10, \"clock_calibration\": 50}\n";

// Everything the configuration fields show, as one comparable record.
struct Fields
{
    int input, output, base_a, base_c;
    std::string mode, a, c, l, clock, tree_mode;
    bool operator==(const Fields& o) const
    {
        return input == o.input && output == o.output && base_a == o.base_a && base_c == o.base_c &&
               mode == o.mode && a == o.a && c == o.c && l == o.l && clock == o.clock && tree_mode == o.tree_mode;
    }
};
std::ostream& operator<<(std::ostream& out, const Fields& f)
{
    return out << f.input << "/" << f.output << "/" << f.mode << "/" << f.base_a << "/" << f.a << "/" << f.base_c
               << "/" << f.c << "/" << f.l << "/" << f.clock << " tree " << f.tree_mode;
}

// Answers the next file dialog as GTK shows it: goes to `path` (the folder and the name for a
// save, the file for an open), waits until the dialog holds it, then accepts. Records the name
// the dialog offered.
class File_Dialog_Answer : public wxTimer
{
public:
    explicit File_Dialog_Answer(const fs::path& path) : m_path(path) { Start(100); }

    std::string offered_name;
    bool answered = false;

    void Notify() override
    {
        GList* windows = gtk_window_list_toplevels();
        for (GList* item = windows; item && !answered; item = item->next)
        {
            GtkWidget* widget = GTK_WIDGET(item->data);
            if (!GTK_IS_FILE_CHOOSER(widget) || !GTK_IS_DIALOG(widget) || !gtk_widget_get_visible(widget))
                continue;
            GtkFileChooser* chooser = GTK_FILE_CHOOSER(widget);
            const bool save = gtk_file_chooser_get_action(chooser) == GTK_FILE_CHOOSER_ACTION_SAVE;
            if (!m_set)
            {
                if (save)
                {
                    gchar* name = gtk_file_chooser_get_current_name(chooser);
                    offered_name = name ? name : "";
                    g_free(name);
                    gtk_file_chooser_set_current_folder(chooser, m_path.parent_path().c_str());
                    gtk_file_chooser_set_current_name(chooser, m_path.filename().c_str());
                }
                else
                    gtk_file_chooser_set_filename(chooser, m_path.c_str());
                m_set = true;
                continue;
            }
            // The chooser loads a folder in the background: accept once it holds the file.
            gchar* chosen = gtk_file_chooser_get_filename(chooser);
            const bool there = chosen && m_path == chosen;
            g_free(chosen);
            if (there || ++m_waited > 50)
            {
                answered = true;
                Stop();
                gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_ACCEPT);
            }
        }
        g_list_free(windows);
    }

private:
    fs::path m_path;
    bool m_set = false;
    int m_waited = 0;
};

class Profile_Test : public Module_Test
{
protected:
    void SetUp() override
    {
        // The file chooser keeps its settings (last folder, sizes) in GSettings: here in
        // memory, not in a dconf that needs a session bus.
        setenv("GSETTINGS_BACKEND", "memory", 1);
        Module_Test::SetUp();
        files = fs::path(port_dir) / "files";
        fs::create_directories(files);
    }
    void TearDown() override
    {
        Unlock(files / "locked");
        Module_Test::TearDown();
    }

    Fields Shown() const
    {
        Fields f{frame->m_cbb_input_polarity->GetSelection(), frame->m_cbb_output_polarity->GetSelection(),
                 frame->m_cbb_time_base_a->GetSelection(), frame->m_cbb_time_base_c->GetSelection(),
                 frame->m_tc_delay_mode->GetValue().ToStdString(), frame->m_tc_delay_a->GetValue().ToStdString(),
                 frame->m_tc_delay_c->GetValue().ToStdString(), frame->m_tc_loop_l->GetValue().ToStdString(),
                 frame->m_tc_clock_calibration->GetValue().ToStdString(), ""};
        const wxTreeItemId item = frame->m_tree_modes->GetSelection();
        if (item.IsOk())
            if (const auto* data = dynamic_cast<const MyTreeItemData*>(frame->m_tree_modes->GetItemData(item)))
                f.tree_mode = data->Mode_Code().ToStdString();
        return f;
    }

    // Takes chattr +i off a folder (a folder never locked, or no chattr: nothing to undo).
    static void Unlock(const fs::path& folder)
    {
        if (fs::exists(folder))
            [[maybe_unused]] const int status = std::system(("chattr -i '" + folder.string() + "' 2>/dev/null").c_str());
    }
    static void Write(const fs::path& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Content(const fs::path& path)
    {
        std::ifstream file(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }
    static std::set<std::string> Names(const fs::path& folder)
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }

    // Runs `action`, which must show exactly one message box; returns its text and caption.
    std::pair<wxString, wxString> Box_Of(const std::function<void()>& action)
    {
        wxString message, caption;
        wxTEST_DIALOG(action(), Expect_Message_Box(wxID_OK, &message, &caption));
        return {message, caption};
    }

    void Menu(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        frame->GetEventHandler()->ProcessEvent(event);
    }

    // The built command-line tool on the simulator's port folder; its exit status.
    int Cli(const std::string& arguments)
    {
        const std::string command = "P8R5262_PORT_DIR='" + port_dir + "' LC_ALL=C LANG=C '" P8_CLI_PATH "' " +
                                    arguments + " >'" + port_dir + "/cli.out' 2>&1";
        const int status = std::system(command.c_str());
        cli_output = Content(fs::path(port_dir) / "cli.out");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path files;
    std::string cli_output;
};

// ------------------------------------------------------------------------------- open

TEST_F(Profile_Test, OpenFillsEveryFieldAndTheTreeAndSendsNothing)
{
    const fs::path path = files / "example.json";
    Write(path, Example_Profile);
    ASSERT_TRUE(frame->Open_Profile(path.string()));
    EXPECT_EQ(Shown(), (Fields{1, 2, 3, 0, "0001", "5", "999", "10", "50", "0001"}));

    // A file dropped on the window opens the same way (of several, the first), once the drop
    // is over.
    const fs::path other = files / "other.json";
    Write(other, "\xEF\xBB\xBF{\"clock_calibration\": 100, \"loop_l\": 9999, \"delay_c\": 0, \"time_base_c\": 7, "
                 "\"delay_a\": 0, \"time_base_a\": 0, \"mode\": \"4301\", \"output_polarity\": 3, "
                 "\"input_polarity\": 0}");
    // What a drop brings, a URI list, as the toolkit turns it into names (a blank escaped).
    const fs::path spaced = files / "other profile.json";
    fs::rename(other, spaced);
    wxFileDataObject data;
    const std::string uris = "file://" + files.string() + "/other%20profile.json\r\nfile://" + path.string() + "\r\n";
    ASSERT_TRUE(data.SetData(uris.size() + 1, uris.c_str()));
    auto* target = dynamic_cast<wxFileDropTarget*>(frame->GetDropTarget());
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(target->OnDropFiles(10, 10, data.GetFilenames()));
    Wait_Until([this] { return Shown().mode == "4301"; }, 2000);
    EXPECT_EQ(Shown(), (Fields{0, 3, 0, 7, "4301", "0", "0", "9999", "100", "4301"}));

    EXPECT_EQ(sim->Request_Count(), 0u);
    EXPECT_FALSE(frame->m_serial_port->Is_Open());
    EXPECT_EQ(frame->m_command.load(), 0);
}

// A profile opened or dropped while Write Configs runs (its merge reads the fields seconds
// after the click) is refused with a box, the menu item and the drop are not offered, and the
// module gets what the fields held at the click.
TEST_F(Profile_Test, NoProfileOpensWhileAnOperationRunsAndTheWriteKeepsItsClick)
{
    const fs::path path = files / "other.json";
    std::string other = Example_Profile;
    const std::string five = "\"delay_a\": 5";
    other.replace(other.find(five), five.size(), "\"delay_a\": 222");
    Write(path, other);
    frame->m_tc_delay_a->SetValue("111");
    wxMenuBar* bar = frame->GetMenuBar();
    bar->UpdateMenus();
    EXPECT_TRUE(bar->IsEnabled(ID_MENU_OPEN_PROFILE));

    Click(ID_BTN_WRITE_CONFIGS);
    ASSERT_TRUE(Wait_Until([this] { return sim->Request_Count() >= 5; }, 15000));
    ASSERT_NE(frame->m_command.load(), 0);

    bar->UpdateMenus();
    EXPECT_FALSE(bar->IsEnabled(ID_MENU_OPEN_PROFILE));
    const std::string refused = path.string() +
                                " was not opened: an operation is running; a configuration can be opened once it has ended";
    EXPECT_EQ(Box_Of([&] { EXPECT_FALSE(frame->Open_Profile(path.string())); }).first, refused);
    auto* target = dynamic_cast<wxFileDropTarget*>(frame->GetDropTarget());
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->OnEnter(10, 10, wxDragCopy), wxDragNone);
    EXPECT_EQ(target->OnDragOver(10, 10, wxDragCopy), wxDragNone);
    // A drop that comes all the same (the toolkit asked before the write began) is refused too.
    wxArrayString dropped;
    dropped.Add(path.string());
    EXPECT_EQ(Box_Of([&] {
                  target->OnDropFiles(10, 10, dropped);
                  ui_test::Process_Events(200);
              }).first,
              refused);
    EXPECT_EQ(Shown().a, "111");

    wxTestingModalHook no_box_expected;
    ASSERT_TRUE(Wait_Until([this] { return frame->m_command.load() == 0 && frame->m_result_code.load() == 0; }, 40000));
    no_box_expected.CheckUnmetExpectations();
    EXPECT_EQ(Config_Of_Block(sim->Copy(1)).delay_a, 111);
    EXPECT_EQ(Config_Of_Block(sim->Copy(2)).delay_a, 111);

    // Once it has ended, the file opens.
    bar->UpdateMenus();
    EXPECT_TRUE(bar->IsEnabled(ID_MENU_OPEN_PROFILE));
    EXPECT_EQ(target->OnDragOver(10, 10, wxDragCopy), wxDragCopy);
    ASSERT_TRUE(frame->Open_Profile(path.string()));
    EXPECT_EQ(Shown().a, "222");
}

// The name the system gave is the name opened, also where it is not UTF-8 (a name made on a
// system with another encoding): chosen in the real file dialog, dropped (the toolkit's own step
// from a URI list, its bytes %-escaped, to names), and saved by it; a box names the file
// readably.
TEST_F(Profile_Test, AFileNameThatIsNotUtf8IsTheFileOpenedAndSaved)
{
    const fs::path path = files / "caf\xE9.json";
    Write(path, Example_Profile);
    {
        File_Dialog_Answer answer(path);
        Menu(ID_MENU_OPEN_PROFILE);
        EXPECT_TRUE(answer.answered);
    }
    EXPECT_EQ(Shown(), (Fields{1, 2, 3, 0, "0001", "5", "999", "10", "50", "0001"}));

    frame->m_tc_delay_a->SetValue("999");
    wxFileDataObject data;
    const std::string uris = "file://" + files.string() + "/caf%E9.json\r\n";
    ASSERT_TRUE(data.SetData(uris.size() + 1, uris.c_str()));
    ASSERT_EQ(data.GetFilenames().size(), 1u);
    auto* target = dynamic_cast<wxFileDropTarget*>(frame->GetDropTarget());
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(target->OnDropFiles(10, 10, data.GetFilenames()));
    EXPECT_TRUE(Wait_Until([this] { return Shown().a == "5"; }, 2000));

    // Saved under that name. (GTK's save dialog makes its names from the text of its name
    // field, UTF-8: such a name reaches the window only from an open or a drop.)
    frame->m_tc_delay_a->SetValue("7");
    ASSERT_TRUE(frame->Save_Profile(path.string()));
    EXPECT_EQ(Names(files), std::set<std::string>{"caf\xE9.json"});
    std::string saved = Example_Profile;
    const std::string five = "\"delay_a\": 5";
    saved.replace(saved.find(five), five.size(), "\"delay_a\": 7");
    EXPECT_EQ(Content(path), saved);

    Write(path, "[]");
    EXPECT_EQ(Box_Of([&] { EXPECT_FALSE(frame->Open_Profile(path.string())); }).first,
              wxString::FromUTF8(files.string() + "/caf\xEF\xBF\xBD.json is not a valid configuration file: "
                                                  "not a JSON object (expected {\"input_polarity\": 0, ...})"));
}

// A file that is no valid profile, or whose values the window's checks refuse: one error box
// naming the file, the key and what is wrong; every field as it was, the tree too.
TEST_F(Profile_Test, ABadProfileIsRefusedWithItsKeyAndEveryFieldKept)
{
    const std::string good = Example_Profile;
    auto with = [&good](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const struct
    {
        const char* name;
        std::string content;
        const char* said; // after "<file> is not a valid configuration file: "
    } cases[] = {
        {"bad_json", "{\"input_polarity\": 1, ", "not a JSON object (expected {\"input_polarity\": 0, ...})"},
        {"array", "[1, 2]", "not a JSON object (expected {\"input_polarity\": 0, ...})"},
        {"missing_key", with(", \"loop_l\": 10", ""), "key \"loop_l\" is missing"},
        {"unknown_key", with("{", "{\"colour\": 1, "), "unknown key \"colour\""},
        {"key_twice", with("{", "{\"delay_a\": 7, "), "key \"delay_a\" appears twice"},
        {"wrong_type", with("\"delay_a\": 5", "\"delay_a\": \"5\""), "key \"delay_a\" must be a whole number"},
        {"fraction", with("\"loop_l\": 10", "\"loop_l\": 1.5"), "key \"loop_l\" must be a whole number"},
        {"mode_number", with("\"0001\"", "1"),
         "key \"mode\" must be a text of four digits, such as \"1003\""},
        {"delay_out_of_range", with("\"delay_a\": 5", "\"delay_a\": 1000"),
         "key \"delay_a\": The delay time A range is set incorrectly, the correct range (0-999)"},
        {"clock_out_of_range", with("\"clock_calibration\": 50", "\"clock_calibration\": -1"),
         "key \"clock_calibration\": The clock calibration range is set incorrectly, the correct range (0-100)"},
        {"list_out_of_range", with("\"time_base_c\": 0", "\"time_base_c\": 8"),
         "key \"time_base_c\": time_base_c must be 0 to 7"},
        {"polarity_out_of_range", with("\"input_polarity\": 1", "\"input_polarity\": 4"),
         "key \"input_polarity\": input_polarity must be 0 to 3"},
        {"no_such_mode", with("\"0001\"", "\"1999\""),
         "key \"mode\": Selecting delay mode failed, please select specific delay option"},
        {"empty_mode", with("\"0001\"", "\"\""),
         "key \"mode\": Selecting delay mode failed, please select specific delay option"},
        {"too_large", good + std::string(65536, ' '), "larger than 65536 bytes (a configuration file holds a few hundred)"},
    };
    // Fields that differ from every case's values, the tree on a mode of its own.
    const fs::path start = files / "start.json";
    Write(start, "{\"input_polarity\": 3, \"output_polarity\": 1, \"mode\": \"2001\", \"time_base_a\": 6, "
                 "\"delay_a\": 123, \"time_base_c\": 4, \"delay_c\": 45, \"loop_l\": 6789, \"clock_calibration\": 77}");
    ASSERT_TRUE(frame->Open_Profile(start.string()));
    const Fields before = Shown();
    ASSERT_EQ(before.tree_mode, "2001");
    for (const auto& c : cases)
    {
        const fs::path path = files / (std::string(c.name) + ".json");
        Write(path, c.content);
        bool opened = true;
        const auto [message, caption] = Box_Of([&] { opened = frame->Open_Profile(path.string()); });
        EXPECT_FALSE(opened) << c.name;
        EXPECT_EQ(message, path.string() + " is not a valid configuration file: " + c.said) << c.name;
        EXPECT_EQ(caption, "Error") << c.name;
        EXPECT_EQ(Shown(), before) << c.name;
    }
    // A file that is not there.
    const fs::path missing = files / "missing.json";
    const auto [message, caption] = Box_Of([&] { EXPECT_FALSE(frame->Open_Profile(missing.string())); });
    EXPECT_EQ(message, "Cannot read the file " + missing.string());
    EXPECT_EQ(Shown(), before);
    EXPECT_EQ(sim->Request_Count(), 0u);
    EXPECT_FALSE(frame->m_serial_port->Is_Open());
}

// The real box, as GTK shows it (not answered through wxTEST_DIALOG), in Chinese.
TEST_F(Profile_Test, TheRealErrorBoxAppearsInTheWindowsLanguage)
{
    Close_Frame();
    Build_Frame("zh_CN.UTF-8");
    const fs::path path = files / "bad.json";
    Write(path, "{\"input_polarity\": 1}");
    std::string seen;
    wxTimer watch;
    watch.Bind(wxEVT_TIMER, [&seen](wxTimerEvent&) {
        GList* windows = gtk_window_list_toplevels();
        for (GList* item = windows; item; item = item->next)
        {
            GtkWidget* widget = GTK_WIDGET(item->data);
            if (!GTK_IS_MESSAGE_DIALOG(widget) || !gtk_widget_get_visible(widget))
                continue;
            gchar* text = nullptr;
            g_object_get(widget, "text", &text, nullptr);
            seen = text ? text : "";
            g_free(text);
            gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_OK);
        }
        g_list_free(windows);
    });
    watch.Start(100);
    EXPECT_FALSE(frame->Open_Profile(path.string()));
    watch.Stop();
    EXPECT_EQ(seen, path.string() + " 不是有效的配置文件：缺少键 \"output_polarity\"");
    EXPECT_EQ(frame->m_message_dialog->GetTitle(), wxString::FromUTF8("错误"));
}

// ------------------------------------------------------------------------------- save

// What the window saves is what the command-line tool takes: written to the module with
// --in, read back with --out, the same bytes; and the tool's file, opened in the window and
// saved again, the same bytes once more.
TEST_F(Profile_Test, ASavedProfileIsTheCommandLineToolsFileByteForByte)
{
    // Leading zeros and blanks in the fields become the numbers Write Configs would send.
    frame->m_cbb_input_polarity->SetSelection(1);
    frame->m_cbb_output_polarity->SetSelection(2);
    frame->m_tc_delay_mode->SetValue("0001");
    frame->m_cbb_time_base_a->SetSelection(3);
    frame->m_tc_delay_a->SetValue("005");
    frame->m_cbb_time_base_c->SetSelection(0);
    frame->m_tc_delay_c->SetValue("999");
    frame->m_tc_loop_l->SetValue("10");
    frame->m_tc_clock_calibration->SetValue("50");
    const fs::path saved = files / "saved.json";
    ASSERT_TRUE(frame->Save_Profile(saved.string()));
    EXPECT_EQ(Content(saved), Example_Profile);
    EXPECT_EQ(Names(files), std::set<std::string>{"saved.json"});
    EXPECT_EQ(sim->Request_Count(), 0u);

    ASSERT_EQ(Cli("--port COM1 write-config --in '" + saved.string() + "'"), 0) << cli_output;
    const fs::path read = files / "read.json";
    ASSERT_EQ(Cli("--port COM1 read-config --out '" + read.string() + "'"), 0) << cli_output;
    EXPECT_EQ(Content(read), Content(saved));

    frame->m_tc_delay_a->SetValue("999");
    ASSERT_TRUE(frame->Open_Profile(read.string()));
    const fs::path again = files / "again.json";
    ASSERT_TRUE(frame->Save_Profile(again.string()));
    EXPECT_EQ(Content(again), Content(read));
}

// The menu: the real file dialog (the name it offers), then the file.
TEST_F(Profile_Test, TheMenuSavesThroughTheFileDialog)
{
    const fs::path path = files / "menu.json";
    {
        File_Dialog_Answer answer(path);
        Menu(ID_MENU_SAVE_PROFILE);
        EXPECT_TRUE(answer.answered);
        EXPECT_EQ(answer.offered_name, "p8r5262.json");
    }
    EXPECT_EQ(Content(path),
              "{\"input_polarity\": 0, \"output_polarity\": 0, \"mode\": \"1000\", \"time_base_a\": 2, \"delay_a\": "
              "10, \"time_base_c\": 2, \"delay_c\": 5, \"loop_l\": 0, \"clock_calibration\": 50}\n");
    frame->m_tc_delay_a->SetValue("999");
    {
        File_Dialog_Answer answer(path);
        Menu(ID_MENU_OPEN_PROFILE);
        EXPECT_TRUE(answer.answered);
    }
    EXPECT_EQ(Shown(), (Fields{0, 0, 2, 2, "1000", "10", "5", "0", "50", "1000"}));
}

// Fields that Write Configs would refuse: its own message, no file dialog, nothing written.
TEST_F(Profile_Test, FieldsThatFailWriteConfigsChecksAreNotSaved)
{
    const struct
    {
        wxTextCtrl* field;
        const char* text;
        const char* message;
    } cases[] = {
        {frame->m_tc_delay_a, "", "The delay time A content is empty"},
        {frame->m_tc_delay_c, "1000", "The delay time C range is set incorrectly, the correct range (0-999)"},
        {frame->m_tc_delay_mode, "", "Selecting delay mode failed, please select specific delay option"},
    };
    for (wxTextCtrl* field : {frame->m_tc_delay_a, frame->m_tc_delay_c})
        field->SetMaxLength(0);
    const fs::path path = files / "refused.json";
    for (const auto& c : cases)
    {
        const wxString kept = c.field->GetValue();
        c.field->SetValue(c.text);
        // Through the menu: the box comes instead of the file dialog.
        EXPECT_EQ(Box_Of([&] { Menu(ID_MENU_SAVE_PROFILE); }).first, c.message);
        EXPECT_EQ(Box_Of([&] { EXPECT_FALSE(frame->Save_Profile(path.string())); }).first, c.message);
        EXPECT_FALSE(fs::exists(path)) << c.message;
        c.field->SetValue(kept);
    }
    EXPECT_EQ(frame->m_result_code.load(), 0);

    // A mode a module may hold but the catalogue lacks passes Write Configs' checks; a profile
    // of it would not open again, here or in the command-line tool.
    frame->m_tc_delay_mode->SetValue("1999");
    EXPECT_EQ(Box_Of([&] { EXPECT_FALSE(frame->Save_Profile(path.string())); }).first,
              path.string() + " was not saved: key \"mode\": "
                              "Selecting delay mode failed, please select specific delay option");
    EXPECT_FALSE(fs::exists(path));
}

// A save that fails, also as root: the reason in a box, the old file whole, no temporary file.
TEST_F(Profile_Test, AFailedSaveKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    const fs::path locked = files / "locked";
    fs::create_directory(locked);
    const fs::path old_file = locked / "profile.json";
    Write(old_file, Example_Profile);
    const bool immutable = std::system(("chattr +i '" + locked.string() + "' 2>/dev/null").c_str()) == 0;
    const fs::path not_a_folder = files / "plain";
    Write(not_a_folder, "a file");
    std::vector<std::pair<fs::path, const char*>> cases = {{not_a_folder / "profile.json", "Not a directory"}};
    if (immutable)
        cases.push_back({old_file, "Operation not permitted"});
    for (const auto& [path, reason] : cases)
    {
        for (const bool log : {false, true})
        {
            const auto [message, caption] = Box_Of([&, path = path] {
                EXPECT_FALSE(log ? frame->Save_Log(path.string()) : frame->Save_Profile(path.string()));
            });
            EXPECT_EQ(message, "Cannot save the file " + path.string() + ": " + reason);
            EXPECT_EQ(caption, "Error");
        }
    }
    Unlock(locked);
    EXPECT_EQ(Content(old_file), Example_Profile);
    EXPECT_EQ(Names(locked), std::set<std::string>{"profile.json"});
    EXPECT_EQ(Content(not_a_folder), "a file");
    if (!immutable)
        GTEST_SKIP() << "chattr +i is not available here: only the path through a file was tried";
}

// Save Configuration and Save Log on the window's own thread never replace what is no file: a
// FIFO that a reader holds open gets the bytes, one that nobody reads is refused at once (a
// shell's `>` would wait for a reader, and so would the window), and a device stays the device
// it was (a copy of /dev/null, made with mknod as root). Each stays what it was.
TEST_F(Profile_Test, ASaveToAFifoOrADeviceNeverReplacesIt)
{
    const fs::path fifo = files / "read.fifo";
    const fs::path lonely = files / "lonely.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(lonely.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(frame->Save_Profile(fifo.string()));
    char buffer[4096];
    const ssize_t taken = read(reader, buffer, sizeof buffer);
    close(reader);
    ASSERT_GT(taken, 0);
    const std::string text(buffer, static_cast<size_t>(taken));
    EXPECT_EQ(text.rfind("{\"input_polarity\": ", 0), 0u) << text;
    EXPECT_EQ(text.back(), '\n') << text;
    for (const bool log : {false, true})
    {
        const auto [message, caption] = Box_Of([&] {
            EXPECT_FALSE(log ? frame->Save_Log(lonely.string()) : frame->Save_Profile(lonely.string()));
        });
        EXPECT_EQ(message, "Cannot save the file " + lonely.string() + ": No such device or address");
    }
    const fs::path device = files / "null";
    const bool has_device = mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    if (has_device)
    {
        EXPECT_TRUE(frame->Save_Log(device.string()));
        EXPECT_TRUE(frame->Save_Profile(device.string()));
    }
    for (const fs::path& path : {fifo, lonely, device})
    {
        struct stat status = {};
        if (path == device && !has_device)
            continue;
        ASSERT_EQ(lstat(path.c_str(), &status), 0) << path;
        EXPECT_EQ(status.st_mode & S_IFMT, path == device ? S_IFCHR : S_IFIFO) << path;
    }
    EXPECT_EQ(Names(files).size(), has_device ? 3u : 2u);
    if (!has_device)
        GTEST_SKIP() << "mknod is not allowed here: the copy of /dev/null was not tried";
}

// ------------------------------------------------------------------------------- the log

// The log of a real exchange, saved: a line of the log is a line of the file, stamped, with one
// line end throughout (the reply's own CR LF, which the log shows on rows of their own, do not
// break it), Chinese in UTF-8.
TEST_F(Profile_Test, SaveLogWritesEveryLineOfTheLogAsOneLine)
{
    Click(ID_BTN_CONNECT);
    ASSERT_TRUE(Wait_Idle(10000));
    frame->List_Box_Update(wxString::FromUTF8("连接模块成功"), false);
    ASSERT_NE(std::string(frame->m_lb_log->GetString(1).utf8_str()).find("\r\nOK\r\n"), std::string::npos);
    const fs::path path = files / "log.txt";
    {
        File_Dialog_Answer answer(path);
        Menu(ID_MENU_SAVE_LOG);
        EXPECT_TRUE(answer.answered);
    }
    const std::string saved = Content(path);
    EXPECT_EQ(saved.find('\r'), std::string::npos);
    ASSERT_EQ(saved.back(), '\n');
    std::vector<std::string> bodies;
    std::istringstream lines(saved);
    const std::regex stamped("[0-9]{2}:[0-9]{2}:[0-9]{2}  (.*)");
    for (std::string line; std::getline(lines, line);)
    {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, stamped)) << line;
        bodies.push_back(match[1]);
    }
    EXPECT_EQ(bodies, (std::vector<std::string>{"TX >> AT", "RX << OK", "Connect Module successful",
                                                "\xE8\xBF\x9E\xE6\x8E\xA5\xE6\xA8\xA1\xE5\x9D\x97\xE6\x88\x90\xE5\x8A\x9F"}));
    EXPECT_EQ(bodies.size(), frame->m_lb_log->GetCount());

    // Copied, the same lines.
    frame->m_lb_log->DeselectAll();
    frame->m_lb_log->SetSelection(0);
    frame->m_lb_log->SetSelection(1);
    const std::string copied(frame->Selected_Log_Text().utf8_str());
    EXPECT_TRUE(std::regex_match(copied, std::regex("[0-9:]{8}  TX >> AT\n[0-9:]{8}  RX << OK"))) << copied;
}

// Lines the user selects are copied with Ctrl+C, joined by line feeds; new traffic leaves his
// selection alone, and with none of his own the newest line is the selected one.
TEST_F(Profile_Test, CtrlCCopiesTheSelectedLogLines)
{
    frame->List_Box_Update("zero", true);
    frame->List_Box_Update("one", false);
    frame->List_Box_Update("two", false);
    wxArrayInt selected;
    frame->m_lb_log->GetSelections(selected);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0], 2);

    frame->m_lb_log->DeselectAll();
    frame->m_lb_log->SetSelection(0);
    frame->m_lb_log->SetSelection(2);
    frame->List_Box_Update(wxString::FromUTF8("三"), false);
    const wxString expected = frame->m_lb_log->GetString(0) + "\n" + frame->m_lb_log->GetString(2);
    EXPECT_EQ(frame->Selected_Log_Text(), expected);

    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = 'C';
    key.m_controlDown = true;
    key.SetEventObject(frame->m_lb_log);
    frame->m_lb_log->GetEventHandler()->ProcessEvent(key);
    wxTextDataObject copied;
    ASSERT_TRUE(wxTheClipboard->Open());
    EXPECT_TRUE(wxTheClipboard->GetData(copied));
    wxTheClipboard->Close();
    EXPECT_EQ(copied.GetText(), expected);
}

// Exit closes the window the way its close button does.
TEST_F(Profile_Test, ExitClosesTheWindow)
{
    bool destroyed = false;
    frame->Bind(wxEVT_DESTROY, [&destroyed, this](wxWindowDestroyEvent& event) {
        destroyed = destroyed || event.GetEventObject() == frame;
        event.Skip();
    });
    Menu(ID_MENU_EXIT);
    EXPECT_TRUE(Wait_Until([&destroyed] { return destroyed; }, 3000));
    frame = nullptr;
}
} // namespace
