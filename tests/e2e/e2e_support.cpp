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
    ASSERT_TRUE(sim->Start(&error)) << error;
    frame->m_cbb_serial->SetValue("COM1");
}

void Module_Test::TearDown()
{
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
    frame->m_last_time = Main_Frame::Now_Seconds() - 10;
}

void Module_Test::Last_Activity_Now()
{
    frame->m_last_time = Main_Frame::Now_Seconds();
}

int Open_Linked_Terminal(const std::string& link)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0)
        return -1;
    termios raw{};
    if (grantpt(master) != 0 || unlockpt(master) != 0 || tcgetattr(master, &raw) != 0)
    {
        close(master);
        return -1;
    }
    cfmakeraw(&raw);
    tcsetattr(master, TCSANOW, &raw);
    if (symlink(ptsname(master), link.c_str()) != 0)
    {
        close(master);
        return -1;
    }
    return master;
}

Scripted_Peer::Scripted_Peer(const std::string& dir, int port,
                             std::function<std::string(const std::string&)> answer)
    : m_link(dir + "/COM" + std::to_string(port)), m_answer(std::move(answer))
{
    m_master = Open_Linked_Terminal(m_link);
    m_thread = std::thread([this] { Run(); });
}

Scripted_Peer::~Scripted_Peer()
{
    m_stop = true;
    m_thread.join();
    unlink(m_link.c_str());
    close(m_master);
}

std::vector<std::string> Scripted_Peer::Requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

void Scripted_Peer::Send(const std::string& bytes)
{
    (void)!write(m_master, bytes.data(), bytes.size());
}

void Scripted_Peer::Run()
{
    std::string pending;
    while (!m_stop)
    {
        pollfd p{m_master, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0)
            continue;
        if (!(p.revents & POLLIN))
        {
            // No one has the terminal open (the tool closes it between resends).
            usleep(5000);
            continue;
        }
        char buffer[256];
        const ssize_t n = read(m_master, buffer, sizeof buffer);
        if (n <= 0)
            continue;
        pending.append(buffer, static_cast<size_t>(n));
        size_t end;
        while ((end = pending.find("\r\n")) != std::string::npos)
        {
            const std::string request = pending.substr(0, end + 2);
            pending.erase(0, end + 2);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_requests.push_back(request);
            }
            const std::string reply = m_answer(request);
            if (!reply.empty())
                (void)!write(m_master, reply.data(), reply.size());
        }
    }
}
} // namespace e2e
