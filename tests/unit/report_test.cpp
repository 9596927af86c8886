// What records say: records fed line by line, each case a small record (or several files) and
// the figures it must give, by value.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "stations/report.h"

namespace
{
// A module line as the tool writes it, with the members the report reads.
std::string Module(const std::string& time, const std::string& port, int exit_status, double seconds,
                   const std::string& message = "Write Configs successful", const std::string& slot = "")
{
    nlohmann::ordered_json line{{"time", time},           {"port", port},       {"module", 1},
                                {"command", "write-config"}, {"variant", nullptr}, {"result", exit_status ? -204 : 5},
                                {"message", message},     {"exit_status", exit_status}, {"seconds", seconds}};
    if (!slot.empty())
        line["slot"] = slot;
    return line.dump();
}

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

const char* const No_Answer = "The number of resent data exceeds the limit";
const char* const Refused = "The module is not initialised";

struct Record_File_Lines
{
    std::string name;
    std::vector<std::string> lines;
};

struct Expected_Row
{
    std::string slot;
    int modules, ok, failed, stopped, socket_alarms;
    std::optional<double> yield, median_seconds, modules_an_hour;
};

struct Expected_Unreadable
{
    std::string file;
    long line;
    Text_Id why;
    std::string member;
};

struct Report_Case
{
    const char* name;
    std::vector<Record_File_Lines> files;
    std::vector<Expected_Row> slots;
    Expected_Row total;
    std::vector<std::pair<std::string, int>> failures;
    std::vector<Expected_Unreadable> unreadable;
};

void Expect_Figure(const char* what, const std::optional<double>& actual, const std::optional<double>& expected)
{
    ASSERT_EQ(actual.has_value(), expected.has_value()) << what;
    if (expected)
    {
        EXPECT_NEAR(*actual, *expected, 1e-9) << what;
    }
}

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
    const std::optional<double> none;
    const Report_Case cases[] = {
        {"one slot: a module a half minute, the pace over the minute from the first line to the last",
         {{"line.jsonl",
           {Module("2026-12-13T08:00:00Z", "COM1", 0, 20.0), Module("2026-12-13T08:00:30Z", "COM1", 4, 19.0, No_Answer),
            Module("2026-12-13T08:01:00Z", "COM1", 0, 21.5)}}},
         {{"COM1", 3, 2, 1, 0, 0, 2.0 / 3, 20.0, 120.0}},
         {"", 3, 2, 1, 0, 0, 2.0 / 3, 20.0, 120.0},
         {{No_Answer, 1}},
         {}},
        {"several slots, by slot when the line has one, in the order an operator reads them",
         {{"line.jsonl",
           {Module("2026-12-13T08:00:00Z", "/dev/serial/by-path/x-usb-0:3:1.0", 0, 10.0, "ok", "A10"),
            Module("2026-12-13T08:05:00Z", "/dev/serial/by-path/x-usb-0:4:1.0", 4, 30.0, No_Answer, "A2"),
            Module("2026-12-13T08:10:00Z", "/dev/serial/by-path/x-usb-0:3:1.0", 0, 12.0, "ok", "A10"),
            Module("2026-12-13T08:02:00Z", "COM3", 0, 11.0)}}},
         {{"A2", 1, 0, 1, 0, 0, 0.0, 30.0, none},
          {"A10", 2, 2, 0, 0, 0, 1.0, 11.0, 6.0},
          {"COM3", 1, 1, 0, 0, 0, 1.0, 11.0, none}},
         {"", 4, 3, 1, 0, 0, 0.75, 11.5, 18.0},
         {{No_Answer, 1}},
         {}},
        {"several files: one slot name on two PCs is one slot, their failures add up",
         {{"pc1.jsonl",
           {Module("2026-12-13T08:00:00Z", "COM1", 4, 5.0, No_Answer, "A1"),
            Module("2026-12-13T08:30:00Z", "COM1", 5, 6.0, Refused, "A1"),
            Module("2026-12-13T09:00:00Z", "COM1", 4, 7.0, "b", "A1")}},
          {"pc2.jsonl",
           {Module("2026-12-13T10:00:00Z", "COM7", 0, 8.0, "ok", "A1"),
            Module("2026-12-13T07:00:00Z", "COM2", 5, 9.0, Refused, "B1"),
            Module("2026-12-13T07:30:00Z", "COM2", 4, 10.0, No_Answer, "B1")}}},
         {{"A1", 4, 1, 3, 0, 0, 0.25, 6.5, 1.5}, {"B1", 2, 0, 2, 0, 0, 0.0, 9.5, 2.0}},
         {"", 6, 1, 5, 0, 0, 1.0 / 6, 7.5, 5 / 3.0},
         // The most frequent first; equals by message.
         {{Refused, 2}, {No_Answer, 2}, {"b", 1}},
         {}},
        {"unreadable lines are named and left out; blank lines and other events are not counted",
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
            Module("2026-12-13T08:07:00Z", "COM1", 0, 22.0) + "\r"}}},
         {{"COM1", 2, 2, 0, 0, 0, 1.0, 21.0, 3600.0 / 420}},
         {"", 2, 2, 0, 0, 0, 1.0, 21.0, 3600.0 / 420},
         {},
         {{"torn.jsonl", 1, Text_Id::Report_Not_Json, ""},
          {"torn.jsonl", 3, Text_Id::Report_Not_An_Object, ""},
          {"torn.jsonl", 6, Text_Id::Report_Member_Missing, "seconds"},
          {"torn.jsonl", 7, Text_Id::Report_Member_Wrong_Type, "exit_status"},
          {"torn.jsonl", 8, Text_Id::Report_Bad_Time, ""},
          {"torn.jsonl", 9, Text_Id::Report_Member_Wrong_Type, "port"},
          {"torn.jsonl", 10, Text_Id::Report_Member_Wrong_Type, "slot"},
          {"torn.jsonl", 11, Text_Id::Report_Member_Missing, "time"}}},
        {"an empty file: no modules, nothing to divide", {{"empty.jsonl", {}}}, {}, {"", 0, 0, 0, 0, 0, none, none, none},
         {}, {}},
        {"socket alarms per slot, also for a slot without a module line; other alarms not counted",
         {{"line.jsonl",
           {Module("2026-12-13T08:00:00Z", "COM1", 4, 5.0, No_Answer, "A1"),
            Module("2026-12-13T08:00:10Z", "COM1", 4, 5.0, No_Answer, "A1"),
            Module("2026-12-13T08:00:20Z", "COM1", 4, 5.0, No_Answer, "A1"),
            Alarm("2026-12-13T08:00:20Z", "COM1", "A1"), Alarm("2026-12-13T08:30:00Z", "COM2"),
            Alarm("2026-12-13T08:31:00Z", "COM1", "A1", "temperature")}}},
         {{"A1", 3, 0, 3, 0, 1, 0.0, 5.0, 360.0}, {"COM2", 0, 0, 0, 0, 1, none, none, none}},
         {"", 3, 0, 3, 0, 2, 0.0, 5.0, 360.0},
         {{No_Answer, 3}},
         {}},
        {"a stopped module is a module, neither ok nor failed, out of the yield and the median",
         {{"line.jsonl",
           {Module("2026-12-13T08:00:00Z", "COM1", 0, 20.0), Module("2026-12-13T08:00:20Z", "COM1", 4, 10.0, No_Answer),
            Module("2026-12-13T08:00:40Z", "COM1", 130, 3.0, "stopped"),
            Module("2026-12-13T08:01:00Z", "COM2", 130, 1.0, "stopped")}}},
         {{"COM1", 3, 1, 1, 1, 0, 0.5, 15.0, 180.0}, {"COM2", 1, 0, 0, 1, 0, none, none, none}},
         {"", 4, 1, 1, 2, 0, 0.5, 15.0, 180.0},
         {{No_Answer, 1}},
         {}},
    };
    for (const Report_Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Record_Reader reader;
        for (const Record_File_Lines& file : c.files)
            for (size_t i = 0; i < file.lines.size(); ++i)
                reader.Add_Line(file.name, static_cast<long>(i) + 1, file.lines[i]);
        const Record_Report report = reader.Report();
        ASSERT_EQ(report.slots.size(), c.slots.size());
        for (size_t i = 0; i < c.slots.size(); ++i)
            Expect_Row(report.slots[i], c.slots[i]);
        Expect_Row(report.total, c.total);
        std::vector<std::pair<std::string, int>> failures;
        for (const Failure_Count& failure : report.failures)
            failures.emplace_back(failure.message, failure.count);
        EXPECT_EQ(failures, c.failures);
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
    for (const auto& c : cases)
        EXPECT_EQ(Record_Time(c.text), c.seconds) << c.text;
}
} // namespace
