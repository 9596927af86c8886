#pragma once
// What the production window's tests share: a button pressed as wx delivers it, a label's text,
// the record's lines, and a main window that opens the production window beside modules of its
// own.

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <wx/button.h>
#include <wx/stattext.h>

#include "e2e/e2e_support.h"
#include "window/production_frame.h"

namespace e2e
{
// A click on `button`: a wxEVT_BUTTON from that control.
inline void Press(wxButton* button)
{
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

inline wxString Shown(wxStaticText* label)
{
    return label->GetLabelText();
}

// Every whole line of the record at `path`. A line not ended yet is left out: a writer (the
// command-line tool, running) may be half-way through it.
inline std::vector<nlohmann::json> Record_Lines(const std::string& path)
{
    std::vector<nlohmann::json> lines;
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(nlohmann::json::parse(text.substr(at, end - at)));
    return lines;
}

// The stations' lines of the record: its modules' and alarms', without the window's own (the
// operator's acts: start, stop, lock, ...), which the lock's tests check.
inline std::vector<nlohmann::json> Station_Lines(const std::string& path)
{
    std::vector<nlohmann::json> lines;
    for (nlohmann::json& line : Record_Lines(path))
        if (!line.contains("event"))
            lines.push_back(std::move(line));
    return lines;
}

// The main window with its simulator on COM1, more modules on demand, and File → Production...
class Production_Window_Test : public Module_Test
{
protected:
    void TearDown() override
    {
        // The main window's close closes the production window, its stations stopped at once.
        Module_Test::TearDown();
        more_modules.clear();
    }

    // File → Production..., as the menu delivers it.
    Production_Frame* Choose_Production()
    {
        wxCommandEvent event(wxEVT_MENU, ID_MENU_PRODUCTION);
        event.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(event);
        ui_test::Process_Events(50);
        return frame->m_production;
    }

    // A module on COM`port`, started.
    Module_Simulator& Add_Module(int port)
    {
        more_modules.push_back(std::make_unique<Module_Simulator>(port_dir, port));
        std::string error;
        EXPECT_TRUE(more_modules.back()->Start(&error)) << error;
        return *more_modules.back();
    }

    // `text` as the file `name` in the port folder; its path.
    std::string Write_File(const std::string& name, const std::string& text)
    {
        const std::string path = port_dir + "/" + name;
        std::ofstream(path) << text;
        return path;
    }

    std::vector<std::unique_ptr<Module_Simulator>> more_modules;
};
} // namespace e2e
