/*
 * Works out a line's pace and the time it ran from record lines. Line_Time keeps, per file, the
 * run not yet ended: lines inside it raise its last time and add their slots, and Run_End, or the
 * next Run_Start, turns it into one span for each slot it named. Modules met outside any run go to
 * a per-slot loose list instead. Slot_Spans gathers ended, open and loose spans, and
 * Seconds_Covered merges them so overlapping time counts once.
 */
#include "stations/pace.h"

#include <algorithm>

std::optional<double> Modules_An_Hour(int modules, double seconds)
{
    // The negated comparison also turns away a NaN. For example, 30 modules over 1800 seconds give
    // 60 an hour.
    if (modules <= 0 || !(seconds > 0))
        return std::nullopt;
    return modules * 3600.0 / seconds;
}

double Seconds_Covered(std::vector<Time_Span> spans)
{
    // Sorting by start lets a single sweep merge overlaps: {0,10}, {5,20} and {30,40} give 20 + 10
    // = 30 seconds.
    std::sort(spans.begin(), spans.end(), [](const Time_Span& a, const Time_Span& b) { return a.from < b.from; });
    double covered = 0;
    bool any = false;
    double from = 0;
    double to = 0;
    for (const Time_Span& span : spans)
    {
        // A span starting exactly where the current one ends joins it rather than starting a new
        // one.
        if (any && span.from <= to)
        {
            to = std::max(to, span.to);
            continue;
        }
        if (any)
            covered += to - from;
        any = true;
        from = span.from;
        // A span ending before its start counts as zero long, never negative.
        to = std::max(span.from, span.to);
    }
    return any ? covered + (to - from) : 0;
}

void Line_Time::Close(const Run& run, double end)
{
    // Every slot of the run gets the same span; an end before the start is clamped to the start.
    for (const std::string& slot : run.slots)
        m_runs[slot].push_back({run.start, std::max(run.start, end)});
}

void Line_Time::Note(Run& run, const std::string& slot, double time)
{
    run.last = std::max(run.last, time);
    if (!slot.empty() && std::find(run.slots.begin(), run.slots.end(), slot) == run.slots.end())
        run.slots.push_back(slot);
}

void Line_Time::Run_Start(const std::string& file, double time)
{
    const auto open = m_open.find(file);
    // A run still open at a new start ends at its own last line, not at the new start.
    if (open != m_open.end())
        Close(open->second, open->second.last);
    Run& run = m_open[file];
    run = Run();
    run.start = time;
    run.last = time;
}

void Line_Time::Run_End(const std::string& file, double time)
{
    // An end without its start (a record begun by hand in the middle of a run) ends nothing.
    const auto open = m_open.find(file);
    if (open == m_open.end())
        return;
    Close(open->second, time);
    m_open.erase(open);
}

void Line_Time::Run_Line(const std::string& file, double time)
{
    const auto open = m_open.find(file);
    if (open != m_open.end())
        Note(open->second, "", time);
}

void Line_Time::Module(const std::string& file, const std::string& slot, double time, double seconds)
{
    const auto open = m_open.find(file);
    if (open != m_open.end())
        return Note(open->second, slot, time);
    // Negative seconds are floored to zero, so the first module of a stretch never reaches
    // forward.
    m_loose[slot].push_back({time, std::max(0.0, seconds)});
}

void Line_Time::Slot_Line(const std::string& file, const std::string& slot, double time)
{
    const auto open = m_open.find(file);
    if (open != m_open.end())
        Note(open->second, slot, time);
}

std::vector<Time_Span> Line_Time::Slot_Spans(const std::string& slot) const
{
    std::vector<Time_Span> spans;
    if (const auto runs = m_runs.find(slot); runs != m_runs.end())
        spans = runs->second;
    // The runs that have not ended run to their last line.
    for (const auto& [file, run] : m_open)
        if (std::find(run.slots.begin(), run.slots.end(), slot) != run.slots.end())
            spans.push_back({run.start, std::max(run.start, run.last)});
    if (const auto loose = m_loose.find(slot); loose != m_loose.end())
    {
        std::vector<Loose_Module> modules = loose->second;
        std::stable_sort(modules.begin(), modules.end(),
                         [](const Loose_Module& a, const Loose_Module& b) { return a.time < b.time; });
        for (size_t i = 0; i < modules.size(); ++i)
        {
            // For example, modules at 1000 (40 s) and 1300 give 960–1000 and 1000–1300; one at
            // 2000 is more than 600 s later and starts a new stretch from its own seconds.
            const bool stretch_goes_on = i > 0 && modules[i].time - modules[i - 1].time <= PACE_BREAK_SECONDS;
            spans.push_back({stretch_goes_on ? modules[i - 1].time : modules[i].time - modules[i].seconds,
                             modules[i].time});
        }
    }
    return spans;
}

double Line_Time::Slot_Seconds(const std::string& slot) const
{
    return Seconds_Covered(Slot_Spans(slot));
}

double Line_Time::Total_Seconds() const
{
    std::vector<std::string> slots;
    for (const auto& [slot, spans] : m_runs)
        slots.push_back(slot);
    for (const auto& [file, run] : m_open)
        slots.insert(slots.end(), run.slots.begin(), run.slots.end());
    for (const auto& [slot, modules] : m_loose)
        slots.push_back(slot);
    std::sort(slots.begin(), slots.end());
    // Each slot is counted once; its spans are then pooled with the others', so time two slots ran
    // together is counted once.
    slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
    std::vector<Time_Span> spans;
    for (const std::string& slot : slots)
    {
        const std::vector<Time_Span> own = Slot_Spans(slot);
        spans.insert(spans.end(), own.begin(), own.end());
    }
    return Seconds_Covered(spans);
}
