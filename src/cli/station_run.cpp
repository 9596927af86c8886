#include "cli/station_run.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "cli/outcome.h"

namespace
{
constexpr int Redraw_Ms = 200;
} // namespace

Station_Run::Station_Run(const std::vector<std::string>& ports, const Station_Job& job, Cli_Host::Options host,
                         Station_Sink& sink)
    : m_language(host.language), m_interrupts(host.interrupts)
{
    for (const std::string& port : ports)
    {
        if (ports.size() > 1)
            host.log_prefix = port + " ";
        m_stations.push_back(std::make_unique<Station>(port, job, host, sink));
    }
}

std::string Station_Run::Say(Text_Id text, std::initializer_list<std::string> parts) const
{
    return ::Say(m_language, text, parts);
}

bool Station_Run::Any_Running() const
{
    return std::any_of(m_stations.begin(), m_stations.end(),
                       [](const auto& s) { return s->Current_State() != Station::State::Finished; });
}

bool Station_Run::Any_In_Hand() const
{
    return std::any_of(m_stations.begin(), m_stations.end(), [](const auto& s) {
        return s->Current_State() == Station::State::Working || s->Current_State() == Station::State::Verifying;
    });
}

void Station_Run::Run(Progress_View& view)
{
    std::vector<std::thread> threads;
    for (const auto& station : m_stations)
        threads.emplace_back([&station] { station->Run(); });

    bool notice_said = false;
    while (Any_Running())
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(Redraw_Ms));
        const auto output = view.Take_Output();
        if (!notice_said && Any_In_Hand() && m_interrupts && m_interrupts->load() == 1)
        {
            notice_said = true;
            view.Clear_Bar(); // drawn again later
            std::fprintf(stderr, "p8r5262-cli: %s\n",
                         (m_stations.size() > 1 ? Say(Text_Id::Cli_Finishing_The_Modules_In_Hand_Ctrl)
                                                : Say(Text_Id::Cli_Finishing_This_Module_Ctrl_C_Again))
                             .c_str());
        }
        view.Draw();
    }
    for (std::thread& thread : threads)
        thread.join();
    // Taken, the progress lines are gone for good.
    const auto output = view.Take_Output();
}

int Station_Run::Exit_Status() const
{
    int status = 0;
    for (const auto& station : m_stations)
        status = std::max(status, station->Exit_Status());
    return status;
}
