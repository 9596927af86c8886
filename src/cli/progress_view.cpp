#include "cli/progress_view.h"

#include <cstdio>

#include "cli/outcome.h"

namespace
{
constexpr int Bar_Width = 20;
} // namespace

Progress_View::Progress_View(const std::vector<std::unique_ptr<Station>>& stations, Shows shows, bool chinese)
    : m_stations(stations), m_shows(shows), m_chinese(chinese)
{
}

std::string Progress_View::Say(const char* chinese, const char* english) const
{
    return ::Say(m_chinese, chinese, english);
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
    case Station::State::Waiting: state = Say("等待模块", "waiting for a module"); break;
    case Station::State::Working: state = Say("写入中", "writing"); break;
    case Station::State::Verifying: state = Say("核对中", "verifying"); break;
    case Station::State::Take_Away: state = Say("请取下模块", "take the module away"); break;
    case Station::State::Finished: state = Say("结束", "done"); break;
    }
    const int percent = station.Percent();
    const int filled = percent * Bar_Width / 100;
    return station.Port() + "  " + Say("模块 ", "module ") + std::to_string(station.Modules() + 1) + "  [" +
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
