// What records say: records fed line by line, each case a small record (or several files) and
// the figures it must give, by value.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "stations/pace.h"
#include "stations/report.h"

namespace
{
// A module line as the tool writes it, with the members the report reads.
std::string Module(const std::string& time, const std::string& port, int exit_status, double seconds,
                   const std::string& message = "Write Configs successful", const std::string& slot = "")
{
    // The members go in the order they are listed, since ordered_json keeps insertion order.
    // result is -204 for any non-zero exit status and 5 otherwise. A slot member is added only
    // when one is given; the cases expect a line without one to be counted under its port, as with
    // "COM1" below.
    nlohmann::ordered_json line{{"time", time},           {"port", port},       {"module", 1},
                                {"command", "write-config"}, {"variant", nullptr}, {"result", exit_status ? -204 : 5},
                                {"message", message},     {"exit_status", exit_status}, {"seconds", seconds}};
    if (!slot.empty())
        line["slot"] = slot;
    return line.dump();
}

// The slot goes before "alarm", so a slotted alarm keeps the same member order as the tool's
// lines. failed_in_a_row is fixed at 3. The kind defaults to "socket", the only kind the cases
// expect to be counted.
std::string Alarm(const std::string& time, const std::string& port, const std::string& slot = "",
                  const std::string& kind = "socket")
{
    nlohmann::ordered_json line{{"time", time}, {"port", port}};
    if (!slot.empty())
        line["slot"] = slot;
    line["alarm"] = kind;
    line["failed_in_a_row"] = 3;
    return line.dump();
}

// An audit line as the hosts write it.
std::string Event(const std::string& time, const std::string& word, const std::string& who = "")
{
    // "operator" is always present, empty when no one is named, and "setup" is fixed. The cases
    // rely on this to make operator-less lines such as setup count under an empty name.
    return nlohmann::ordered_json{{"time", time}, {"operator", who}, {"event", word}, {"setup", "line-42"}}.dump();
}

// Failure messages shared by the cases, so the expected failure lists compare against exactly the
// text the module lines carry.
const char* const No_Answer = "The number of resent data exceeds the limit";
const char* const Refused = "The module is not initialised";

// One record file: its name as the report will quote it, and its lines in order, fed with numbers
// counted from 1.
struct Record_File_Lines
{
    std::string name;
    std::vector<std::string> lines;
};

// An empty slot stands for the total row. Each figure is empty where the report has nothing to
// divide: no ok or failed module for yield and median, or no module or no time for the pace.
struct Expected_Row
{
    std::string slot;
    int modules, ok, failed, stopped, socket_alarms;
    std::optional<double> yield, median_seconds, modules_an_hour;
};

// member holds the offending member's name, the quoted event word for an unknown event, the byte
// limit for a line too long, or is empty when the whole line is at fault.
struct Expected_Unreadable
{
    std::string file;
    long line;
    Text_Id why;
    std::string member;
};

// The slot rows are in the order the report must list them. failures must come most frequent
// first, with ties ordered by message.
struct Report_Case
{
    const char* name;
    std::vector<Record_File_Lines> files;
    std::vector<Expected_Row> slots;
    Expected_Row total;
    std::vector<std::pair<std::string, int>> failures;
    std::vector<Expected_Unreadable> unreadable;
};

// Presence is asserted first, so an empty actual is never dereferenced. The tolerance absorbs
// divisions such as 2.0 / 3, which are not exact in binary.
void Expect_Figure(const char* what, const std::optional<double>& actual, const std::optional<double>& expected)
{
    ASSERT_EQ(actual.has_value(), expected.has_value()) << what;
    if (expected)
    {
        EXPECT_NEAR(*actual, *expected, 1e-9) << what;
    }
}

// The trace names the row ("total" for the empty slot), so a failed member says which row it came
// from.
void Expect_Row(const Report_Row& actual, const Expected_Row& expected)
{
    SCOPED_TRACE(expected.slot.empty() ? "total" : expected.slot);
    EXPECT_EQ(actual.slot, expected.slot);
    EXPECT_EQ(actual.modules, expected.modules);
    EXPECT_EQ(actual.ok, expected.ok);
    EXPECT_EQ(actual.failed, expected.failed);
    EXPECT_EQ(actual.stopped, expected.stopped);
    EXPECT_EQ(actual.socket_alarms, expected.socket_alarms);
    Expect_Figure("yield", actual.yield, expected.yield);
    Expect_Figure("median", actual.median_seconds, expected.median_seconds);
    Expect_Figure("modules an hour", actual.modules_an_hour, expected.modules_an_hour);
}

TEST(Record_Report_Test, CountsWhatTheRecordsSay)
{
    // Shorthand for a figure the report must leave empty.
    const std::optional<double> none;
    // First case traced: without run events the first module counts its own 20 s, then 30 s to
    // each next line, 80 s in all, so 3 * 3600 / 80 = 135 an hour. The median of 20, 19 and 21.5
    // is 20. Third case: half an hour apart is a break, so each A1 module counts only its own
    // seconds, 5 + 6 + 7 + 8 = 26. The total median of 5 to 10 is 7.5. Refused sorts before
    // No_Answer at two each because "m" comes before "n".
    const Report_Case cases[] = {
        {"one slot, no run in the record: the first module's own seconds, then from line to line",
         {{"line.jsonl",
           {Module("2026-12-13T08:00:00Z", "COM1", 0, 20.0), Module("2026-12-13T08:00:30Z", "COM1", 4, 19.0, No_Answer),
            Module("2026-12-13T08:01:00Z", "COM1", 0, 21.5)}}},
         {{"COM1", 3, 2, 1, 0, 0, 2.0 / 3, 20.0, 3 * 3600.0 / 80}},
         {"", 3, 2, 1, 0, 0, 2.0 / 3, 20.0, 3 * 3600.0 / 80},
         {{No_Answer, 1}},
         {}},
        {"several slots, by slot when the line has one, in the order an operator reads them",
         {{"line.jsonl",
           {Module("2026-12-13T08:00:00Z", "/dev/serial/by-path/x-usb-0:3:1.0", 0, 10.0, "ok", "A10"),
            Module("2026-12-13T08:05:00Z", "/dev/serial/by-path/x-usb-0:4:1.0", 4, 30.0, No_Answer, "A2"),
            Module("2026-12-13T08:10:00Z", "/dev/serial/by-path/x-usb-0:3:1.0", 0, 12.0, "ok", "A10"),
            Module("2026-12-13T08:02:00Z", "COM3", 0, 11.0)}}},
         // A10's two lines ten minutes apart: no break yet. The total: the time any slot worked.
         {{"A2", 1, 0, 1, 0, 0, 0.0, 30.0, 120.0},
          {"A10", 2, 2, 0, 0, 0, 1.0, 11.0, 2 * 3600.0 / 610},
          {"COM3", 1, 1, 0, 0, 0, 1.0, 11.0, 3600.0 / 11}},
         {"", 4, 3, 1, 0, 0, 0.75, 11.5, 4 * 3600.0 / 610},
         {{No_Answer, 1}},
         {}},
        {"several files: one slot name on two PCs is one slot, their failures add up; half an hour between "
         "modules is a break each time",
         {{"pc1.jsonl",
           {Module("2026-12-13T08:00:00Z", "COM1", 4, 5.0, No_Answer, "A1"),
            Module("2026-12-13T08:30:00Z", "COM1", 5, 6.0, Refused, "A1"),
            Module("2026-12-13T09:00:00Z", "COM1", 4, 7.0, "b", "A1")}},
          {"pc2.jsonl",
           {Module("2026-12-13T10:00:00Z", "COM7", 0, 8.0, "ok", "A1"),
            Module("2026-12-13T07:00:00Z", "COM2", 5, 9.0, Refused, "B1"),
            Module("2026-12-13T07:30:00Z", "COM2", 4, 10.0, No_Answer, "B1")}}},
         {{"A1", 4, 1, 3, 0, 0, 0.25, 6.5, 4 * 3600.0 / 26}, {"B1", 2, 0, 2, 0, 0, 0.0, 9.5, 2 * 3600.0 / 19}},
         {"", 6, 1, 5, 0, 0, 1.0 / 6, 7.5, 6 * 3600.0 / 45},
         // The most frequent first; equals by message.
         {{Refused, 2}, {No_Answer, 2}, {"b", 1}},
         {}},
        {"unreadable lines are named and left out, lines that are no record line too; blank lines and audit "
         "lines are not counted as modules",
         {{"torn.jsonl",
           {"{\"time\": \"2026-12-13T08:4",
            Module("2026-12-13T08:00:00Z", "COM1", 0, 20.0),
            "[1, 2]",
            "",
            R"({"time": "2026-12-13T08:01:00Z", "operator": "li", "event": "shift start"})",
            R"({"time": "2026-12-13T08:02:00Z", "port": "COM1", "module": 2, "message": "ok", "exit_status": 0})",
            R"({"time": "2026-12-13T08:03:00Z", "port": "COM1", "module": 3, "message": "ok", "exit_status": "0", "seconds": 1})",
            Module("2026-02-29T08:04:00Z", "COM1", 0, 20.0),
            R"({"time": "2026-12-13T08:05:00Z", "port": 1, "alarm": "socket"})",
            R"({"time": "2026-12-13T08:06:00Z", "port": "COM1", "slot": 7, "module": 4, "message": "ok", "exit_status": 0, "seconds": 1})",
            R"({"port": "COM1", "module": 5, "message": "ok", "exit_status": 0, "seconds": 1})",
            Module("2026-12-13T08:07:00Z", "COM1", 0, 22.0) + "\r",
            "{}",
            R"({"time": "2026-12-13T08:08:00Z", "port": "COM1", "modul": 6, "message": "ok", "exit_status": 0, "seconds": 1})",
            Event("2026-12-13T08:09:00Z", "lock", "li"),
            R"({"time": "2026-12-13T08:09:00Z", "operator": 7, "event": "lock"})",
            R"({"time": "2026-12-13T08:09:00Z", "operator": "li", "event": 3})",
            R"({"operator": "li", "event": "unlock"})",
            R"({"time": "2026-12-13T08:09:00", "operator": "li", "event": "unlock"})"}}},
         {{"COM1", 2, 2, 0, 0, 0, 1.0, 21.0, 2 * 3600.0 / 440}},
         {"", 2, 2, 0, 0, 0, 1.0, 21.0, 2 * 3600.0 / 440},
         {},
         {{"torn.jsonl", 1, Text_Id::Report_Not_Json, ""},
          {"torn.jsonl", 3, Text_Id::Report_Not_An_Object, ""},
          {"torn.jsonl", 5, Text_Id::Report_Unknown_Event, "\"shift start\""},
          {"torn.jsonl", 6, Text_Id::Report_Member_Missing, "seconds"},
          {"torn.jsonl", 7, Text_Id::Report_Member_Wrong_Type, "exit_status"},
          {"torn.jsonl", 8, Text_Id::Report_Bad_Time, ""},
          {"torn.jsonl", 9, Text_Id::Report_Member_Wrong_Type, "port"},
          {"torn.jsonl", 10, Text_Id::Report_Member_Wrong_Type, "slot"},
          {"torn.jsonl", 11, Text_Id::Report_Member_Missing, "time"},
          {"torn.jsonl", 13, Text_Id::Report_Not_A_Record_Line, ""},
          {"torn.jsonl", 14, Text_Id::Report_Not_A_Record_Line, ""},
          {"torn.jsonl", 16, Text_Id::Report_Member_Wrong_Type, "operator"},
          {"torn.jsonl", 17, Text_Id::Report_Member_Wrong_Type, "event"},
          {"torn.jsonl", 18, Text_Id::Report_Member_Missing, "time"},
          {"torn.jsonl", 19, Text_Id::Report_Bad_Time, ""}}},
        {"an empty file: no modules, nothing to divide", {{"empty.jsonl", {}}}, {}, {"", 0, 0, 0, 0, 0, none, none, none},
         {}, {}},
        {"socket alarms per slot, also for a slot without a module line; other alarms not counted",
         {{"line.jsonl",
           {Module("2026-12-13T08:00:00Z", "COM1", 4, 5.0, No_Answer, "A1"),
            Module("2026-12-13T08:00:10Z", "COM1", 4, 5.0, No_Answer, "A1"),
            Module("2026-12-13T08:00:20Z", "COM1", 4, 5.0, No_Answer, "A1"),
            Alarm("2026-12-13T08:00:20Z", "COM1", "A1"), Alarm("2026-12-13T08:30:00Z", "COM2"),
            Alarm("2026-12-13T08:31:00Z", "COM1", "A1", "temperature")}}},
         {{"A1", 3, 0, 3, 0, 1, 0.0, 5.0, 3 * 3600.0 / 25}, {"COM2", 0, 0, 0, 0, 1, none, none, none}},
         {"", 3, 0, 3, 0, 2, 0.0, 5.0, 3 * 3600.0 / 25},
         {{No_Answer, 3}},
         {}},
        {"a stopped module is a module, neither ok nor failed, out of the yield and the median",
         {{"line.jsonl",
           {Module("2026-12-13T08:00:00Z", "COM1", 0, 20.0), Module("2026-12-13T08:00:20Z", "COM1", 4, 10.0, No_Answer),
            Module("2026-12-13T08:00:40Z", "COM1", 130, 3.0, "stopped"),
            Module("2026-12-13T08:01:00Z", "COM2", 130, 1.0, "stopped")}}},
         {{"COM1", 3, 1, 1, 1, 0, 0.5, 15.0, 180.0}, {"COM2", 1, 0, 0, 1, 0, none, none, 3600.0}},
         {"", 4, 1, 1, 2, 0, 0.5, 15.0, 4 * 3600.0 / 61},
         {{No_Answer, 1}},
         {}},
        {"one module that failed after 24 s: its own seconds, as the window's header says it",
         {{"line.jsonl", {Module("2026-12-13T08:00:24Z", "COM1", 4, 24.0, No_Answer)}}},
         {{"COM1", 1, 0, 1, 0, 0, 0.0, 24.0, 150.0}},
         {"", 1, 0, 1, 0, 0, 0.0, 24.0, 150.0},
         {{No_Answer, 1}},
         {}},
        {"two days' runs: the time from each start to its end, not the night between",
         {{"line.jsonl",
           {Event("2026-12-13T08:00:00Z", "setup"), Event("2026-12-13T08:00:00Z", "start", "li"),
            Module("2026-12-13T08:20:00Z", "COM1", 0, 20.0, "ok", "A1"),
            Module("2026-12-13T08:40:00Z", "COM1", 0, 20.0, "ok", "A1"),
            Module("2026-12-13T09:00:00Z", "COM1", 0, 20.0, "ok", "A1"), Event("2026-12-13T09:00:00Z", "stop", "li"),
            Event("2026-12-13T09:00:00Z", "end", "li"), Event("2026-12-14T07:00:00Z", "lock", "li"),
            Event("2026-12-14T08:00:00Z", "start", "wu"), Module("2026-12-14T08:15:00Z", "COM2", 0, 20.0, "ok", "B1"),
            Module("2026-12-14T08:30:00Z", "COM1", 0, 20.0, "ok", "A1"),
            Module("2026-12-14T09:00:00Z", "COM1", 0, 20.0, "ok", "A1"), Event("2026-12-14T09:00:00Z", "end", "wu")}}},
         {{"A1", 5, 5, 0, 0, 0, 1.0, 20.0, 2.5}, {"B1", 1, 1, 0, 0, 0, 1.0, 20.0, 1.0}},
         {"", 6, 6, 0, 0, 0, 1.0, 20.0, 3.0},
         {},
         {}},
        {"a start without an end (a crash) runs to the last line of its run, a stop's included, and no further",
         {{"line.jsonl",
           {Event("2026-12-13T08:00:00Z", "start"), Module("2026-12-13T08:10:00Z", "COM1", 0, 20.0, "ok", "A1"),
            Event("2026-12-13T08:30:00Z", "stop"), Event("2026-12-13T12:00:00Z", "lock"),
            Event("2026-12-13T13:00:00Z", "start"), Module("2026-12-13T13:20:00Z", "COM1", 0, 20.0, "ok", "A1"),
            Alarm("2026-12-13T13:40:00Z", "COM1", "A1")}}},
         // Half an hour, then forty minutes: 2 modules in 70 minutes.
         {{"A1", 2, 2, 0, 0, 1, 1.0, 20.0, 2 * 60.0 / 70}},
         {"", 2, 2, 0, 0, 1, 1.0, 20.0, 2 * 60.0 / 70},
         {},
         {}},
        {"two PCs' records: each file its own runs; the total over the time any of them ran",
         {{"pc1.jsonl",
           {Event("2026-12-13T08:00:00Z", "start"), Module("2026-12-13T08:30:00Z", "COM1", 0, 20.0, "ok", "A1"),
            Event("2026-12-13T09:00:00Z", "end")}},
          {"pc2.jsonl",
           {Event("2026-12-13T08:30:00Z", "start"), Module("2026-12-13T08:45:00Z", "COM1", 0, 20.0, "ok", "B1")}}},
         {{"A1", 1, 1, 0, 0, 0, 1.0, 20.0, 1.0}, {"B1", 1, 1, 0, 0, 0, 1.0, 20.0, 4.0}},
         {"", 2, 2, 0, 0, 0, 1.0, 20.0, 2.0},
         {},
         {}},
    };
    // Second case traced: A10 gives 10 s plus the 600 s to its next line, 610 s. The A2 and COM3
    // spans fall inside A10's, so the total is also 610 s. The median of 10, 30, 12 and 11 is (11
    // + 12) / 2 = 11.5.
    for (const Report_Case& c : cases)
    {
        // The trace names the case, so a mismatch in the shared checks below points to its row of
        // the table.
        SCOPED_TRACE(c.name);
        // A fresh reader for each case, so counts, runs and unreadable lines do not carry from one
        // case to the next.
        Record_Reader reader;
        for (const Record_File_Lines& file : c.files)
            for (size_t i = 0; i < file.lines.size(); ++i)
                reader.Add_Line(file.name, static_cast<long>(i) + 1, file.lines[i]);
        const Record_Report report = reader.Report();
        // Asserted, not expected, so the indexing below never runs past the report's rows.
        ASSERT_EQ(report.slots.size(), c.slots.size());
        for (size_t i = 0; i < c.slots.size(); ++i)
            Expect_Row(report.slots[i], c.slots[i]);
        // Two-day case traced: A1 ran in both hour-long runs, 5 modules in 2 h, 2.5 an hour. B1
        // ran only in the second run, 1 an hour. The lock between the runs adds no time. Crash
        // case: 08:00 to the stop at 08:30, then 13:00 to the alarm at 13:40, 70 minutes.
        Expect_Row(report.total, c.total);
        // The report's failures are flattened into pairs, so one comparison checks both order and
        // counts. Two-PC case: pc2's run without an end stops at its module 15 minutes in, 4 an
        // hour, and the total covers 08:00 to 09:00 once.
        std::vector<std::pair<std::string, int>> failures;
        for (const Failure_Count& failure : report.failures)
            failures.emplace_back(failure.message, failure.count);
        EXPECT_EQ(failures, c.failures);
        // Asserted for the same reason as the slot rows: the loop below indexes both lists.
        ASSERT_EQ(report.unreadable.size(), c.unreadable.size());
        for (size_t i = 0; i < c.unreadable.size(); ++i)
        {
            EXPECT_EQ(report.unreadable[i].file, c.unreadable[i].file);
            EXPECT_EQ(report.unreadable[i].line, c.unreadable[i].line);
            EXPECT_EQ(report.unreadable[i].why, c.unreadable[i].why) << "line " << c.unreadable[i].line;
            EXPECT_EQ(report.unreadable[i].member, c.unreadable[i].member) << "line " << c.unreadable[i].line;
        }
    }
}

// The span of a record is counted from the times' own text, across months, leap days and
// years: a day off anywhere moves the pace.
TEST(Record_Report_Test, ReadsTheRecordsTimeWithoutTheSystem)
{
    // Each text with the epoch seconds it must give, or none when the text must be refused. One
    // second before the epoch gives -1, so times before 1970 count backwards.
    const struct
    {
        const char* text;
        std::optional<int64_t> seconds;
    } cases[] = {
        {"1970-01-01T00:00:00Z", 0},
        {"1969-12-31T23:59:59Z", -1},
        {"2000-02-29T23:59:59Z", 951868799},
        {"2026-12-13T08:40:12Z", 1797151212},
        {"9999-12-31T23:59:59Z", 253402300799},
        {"2026-02-29T00:00:00Z", std::nullopt}, // no leap year
        {"1900-02-29T00:00:00Z", std::nullopt}, // a century that is none
        {"2026-04-31T00:00:00Z", std::nullopt},
        {"2026-13-01T00:00:00Z", std::nullopt},
        {"2026-00-01T00:00:00Z", std::nullopt},
        {"2026-12-13T24:00:00Z", std::nullopt},
        {"2026-12-13T08:60:00Z", std::nullopt},
        {"2026-12-13T08:40:60Z", std::nullopt},
        {"2026-12-13 08:40:12Z", std::nullopt},
        {"2026-12-13T08:40:12", std::nullopt},
        {"2026-12-13T08:40:12+00:00", std::nullopt},
        {"2026-12-13T08:40:1Z ", std::nullopt},
        {"+026-12-13T08:40:12Z", std::nullopt},
    };
    // Record_Time receives only the text, so every answer must come from parsing the digits; the
    // loop shows nothing of the system clock or time zone being involved.
    for (const auto& c : cases)
        EXPECT_EQ(Record_Time(c.text), c.seconds) << c.text;
}
// Whose failures, and who was at the line: the failures by message per slot as well as in all,
// the audit lines counted by event (in the events' own order) and by operator, each with the
// first and the last of their lines.
TEST(Record_Report_Test, TellsEachSlotsFailuresAndTheOperatorsAndEvents)
{
    // The lines reach the reader numbered from 1 in one file, as a record read from start to end
    // would.
    Record_Reader reader;
    const std::vector<std::string> lines = {
        Event("2026-12-13T08:00:00Z", "setup"),
        Event("2026-12-13T08:00:05Z", "start", "Li Wei"),
        Module("2026-12-13T08:01:00Z", "COM1", 4, 5.0, No_Answer, "A1"),
        Module("2026-12-13T08:01:00Z", "COM2", 5, 5.0, Refused, "A2"),
        Module("2026-12-13T08:02:00Z", "COM2", 4, 5.0, No_Answer, "A2"),
        Module("2026-12-13T08:03:00Z", "COM2", 5, 5.0, Refused, "A2"),
        Event("2026-12-13T08:04:00Z", "unlock-refused", "Li Wei"),
        Event("2026-12-13T08:05:00Z", "stop", "Anna"),
        Event("2026-12-13T08:05:10Z", "end", "Anna"),
        Event("2026-12-13T09:00:00Z", "start", "Li Wei"),
        Event("2026-12-13T09:30:00Z", "end", "Li Wei"),
    };
    for (size_t i = 0; i < lines.size(); ++i)
        reader.Add_Line("line.jsonl", static_cast<long>(i) + 1, lines[i]);
    const Record_Report report = reader.Report();
    // Asserted so that a misread line fails here, before the counts below mislead.
    ASSERT_EQ(report.unreadable.size(), 0u);

    // Flattens a failure list to pairs of message and count for comparison.
    const auto counts = [](const std::vector<Failure_Count>& failures) {
        std::vector<std::pair<std::string, int>> list;
        for (const Failure_Count& failure : failures)
            list.emplace_back(failure.message, failure.count);
        return list;
    };
    // A1's row comes first; A2 has Refused twice and No_Answer once, so Refused leads its list.
    ASSERT_EQ(report.slots.size(), 2u);
    EXPECT_EQ(counts(report.slots[0].failures), (std::vector<std::pair<std::string, int>>{{No_Answer, 1}}));
    EXPECT_EQ(counts(report.slots[1].failures),
              (std::vector<std::pair<std::string, int>>{{Refused, 2}, {No_Answer, 1}}));
    EXPECT_EQ(counts(report.failures), (std::vector<std::pair<std::string, int>>{{Refused, 2}, {No_Answer, 2}}));

    // The expected order is start, stop, end, unlock-refused, setup, not the order the lines came
    // in. The report therefore lists events in an order of its own.
    std::vector<std::pair<std::string, int>> events;
    for (const Event_Count& event : report.events)
        events.emplace_back(event.word, event.count);
    EXPECT_EQ(events, (std::vector<std::pair<std::string, int>>{
                          {"start", 2}, {"stop", 1}, {"end", 2}, {"unlock-refused", 1}, {"setup", 1}}));
    // Operators are expected in the order they first appear, with the operator-less setup line
    // under an empty name. The second operator's four events are two starts, one unlock-refused
    // and one end.
    ASSERT_EQ(report.operators.size(), 3u);
    const struct
    {
        const char* name;
        const char* first;
        const char* last;
        int events;
    } operators[] = {{"", "2026-12-13T08:00:00Z", "2026-12-13T08:00:00Z", 1},
                     {"Li Wei", "2026-12-13T08:00:05Z", "2026-12-13T09:30:00Z", 4},
                     {"Anna", "2026-12-13T08:05:00Z", "2026-12-13T08:05:10Z", 2}};
    for (size_t i = 0; i < report.operators.size(); ++i)
    {
        EXPECT_EQ(report.operators[i].name, operators[i].name) << i;
        EXPECT_EQ(report.operators[i].first, operators[i].first) << i;
        EXPECT_EQ(report.operators[i].last, operators[i].last) << i;
        EXPECT_EQ(report.operators[i].events, operators[i].events) << i;
    }
    // The first run, 5 minutes 5 seconds; the second has no slot's line, so no slot ran in it.
    EXPECT_DOUBLE_EQ(report.total.seconds_ran, 305);
}

// The pace's own parts: a time covered twice counts once, and a pace needs a module and a time.
TEST(Pace_Test, ModulesOverTheTimeCovered)
{
    // Each list of spans with the seconds they cover together. Overlapping spans {30, 50} and {10,
    // 35} merge into 10 to 50, which is 40 s.
    const struct
    {
        const char* name;
        std::vector<Time_Span> spans;
        double seconds;
    } covered[] = {
        {"nothing", {}, 0},
        {"one", {{10, 40}}, 30},
        {"apart", {{10, 20}, {30, 50}}, 30},
        {"overlapping, in any order", {{30, 50}, {10, 35}}, 40},
        {"one inside another", {{10, 100}, {20, 30}}, 90},
        {"touching", {{10, 20}, {20, 30}}, 20},
        {"of no length", {{10, 10}}, 0},
    };
    for (const auto& c : covered)
        EXPECT_DOUBLE_EQ(Seconds_Covered(c.spans), c.seconds) << c.name;

    // Zero modules or zero seconds give no pace rather than a division by zero. One module in 24 s
    // gives 3600 / 24 = 150 an hour.
    EXPECT_EQ(Modules_An_Hour(0, 3600), std::nullopt);
    EXPECT_EQ(Modules_An_Hour(3, 0), std::nullopt);
    EXPECT_DOUBLE_EQ(*Modules_An_Hour(1, 24), 150.0);
    EXPECT_DOUBLE_EQ(*Modules_An_Hour(120, 7200), 60.0);
}

// The time a line ran, by case: runs from their start to their end, a run cut short to its
// last line, and modules outside any run by the break rule.
TEST(Pace_Test, TheTimeALineRan)
{
    // Each kind maps to one Line_Time call in the switch below: a stop is passed as Run_Line and
    // an alarm as Slot_Line, so both only mark a line of the run.
    enum Kind
    {
        Start,
        End,
        Stop,
        Module_Of,
        Alarm_Of,
    };
    // file names the record whose runs a step belongs to. slot and seconds matter only for modules
    // and alarms.
    struct Step
    {
        Kind kind;
        const char* file;
        double time;
        const char* slot = "";
        double seconds = 0;
    };
    // Times are plain seconds from an arbitrary zero, so the cases can place steps by arithmetic.
    const double Hour = 3600;
    const double Day = 24 * Hour;
    const struct
    {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::pair<const char*, double>> slots;
        double total;
    } cases[] = {
        {"60 modules an hour on each of two days, no runs in the record: the night is a break",
         [&] {
             std::vector<Step> steps;
             for (double day : {0.0, Day})
                 for (int i = 1; i <= 60; ++i)
                     steps.push_back({Module_Of, "a", day + i * 60, "A1", 60});
             return steps;
         }(),
         {{"A1", 2 * Hour}},
         2 * Hour},
        {"a break longer than the limit: the next module counts its own seconds",
         {{Module_Of, "a", 100, "A1", 20}, {Module_Of, "a", 100 + PACE_BREAK_SECONDS, "A1", 20},
          {Module_Of, "a", 100 + 2 * PACE_BREAK_SECONDS + 1, "A1", 20}},
         {{"A1", 20 + PACE_BREAK_SECONDS + 20}},
         20 + PACE_BREAK_SECONDS + 20},
        {"a run from its start to its end, however idle",
         {{Start, "a", 0}, {Module_Of, "a", 100, "A1", 20}, {End, "a", Hour}},
         {{"A1", Hour}},
         Hour},
        {"a slot without a line in a run did not run in it",
         {{Start, "a", 0}, {Module_Of, "a", 100, "A1", 20}, {End, "a", Hour}, {Start, "a", 2 * Hour},
          {Module_Of, "a", 2 * Hour + 100, "B1", 20}, {End, "a", 3 * Hour}},
         {{"A1", Hour}, {"B1", Hour}},
         2 * Hour},
        {"a start without an end runs to its last line, an alarm's or a stop's too, not to the next start",
         {{Start, "a", 0}, {Module_Of, "a", 100, "A1", 20}, {Alarm_Of, "a", 200, "A1"}, {Stop, "a", 300},
          {Start, "a", Hour}, {Module_Of, "a", Hour + 50, "A1", 20}},
         {{"A1", 300 + 50}},
         350},
        {"an end without a start ends nothing: its modules count by the break rule",
         {{Module_Of, "a", 100, "A1", 20}, {End, "a", 200}, {Module_Of, "a", 300, "A1", 20}},
         {{"A1", 220}},
         220},
        {"two files' runs at once: the total counts the time any ran once",
         {{Start, "a", 0}, {Start, "b", 1800}, {Module_Of, "a", 100, "A1", 20}, {Module_Of, "b", 1900, "B1", 20},
          {End, "a", Hour}, {End, "b", Hour + 1800}},
         {{"A1", Hour}, {"B1", Hour}},
         Hour + 1800},
        {"a module outside the runs, beside them",
         {{Module_Of, "a", 50, "A1", 30}, {Start, "a", 100}, {Module_Of, "a", 200, "A1", 20}, {End, "a", 300}},
         {{"A1", 30 + 200}},
         230},
    };
    // Break case traced: a gap of exactly PACE_BREAK_SECONDS is still counted, while one second
    // more makes the third module count only its own 20 s. End-without-start case: 20 s, then the
    // 200 s gap to 300, 220 in all.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh Line_Time for each case, so runs open in one case cannot reach into the next.
        Line_Time time;
        for (const Step& step : c.steps)
            switch (step.kind)
            {
            // The last case: the module at 50 lies outside the run and counts its own 30 s, and
            // the run from 100 to 300 adds 200, 230 in all.
            case Start: time.Run_Start(step.file, step.time); break;
            case End: time.Run_End(step.file, step.time); break;
            case Stop: time.Run_Line(step.file, step.time); break;
            case Module_Of: time.Module(step.file, step.slot, step.time, step.seconds); break;
            case Alarm_Of: time.Slot_Line(step.file, step.slot, step.time); break;
            }
        // Two-files case: a runs 0 to 3600 and b 1800 to 5400, one hour per slot. Their union is
        // 5400 s, which is what Total_Seconds must give.
        for (const auto& [slot, seconds] : c.slots)
            EXPECT_DOUBLE_EQ(time.Slot_Seconds(slot), seconds) << slot;
        EXPECT_DOUBLE_EQ(time.Total_Seconds(), c.total);
    }
}

// A record's bytes cut into lines however they come: a line across chunks, a last line without
// its line feed, a line of the longest length read and one byte more passed over as too long,
// the numbering going on after it.
TEST(Record_Report_Test, CutsTheBytesIntoLinesAndPassesOverALineTooLong)
{
    const std::string module = Module("2026-12-13T08:00:00Z", "COM1", 0, 20.0);
    // A module line padded with blanks inside its object to exactly `size` bytes.
    const auto padded = [&module](size_t size) {
        // The closing brace is cut off, blanks are added inside the object and the brace is put
        // back. The line thus stays the same valid module at exactly `size` bytes, which needs
        // size to be at least the module's own length.
        return module.substr(0, module.size() - 1) + std::string(size - module.size(), ' ') + "}";
    };
    const std::string longest = padded(RECORD_LINE_MAX_BYTES);
    const std::string too_long = padded(RECORD_LINE_MAX_BYTES + 1);
    const std::string text = module + "\n" + longest + "\n" + too_long + "\n" + too_long + too_long + "\r\n" +
                             module + "\r\n\n" + module;
    // Chunks of one byte, of an odd size, of a common buffer size, of the limit and of the whole
    // text cut the lines at different places. The result must be the same for all of them.
    for (const size_t chunk : {size_t(1), size_t(7), size_t(4096), size_t(RECORD_LINE_MAX_BYTES), text.size()})
    {
        SCOPED_TRACE(chunk);
        Record_Reader reader;
        Record_Lines lines(reader, "line.jsonl");
        // std::min shortens the last chunk so it never reads past the text.
        for (size_t at = 0; at < text.size(); at += chunk)
            lines.Add(text.data() + at, std::min(chunk, text.size() - at));
        lines.End();
        const Record_Report report = reader.Report();
        EXPECT_EQ(report.total.modules, 4);
        ASSERT_EQ(report.unreadable.size(), 2u);
        EXPECT_EQ(report.unreadable[0].line, 3);
        EXPECT_EQ(report.unreadable[0].why, Text_Id::Report_Line_Too_Long);
        EXPECT_EQ(report.unreadable[0].member, std::to_string(RECORD_LINE_MAX_BYTES));
        EXPECT_EQ(report.unreadable[1].line, 4);
        EXPECT_EQ(report.unreadable[1].why, Text_Id::Report_Line_Too_Long);
    }
    // A file that ends in a line feed has no empty line after it; one too long at the very end
    // is named all the same.
    Record_Reader reader;
    Record_Lines lines(reader, "line.jsonl");
    const std::string ends = module + "\n" + too_long;
    lines.Add(ends.data(), ends.size());
    lines.End();
    const Record_Report report = reader.Report();
    EXPECT_EQ(report.total.modules, 1);
    ASSERT_EQ(report.unreadable.size(), 1u);
    EXPECT_EQ(report.unreadable[0].line, 2);
}
} // namespace
