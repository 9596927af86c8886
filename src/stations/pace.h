#pragma once
// The pace of a production line, one definition for every host: the modules over the time the
// line ran, an hour. The production window divides its run's modules by the time since its
// Start (to its end); a report of records divides a slot's modules by the time that slot's
// line ran, as its record says it (Line_Time), and the total's by the time any slot ran. A
// night, a lunch or a weekend between runs is no time the line ran.

#include <map>
#include <optional>
#include <string>
#include <vector>

// The modules an hour: `modules` over `seconds` the line ran; none without a module or
// without a time to divide by.
std::optional<double> Modules_An_Hour(int modules, double seconds);

// Where a record holds no run's start and end (older records, one module of write-config or
// firmware), two module lines of a slot further apart than this are a break, not work: a
// module takes well under a minute and the next is put in within seconds, so ten minutes
// without one is a line that stood (a break, a shift change, no modules to hand).
constexpr double PACE_BREAK_SECONDS = 10 * 60;

// A stretch of time, in seconds on one clock (the records': since 1970, UTC).
struct Time_Span
{
    double from = 0;
    double to = 0;
};

// The seconds that `spans` cover, a time covered by two of them counted once.
double Seconds_Covered(std::vector<Time_Span> spans);

// The time a line ran, from its records' lines in each file's order (files one after another).
// A run is from its start line to its end line; a start without an end (a run that a crash or
// a power cut cut short, or a record from before runs had an end) runs to the last line of the
// run that came before the next start: a module's, an alarm's, a stop's. A slot ran during the
// runs in which it has a line. A slot's modules outside any run count by the break rule: each
// module from its slot's previous module line, or, first of a stretch (after a break, or the
// slot's first), for its own seconds before its line.
class Line_Time
{
public:
    void Run_Start(const std::string& file, double time);
    void Run_End(const std::string& file, double time);
    // A line of the run's own, with no slot: a stop.
    void Run_Line(const std::string& file, double time);
    // A module's line: its slot, its time (when it ended) and its seconds.
    void Module(const std::string& file, const std::string& slot, double time, double seconds);
    // Another line of a slot's (an alarm): within a run, the slot ran in it.
    void Slot_Line(const std::string& file, const std::string& slot, double time);

    // The seconds the slot ran; the seconds any slot ran.
    double Slot_Seconds(const std::string& slot) const;
    double Total_Seconds() const;

private:
    struct Run
    {
        double start = 0;
        double last = 0; // the time of its last line so far
        std::vector<std::string> slots;
    };
    struct Loose_Module
    {
        double time;
        double seconds;
    };
    void Close(const Run& run, double end);
    void Note(Run& run, const std::string& slot, double time);
    std::vector<Time_Span> Slot_Spans(const std::string& slot) const;

    std::map<std::string, Run> m_open; // per file, its run that has not ended
    std::map<std::string, std::vector<Time_Span>> m_runs; // per slot, the runs it ran in
    std::map<std::string, std::vector<Loose_Module>> m_loose; // per slot, modules outside any run
};
