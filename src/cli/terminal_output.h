#pragma once
// A host's traffic log on a stream and its gauge as a bar on a terminal, as the single
// commands show them.

#include <cstdio>
#include <string>

#include "stations/headless_host.h"

class Terminal_Output : public Host_Output
{
public:
    // `log`: where the log lines go (null: nowhere); `bar`: the terminal the bar is drawn on
    // (null: none).
    Terminal_Output(FILE* log, FILE* bar) : m_log(log), m_bar(bar) {}

    void Log_Line(const std::string& line) override;
    void Progress(int value, int range) override;
    void Progress_End() override;

private:
    FILE* const m_log;
    FILE* const m_bar;
    bool m_bar_shown = false;
};
