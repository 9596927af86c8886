#pragma once
// What production records say: per slot and in all, how many modules, how many passed, failed
// or were stopped, the yield, the time a module takes and the pace, the failures by message and
// the socket alarms. The lines of one record or of several (several PCs) are fed in with their
// file and line number; a line that cannot be read is named and left out, never the end of the
// report.
//
// How the lines count:
//  - A line with "module" is a module's. Exit status 0 is ok, 130 stopped by the user, anything
//    else failed. A stopped module is a module (it took its station's time) but neither ok nor
//    failed: the yield is ok / (ok + failed), and the median leaves it out (its seconds end
//    where it was cut short).
//  - A line with "alarm": "socket" is a socket alarm. Other alarms, and lines with neither
//    member (an operator's event), are not counted and not warned about.
//  - A slot is its "slot" as written, else its "port": the same name from two files (two PCs)
//    is one slot.
//  - The pace is the modules after the first over the time from the first module line to the
//    last: a line is written as its module ends, so the time before the first line is not in the
//    record.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "protocol/texts.h"

// A time as the record writes it, UTC to the second ("2026-12-13T08:40:12Z"), as seconds since
// 1970-01-01T00:00:00Z; none for anything else, a date that does not exist included.
std::optional<int64_t> Record_Time(const std::string& text);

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
    std::optional<double> modules_an_hour; // none for a time span of 0
    std::string first;                     // the earliest and the latest module line's time;
    std::string last;                      // empty without a module
};

struct Failure_Count
{
    std::string message;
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
};

class Record_Reader
{
public:
    // One line of a record, without its line break; `line` counts from 1.
    void Add_Line(const std::string& file, long line, const std::string& text);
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
        void Add_Module(Module_End end, double module_seconds, int64_t time, const std::string& time_text);
        Report_Row Row(const std::string& slot) const;
    };
    void Unreadable(const std::string& file, long line, Text_Id why, const std::string& member = "");

    std::map<std::string, Tally> m_slots;
    Tally m_total;
    std::map<std::string, int> m_failures;
    std::vector<Unreadable_Line> m_unreadable;
};
