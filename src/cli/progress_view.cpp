#include "cli/progress_view.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "cli/outcome.h"
#include "cli/text_columns.h"
#include "platform/console.h"

namespace
{
constexpr int Bar_Width = 20;
// The size of a terminal that does not say its own.
constexpr int Default_Columns = 80;
constexpr int Default_Rows = 24;
// A port shortened to fit keeps at least this much of its end (a slot's socket is there).
constexpr int Least_Port_Columns = 12;
const std::string Cut_Mark = "...";

// The longest beginning of `text` that takes at most `columns`, cut between characters.
std::string Head(const std::string& text, int columns)
{
    size_t at = 0;
    char32_t code = 0;
    while (at < text.size())
    {
        const size_t length = Utf8_Character(text, at, &code);
        columns -= Terminal_Columns(code);
        if (columns < 0)
            break;
        at += length;
    }
    return text.substr(0, at);
}

// The longest end of `text` that takes at most `columns`, cut between characters.
std::string Tail(const std::string& text, int columns)
{
    std::vector<std::pair<size_t, int>> characters; // where each begins, its columns
    char32_t code = 0;
    for (size_t at = 0; at < text.size();)
    {
        const size_t length = Utf8_Character(text, at, &code);
        characters.emplace_back(at, Terminal_Columns(code));
        at += length;
    }
    size_t from = text.size();
    for (auto character = characters.rbegin(); character != characters.rend(); ++character)
    {
        columns -= character->second;
        if (columns < 0)
            break;
        from = character->first;
    }
    return text.substr(from);
}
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

std::string Progress_View::Line(const Station& station, int room) const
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
    const std::string rest = "  " + Say(Text_Id::Cli_Module) + std::to_string(station.Modules() + 1) + "  [" +
                             std::string(static_cast<size_t>(filled), '#') +
                             std::string(static_cast<size_t>(Bar_Width - filled), '.') + "] " +
                             std::to_string(percent) + "%  " + state;
    // Too long: the port gives up its beginning first (a slot's socket is named at its end),
    // then the line is cut at the edge.
    // A slot's short name, from a setup, leads and is never cut.
    const std::string lead = station.Name().empty() ? std::string() : station.Name() + " ";
    std::string port = station.Port();
    if (Terminal_Columns(lead) + Terminal_Columns(port) + Terminal_Columns(rest) > room)
    {
        const int keep = std::max(room - Terminal_Columns(lead) - Terminal_Columns(rest) - Terminal_Columns(Cut_Mark),
                                  Least_Port_Columns);
        if (Terminal_Columns(port) > keep)
            port = Cut_Mark + Tail(port, keep);
    }
    return Head(lead + port + rest, room);
}

std::string Progress_View::Rest_Line(size_t first, int room) const
{
    const struct
    {
        Station::State state;
        Text_Id text;
    } states[] = {
        {Station::State::Waiting, Text_Id::Cli_More_Waiting},
        {Station::State::Working, Text_Id::Cli_More_Writing},
        {Station::State::Verifying, Text_Id::Cli_More_Verifying},
        {Station::State::Take_Away, Text_Id::Cli_More_Take_Away},
        {Station::State::Finished, Text_Id::Cli_More_Done},
    };
    std::string counts;
    for (const auto& each : states)
    {
        const auto count = std::count_if(m_stations.begin() + static_cast<long>(first), m_stations.end(),
                                         [&each](const std::unique_ptr<Station>& station) {
                                             return station->Current_State() == each.state;
                                         });
        if (count == 0)
            continue;
        if (!counts.empty())
            counts += Say(Text_Id::Cli_More_Separator);
        counts += Say(each.text, {std::to_string(count)});
    }
    return Head(Say(Text_Id::Cli_More_Stations, {std::to_string(m_stations.size() - first), counts}), room);
}

void Progress_View::Draw()
{
    if (m_shows != Shows::Station_Lines)
        return;
    Erase();
    // Each line takes one row, so that Erase takes them all away: it is kept a column short of
    // the width, since some terminals wrap once the last column is written. And the lines fit
    // the height with the cursor's row below them: the cursor goes no higher than the top row,
    // and a line scrolled off beyond it would stay there, in the scrollback, at every redraw.
    const int columns = Stderr_Columns();
    const int room = std::max((columns > 0 ? columns : Default_Columns) - 1, 1);
    const int rows = Stderr_Rows();
    const size_t most = static_cast<size_t>(std::max((rows > 0 ? rows : Default_Rows) - 1, 1));
    const size_t shown = m_stations.size() <= most ? m_stations.size() : most - 1;
    for (size_t i = 0; i < shown; ++i)
        std::fprintf(stderr, "%s\n", Line(*m_stations[i], room).c_str());
    if (shown < m_stations.size())
        std::fprintf(stderr, "%s\n", Rest_Line(shown, room).c_str());
    m_lines = static_cast<int>(std::min(m_stations.size(), most));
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
