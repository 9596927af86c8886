// p8r5262-cli report: the real program on record files, as an operator or a script reads what
// the records say.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/cli_support.h"

namespace
{
using namespace cli_test;

class Report_Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/p8-report-XXXXXX";
        dir = mkdtemp(pattern);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    Outcome Run(const std::vector<std::string>& arguments, const std::string& lang = "en_US.UTF-8")
    {
        Cli_Process process(arguments, dir, false, lang);
        return process.Wait(20000);
    }
    std::string Write_File(const std::string& name, const std::string& text)
    {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string dir;
};

// Two slots of a setup, a failure in a row of three and its alarm, a module stopped by the user,
// and an operator's event that is neither.
const char* const Small_Record =
    R"({"time": "2026-12-13T08:00:19Z", "port": "/dev/serial/by-path/x-usb-0:3:1.0", "device": "/dev/ttyACM0", "module": 1, "command": "write-config", "variant": null, "result": 5, "message": "Write Configs successful", "exit_status": 0, "seconds": 19.2, "slot": "A1", "setup": "line-42"})"
    "\n"
    R"({"time": "2026-12-13T08:00:20Z", "port": "/dev/serial/by-path/x-usb-0:4:1.0", "device": "/dev/ttyACM1", "module": 1, "command": "write-config", "variant": null, "result": -204, "message": "The number of resent data exceeds the limit", "exit_status": 4, "seconds": 12.0, "slot": "A2", "setup": "line-42"})"
    "\n"
    R"({"time": "2026-12-13T08:00:30Z", "operator": "li", "event": "shift start"})"
    "\n"
    R"({"time": "2026-12-13T08:00:45Z", "port": "/dev/serial/by-path/x-usb-0:4:1.0", "device": "/dev/ttyACM1", "module": 2, "command": "write-config", "variant": null, "result": -202, "message": "The module is not initialised", "exit_status": 5, "seconds": 3.1, "slot": "A2", "setup": "line-42"})"
    "\n"
    R"({"time": "2026-12-13T08:01:10Z", "port": "/dev/serial/by-path/x-usb-0:4:1.0", "device": "/dev/ttyACM1", "module": 3, "command": "write-config", "variant": null, "result": -204, "message": "The number of resent data exceeds the limit", "exit_status": 4, "seconds": 12.0, "slot": "A2", "setup": "line-42"})"
    "\n"
    R"({"time": "2026-12-13T08:01:10Z", "port": "/dev/serial/by-path/x-usb-0:4:1.0", "slot": "A2", "alarm": "socket", "failed_in_a_row": 3, "setup": "line-42"})"
    "\n"
    R"({"time": "2026-12-13T08:01:30Z", "port": "/dev/serial/by-path/x-usb-0:3:1.0", "device": "/dev/ttyACM0", "module": 2, "command": "write-config", "variant": null, "result": 5, "message": "Write Configs successful", "exit_status": 0, "seconds": 19.4, "slot": "A1", "setup": "line-42"})"
    "\n"
    R"({"time": "2026-12-13T08:01:40Z", "port": "/dev/serial/by-path/x-usb-0:3:1.0", "device": "/dev/ttyACM0", "module": 3, "command": "write-config", "variant": null, "result": 0, "message": "stopped", "exit_status": 130, "seconds": 4.0, "slot": "A1", "setup": "line-42"})"
    "\n";

// The table lined up by the columns a terminal shows (a Chinese character takes two), the
// failures by message, the alarms; nothing on standard error.
TEST_F(Report_Test, PrintsTheTableTheFailuresAndTheAlarms)
{
    const std::string record = Write_File("line-42.jsonl", Small_Record);
    const struct
    {
        const char* lang;
        const char* out;
    } cases[] = {
        {"en_US.UTF-8",
         "slot   modules  ok  failed  stopped  yield %  median s  modules/h\n"
         "A1           3   2       0        1    100.0      19.3       88.9\n"
         "A2           3   0       3        0      0.0      12.0      144.0\n"
         "total        6   2       3        1     40.0      12.0      222.2\n"
         "\n"
         "failures by message:\n"
         "  2  The number of resent data exceeds the limit\n"
         "  1  The module is not initialised\n"
         "\n"
         "socket alarms: 1\n"
         "  A2  1\n"},
        {"zh_CN.UTF-8",
         "插槽  模块数  合格  失败  已停止  良率 %  中位秒数  每小时模块数\n"
         "A1         3     2     0       1   100.0      19.3          88.9\n"
         "A2         3     0     3       0     0.0      12.0         144.0\n"
         "合计       6     2     3       1    40.0      12.0         222.2\n"
         "\n"
         "失败原因：\n"
         "  2  The number of resent data exceeds the limit\n"
         "  1  The module is not initialised\n"
         "\n"
         "插座报警：1\n"
         "  A2  1\n"},
    };
    for (const auto& c : cases)
    {
        const Outcome o = Run({"report", record}, c.lang);
        EXPECT_EQ(o.status, 0) << c.lang;
        EXPECT_EQ(o.out, c.out) << c.lang;
        EXPECT_EQ(o.err, "") << c.lang;
    }
}

// --json: the same as one object on one line, figures that have no value as null.
TEST_F(Report_Test, JsonIsOneObject)
{
    const std::string record = Write_File("line-42.jsonl", Small_Record);
    const std::string empty = Write_File("empty.jsonl", "");
    const Outcome o = Run({"report", "--json", record, empty});
    ASSERT_EQ(o.status, 0) << o.err;
    ASSERT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 1) << o.out;
    const nlohmann::json report = nlohmann::json::parse(o.out);
    const char* const expected = R"({
        "command": "report",
        "slots": [
            {"slot": "A1", "modules": 3, "ok": 2, "failed": 0, "stopped": 1, "yield": 1.0, "median_seconds": 19.3,
             "modules_per_hour": 88.9, "first": "2026-12-13T08:00:19Z", "last": "2026-12-13T08:01:40Z",
             "socket_alarms": 0},
            {"slot": "A2", "modules": 3, "ok": 0, "failed": 3, "stopped": 0, "yield": 0.0, "median_seconds": 12.0,
             "modules_per_hour": 144.0, "first": "2026-12-13T08:00:20Z", "last": "2026-12-13T08:01:10Z",
             "socket_alarms": 1}],
        "total": {"modules": 6, "ok": 2, "failed": 3, "stopped": 1, "yield": 0.4, "median_seconds": 12.0,
                  "modules_per_hour": 222.2, "first": "2026-12-13T08:00:19Z", "last": "2026-12-13T08:01:40Z",
                  "socket_alarms": 1},
        "failures": [{"message": "The number of resent data exceeds the limit", "count": 2},
                     {"message": "The module is not initialised", "count": 1}],
        "alarms": {"socket": 1, "slots": [{"slot": "A2", "socket": 1}]},
        "unreadable": [],
        "exit_status": 0})";
    EXPECT_EQ(report, nlohmann::json::parse(expected));

    // Nothing to divide: null, not 0.
    const Outcome none = Run({"report", "--json", empty});
    ASSERT_EQ(none.status, 0) << none.err;
    const nlohmann::json total = nlohmann::json::parse(none.out)["total"];
    for (const char* figure : {"yield", "median_seconds", "modules_per_hour", "first", "last"})
        EXPECT_TRUE(total[figure].is_null()) << figure;
    EXPECT_EQ(total["modules"], 0);
}

// A line cut off (a power cut) and one that is no module line the report can read are named by
// file and line; every other line of every file is counted.
TEST_F(Report_Test, NamesAnUnreadableLineAndCountsTheRest)
{
    const std::string first = Write_File("pc1.jsonl", Small_Record);
    const std::string second = Write_File(
        "pc2.jsonl",
        R"({"time": "2026-12-13T09:00:00Z", "port": "COM3", "module": 1, "message": "Write Configs successful", "exit_status": 0, "seconds": 19.0})"
        "\n"
        R"({"time": "2026-12-13T09:00:30Z", "port": "COM3", "module": 2, "message": "Write Configs successful", "exit_status": 0})"
        "\n"
        R"({"time": "2026-12-13T09:01:00Z", "port": "COM3", "module": 3, "message": "Write Configs successful", "exit_status": 0, "seconds": 19.0})"
        "\n"
        R"({"time": "2026-12-13T09:0)");
    Outcome o = Run({"report", first, second});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, second + ":2: \"seconds\" is missing\n" + second + ":4: not JSON (a line cut off?)\n");
    EXPECT_NE(o.out.find("\nCOM3         2   2       0        0    100.0      19.0       60.0\n"), std::string::npos)
        << o.out;
    EXPECT_NE(o.out.find("\ntotal        8   4       3        1     57.1      19.0        6.9\n"), std::string::npos)
        << o.out;

    o = Run({"report", "--json", first, second});
    EXPECT_EQ(o.status, 0);
    const nlohmann::json report = nlohmann::json::parse(o.out);
    const nlohmann::json unreadable = {{{"file", second}, {"line", 2}, {"why", "\"seconds\" is missing"}},
                                       {{"file", second}, {"line", 4}, {"why", "not JSON (a line cut off?)"}}};
    EXPECT_EQ(report["unreadable"], unreadable);
    EXPECT_EQ(report["total"]["modules"], 8);
}

// A record that cannot be read is named and nothing is reported: a report without one of its
// files would look whole.
TEST_F(Report_Test, RefusesARecordThatCannotBeRead)
{
    const std::string record = Write_File("line-42.jsonl", Small_Record);
    const std::string missing = dir + "/missing.jsonl";
    Outcome o = Run({"report", record, missing});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "p8r5262-cli: cannot read the file " + missing + "\n");

    o = Run({"report", "--json", dir, record});
    EXPECT_EQ(o.status, 2);
    const nlohmann::json refused = {
        {"command", "report"}, {"exit_status", 2}, {"message", "cannot read the file " + dir}};
    EXPECT_EQ(nlohmann::json::parse(o.out), refused);

    o = Run({"report"});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
}

// What the program writes, the program reads: a module written against the simulator, with its
// record, is counted by the report of that record.
TEST_F(Cli_Test, ReportReadsTheRecordTheStationsWrite)
{
    const std::string record = dir + "/record.jsonl";
    Outcome o = Run({"--record", record, "--port", "COM1", "write-config", "--set", "delay_a=42"});
    ASSERT_EQ(o.status, 0) << o.err;
    o = Run({"report", "--json", record});
    ASSERT_EQ(o.status, 0) << o.err;
    const nlohmann::json report = nlohmann::json::parse(o.out);
    EXPECT_EQ(report["unreadable"], nlohmann::json::array());
    ASSERT_EQ(report["slots"].size(), 1u) << o.out;
    EXPECT_EQ(report["slots"][0]["slot"], "COM1");
    EXPECT_EQ(report["total"]["modules"], 1);
    EXPECT_EQ(report["total"]["ok"], 1);
    EXPECT_GT(report["total"]["median_seconds"].get<double>(), 0);
}
} // namespace
