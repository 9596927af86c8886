/*
 * Sends a host's log lines to one stream and draws its progress as a 40-cell bar, redrawn in place
 * on another and wiped when the operation ends.
 */
#include "cli/terminal_output.h"

namespace
{
constexpr int Bar_Width = 40;
} // namespace

void Terminal_Output::Log_Line(const std::string& line)
{
    if (!m_log)
        return;
    std::fputs(line.c_str(), m_log);
    std::fflush(m_log);
}

void Terminal_Output::Progress(int value, int range)
{
    if (!m_bar || range <= 0)
        return;
    // The bar fills in proportion to value: 10 of 40 fills 10 cells and shows 25%.
    const int filled = value * Bar_Width / range;
    std::fprintf(m_bar, "\r[%s%s] %3d%%", std::string(static_cast<size_t>(filled), '#').c_str(),
                 std::string(static_cast<size_t>(Bar_Width - filled), '.').c_str(), value * 100 / range);
    std::fflush(m_bar);
    m_bar_shown = true;
}

void Terminal_Output::Progress_End()
{
    if (!m_bar_shown)
        return;
    // The 48 spaces cover the whole 47-column bar line.
    std::fprintf(m_bar, "\r%*s\r", Bar_Width + 8, "");
    std::fflush(m_bar);
    m_bar_shown = false;
}
