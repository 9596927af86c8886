#pragma once
// What production records say: per slot and in all, how many modules, how many passed, failed
// or were stopped, the yield, the time a module takes and the pace, the failures by message
// (in all and per slot), the socket alarms, and the operators and events of the audit lines.
// The lines of one record or of several (several PCs) are fed in with their file and line
// number; a line that cannot be read is named and left out, never the end of the report.
//
// How the lines count:
//  - A line with "module" is a module's. Exit status 0 is ok, 130 stopped by the user, anything
//    else failed. A stopped module is a module (it took its station's time) but neither ok nor
//    failed: the yield is ok / (ok + failed), and the median leaves it out (its seconds end
//    where it was cut short).
//  - A line with "alarm": "socket" is a socket alarm. Alarms of another kind are not counted
//    and not warned about (a later writer's).
//  - A line with "event" is an audit line, one of Audit_Events() by its word (record_writer.h):
//    counted by word and by operator; a run's start and end tell when the line ran.
//  - Anything else, an object with none of the three or an event of no known word, is not a
//    record line and is named.
//  - A slot is its "slot" as written, else its "port": the same name from two files (two PCs)
//    is one slot.
//  - The pace is the modules over the time the line ran (stations/pace.h).

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "protocol/texts.h"
#include "stations/pace.h"

// A record line is well under 2 KiB (a module's, with the configuration written and read back,
// the unit and the digest). A line longer than this is no line any writer of records made: it
// is named and passed over without being held whole.
constexpr size_t RECORD_LINE_MAX_BYTES = 64 * 1024;

// A time as the record writes it, UTC to the second ("2026-12-13T08:40:12Z"), as seconds since
// 1970-01-01T00:00:00Z; none for anything else, a date that does not exist included.
std::optional<int64_t> Record_Time(const std::string& text);

struct Failure_Count
{
    std::string message;
    int count = 0;
};

// The figures of one slot, or of all.
struct Report_Row
{
    std::string slot;  // empty for the total
    int modules = 0;   // ok + failed + stopped
    int ok = 0;
    int failed = 0;
    int stopped = 0;
    int socket_alarms = 0;
    std::optional<double> yield;           // ok / (ok + failed), 0 to 1; none without either
    std::optional<double> median_seconds;  // of the modules that were ok or failed
    std::optional<double> modules_an_hour; // none without a module or a time the line ran
    double seconds_ran = 0;                // the time the line ran (stations/pace.h)
    std::string first;                     // the earliest and the latest module line's time;
    std::string last;                      // empty without a module
    std::vector<Failure_Count> failures;   // a slot's: the most frequent first, then by message
};

// An operator's audit lines: the name as typed (empty where none was), the earliest and the
// latest line's time, how many.
struct Operator_Lines
{
    std::string name;
    std::string first;
    std::string last;
    int events = 0;
};

struct Event_Count
{
    std::string word; // as the record gives it: "start", "stop", ...
    int count = 0;
};

// A line left out, and why: the text, with the member it is about as its part.
struct Unreadable_Line
{
    std::string file;
    long line = 0;
    Text_Id why = Text_Id::Report_Not_Json;
    std::string member;
};

struct Record_Report
{
    std::vector<Report_Row> slots; // by name, numbers in names by value (A2 before A10)
    Report_Row total;
    std::vector<Failure_Count> failures; // the most frequent first, then by message
    std::vector<Unreadable_Line> unreadable; // in the order they came
    std::vector<Operator_Lines> operators;   // by their first line, then by name
    std::vector<Event_Count> events;         // in the order of Audit_Events(), those that came
};

class Record_Reader
{
public:
    // One line of a record, without its line break; `line` counts from 1.
    void Add_Line(const std::string& file, long line, const std::string& text);
    // A line longer than RECORD_LINE_MAX_BYTES, passed over.
    void Add_Too_Long(const std::string& file, long line);
    Record_Report Report() const;

private:
    enum class Module_End
    {
        Ok,
        Failed,
        Stopped,
    };
    struct Tally
    {
        int ok = 0;
        int failed = 0;
        int stopped = 0;
        int socket_alarms = 0;
        std::vector<double> seconds; // of the modules that were ok or failed
        std::optional<int64_t> first;
        std::optional<int64_t> last;
        std::string first_text;
        std::string last_text;
        std::map<std::string, int> failures; // by message
        void Add_Module(Module_End end, double module_seconds, int64_t time, const std::string& time_text,
                        const std::string& message);
        Report_Row Row(const std::string& slot, double seconds_ran) const;
    };
    struct Operator_Tally
    {
        int64_t first = 0;
        int64_t last = 0;
        std::string first_text;
        std::string last_text;
        int events = 0;
    };
    void Unreadable(const std::string& file, long line, Text_Id why, const std::string& member = "");
    // An audit line that was read.
    void Add_Event(const std::string& file, const std::string& word, int64_t time, const std::string& time_text,
                   const std::string& operator_name);

    std::map<std::string, Tally> m_slots;
    Tally m_total;
    std::vector<Unreadable_Line> m_unreadable;
    Line_Time m_line_time;
    std::map<std::string, Operator_Tally> m_operators;
    std::map<std::string, int> m_events; // by word
};

// A record's bytes as they come, a chunk at a time, cut into lines for a Record_Reader: each
// line without its line feed, numbered from 1; the last one also without a line feed. A line
// longer than RECORD_LINE_MAX_BYTES is told as too long, and no more of it is kept than that.
class Record_Lines
{
public:
    Record_Lines(Record_Reader& reader, std::string file);
    void Add(const char* bytes, size_t size);
    // The file has ended.
    void End();

private:
    void Line_Ended();

    Record_Reader& m_reader;
    const std::string m_file;
    std::string m_line;
    long m_number = 1;
    bool m_too_long = false;
};
