#include "cli/progress_view.h"

#include <cstdio>

#include "cli/outcome.h"

namespace
{
constexpr int Bar_Width = 20;
} // namespace

Progress_View::Progress_View(const std::vector<std::unique_ptr<Station>>& stations, Shows shows, Language_Id language)
    : m_stations(stations), m_shows(shows), m_language(language)
{
}

std::string Progress_View::Say(Text_Id text, std::initializer_list<std::string> parts) const
{
    return ::Say(m_language, text, parts);
}

std::unique_lock<std::mutex> Progress_View::Take_Output()
{
    std::unique_lock<std::mutex> lock(m_output);
    Erase();
    return lock;
}

void Progress_View::Clear_Bar()
{
    if (m_shows == Shows::Single_Bar)
        std::fprintf(stderr, "\r\x1b[K");
}

std::string Progress_View::Line(const Station& station) const
{
    std::string state;
    switch (station.Current_State())
    {
    case Station::State::Waiting: state = Say(Text_Id::Cli_Waiting_For_A_Module); break;
    case Station::State::Working: state = Say(Text_Id::Cli_Writing); break;
    case Station::State::Verifying: state = Say(Text_Id::Cli_Verifying); break;
    case Station::State::Take_Away: state = Say(Text_Id::Cli_Take_The_Module_Away); break;
    case Station::State::Finished: state = Say(Text_Id::Cli_Done); break;
    }
    const int percent = station.Percent();
    const int filled = percent * Bar_Width / 100;
    return station.Port() + "  " + Say(Text_Id::Cli_Module) + std::to_string(station.Modules() + 1) + "  [" +
           std::string(static_cast<size_t>(filled), '#') + std::string(static_cast<size_t>(Bar_Width - filled), '.') +
           "] " + std::to_string(percent) + "%  " + state;
}

void Progress_View::Draw()
{
    if (m_shows != Shows::Station_Lines)
        return;
    Erase();
    for (const auto& station : m_stations)
        std::fprintf(stderr, "%s\n", Line(*station).c_str());
    m_lines = static_cast<int>(m_stations.size());
    std::fflush(stderr);
}

void Progress_View::Erase()
{
    if (m_lines == 0)
        return;
    // Up to the first progress line, and everything from there down cleared.
    std::fprintf(stderr, "\x1b[%dA\r\x1b[J", m_lines);
    std::fflush(stderr);
    m_lines = 0;
}
