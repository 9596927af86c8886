/*
 * Test fixture that runs the window against a module simulator, plus a helper that creates a
 * pseudo-terminal. SetUp builds the window first, then starts the simulator in the window's port
 * folder and selects COM1. The helper methods read the window's log, the simulator's recorded
 * requests and the atomic operation state. They also shift the window's last-activity time.
 */
#include "e2e/e2e_support.h"

#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <wx/combobox.h>
#include <wx/datetime.h>
#include <wx/listbox.h>

namespace e2e
{
void Module_Test::SetUp()
{
    Frame_Test::SetUp();
    sim = std::make_unique<Module_Simulator>(port_dir, 1);
    std::string error;
    // On failure, ASSERT returns from SetUp early, so the port field is not set to COM1.
    ASSERT_TRUE(sim->Start(&error)) << error;
    frame->m_cbb_serial->SetValue("COM1");
}

void Module_Test::TearDown()
{
    // The window is torn down while the simulator still exists; the simulator is destroyed
    // afterwards.
    Frame_Test::TearDown();
    sim.reset();
}

void Module_Test::Click(int id)
{
    wxWindow* control = frame->FindWindow(id);
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(control);
    frame->GetEventHandler()->ProcessEvent(event);
}

bool Module_Test::Wait_Idle(int timeout_ms)
{
    return ui_test::Wait_Until(
        [this] { return frame->m_command.load() == 0 && frame->m_result_code.load() == 0; },
        timeout_ms);
}

std::vector<std::string> Module_Test::Log() const
{
    std::vector<std::string> lines;
    for (unsigned i = 0; i < frame->m_lb_log->GetCount(); ++i)
        lines.push_back(frame->m_lb_log->GetString(i).ToStdString(wxConvISO8859_1));
    return lines;
}

std::vector<std::string> Module_Test::Requests() const
{
    std::vector<std::string> requests;
    for (const auto& entry : sim->Record())
        if (entry.is_request)
            requests.emplace_back(entry.bytes.begin(), entry.bytes.end());
    return requests;
}

void Module_Test::Last_Activity_Long_Ago()
{
    // Now_Seconds counts whole seconds, so this places the last activity ten seconds in the past.
    frame->m_last_time = Main_Frame::Now_Seconds() - 10;
}

void Module_Test::Last_Activity_Now()
{
    frame->m_last_time = Main_Frame::Now_Seconds();
}

int Open_Linked_Terminal(const std::string& link)
{
    // O_NOCTTY keeps the test process from taking this terminal as its controlling terminal.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0)
        return -1;
    termios raw{};
    if (grantpt(master) != 0 || unlockpt(master) != 0 || tcgetattr(master, &raw) != 0)
    {
        close(master);
        return -1;
    }
    // Raw mode passes bytes unchanged, without line editing, echo or translation.
    cfmakeraw(&raw);
    tcsetattr(master, TCSANOW, &raw);
    // symlink fails if the link already exists; the master is then closed and -1 returned.
    if (symlink(ptsname(master), link.c_str()) != 0)
    {
        close(master);
        return -1;
    }
    return master;
}

} // namespace e2e
