// p8r5262-cli report: the real program on record files, as an operator or a script reads what
// the records say.
#include <string>
#include <sys/stat.h>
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
// and an operator's act (an audit line).
const char* const Small_Record =
    R"({"time": "2026-12-13T08:00:19Z", "port": "/dev/serial/by-path/x-usb-0:3:1.0", "device": "/dev/ttyACM0", "module": 1, "command": "write-config", "variant": null, "result": 5, "message": "Write Configs successful", "exit_status": 0, "seconds": 19.2, "slot": "A1", "setup": "line-42"})"
    "\n"
    R"({"time": "2026-12-13T08:00:20Z", "port": "/dev/serial/by-path/x-usb-0:4:1.0", "device": "/dev/ttyACM1", "module": 1, "command": "write-config", "variant": null, "result": -204, "message": "The number of resent data exceeds the limit", "exit_status": 4, "seconds": 12.0, "slot": "A2", "setup": "line-42"})"
    "\n"
    R"({"time": "2026-12-13T08:00:30Z", "operator": "li", "event": "lock", "setup": "line-42"})"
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
// failures by message in all and per slot, the alarms, the events and the operators; nothing on
// standard error.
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
         "A1           3   2       0        1    100.0      19.3      107.8\n"
         "A2           3   0       3        0      0.0      12.0      174.2\n"
         "total        6   2       3        1     40.0      12.0      215.6\n"
         "\n"
         "failures by message:\n"
         "  2  The number of resent data exceeds the limit\n"
         "  1  The module is not initialised\n"
         "\n"
         "failures by slot and message:\n"
         "  A2  2  The number of resent data exceeds the limit\n"
         "  A2  1  The module is not initialised\n"
         "\n"
         "socket alarms: 1\n"
         "  A2  1\n"
         "\n"
         "events: 1\n"
         "  lock  1\n"
         "operators (first, last):\n"
         "  li  2026-12-13T08:00:30Z  2026-12-13T08:00:30Z\n"},
        {"zh_CN.UTF-8",
         "插槽  模块数  合格  失败  已停止  良率 %  中位秒数  每小时模块数\n"
         "A1         3     2     0       1   100.0      19.3         107.8\n"
         "A2         3     0     3       0     0.0      12.0         174.2\n"
         "合计       6     2     3       1    40.0      12.0         215.6\n"
         "\n"
         "失败原因：\n"
         "  2  The number of resent data exceeds the limit\n"
         "  1  The module is not initialised\n"
         "\n"
         "各插槽的失败原因：\n"
         "  A2  2  The number of resent data exceeds the limit\n"
         "  A2  1  The module is not initialised\n"
         "\n"
         "插座报警：1\n"
         "  A2  1\n"
         "\n"
         "事件：1\n"
         "  lock  1\n"
         "操作员（首次、末次）：\n"
         "  li  2026-12-13T08:00:30Z  2026-12-13T08:00:30Z\n"},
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
             "modules_per_hour": 107.8, "first": "2026-12-13T08:00:19Z", "last": "2026-12-13T08:01:40Z",
             "socket_alarms": 0, "seconds_ran": 100.2, "failures": []},
            {"slot": "A2", "modules": 3, "ok": 0, "failed": 3, "stopped": 0, "yield": 0.0, "median_seconds": 12.0,
             "modules_per_hour": 174.2, "first": "2026-12-13T08:00:20Z", "last": "2026-12-13T08:01:10Z",
             "socket_alarms": 1, "seconds_ran": 62.0,
             "failures": [{"message": "The number of resent data exceeds the limit", "count": 2},
                          {"message": "The module is not initialised", "count": 1}]}],
        "total": {"modules": 6, "ok": 2, "failed": 3, "stopped": 1, "yield": 0.4, "median_seconds": 12.0,
                  "modules_per_hour": 215.6, "first": "2026-12-13T08:00:19Z", "last": "2026-12-13T08:01:40Z",
                  "socket_alarms": 1, "seconds_ran": 100.2},
        "failures": [{"message": "The number of resent data exceeds the limit", "count": 2},
                     {"message": "The module is not initialised", "count": 1}],
        "alarms": {"socket": 1, "slots": [{"slot": "A2", "socket": 1}]},
        "unreadable": [],
        "events": {"lock": 1},
        "operators": [{"operator": "li", "first": "2026-12-13T08:00:30Z", "last": "2026-12-13T08:00:30Z", "events": 1}],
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
    EXPECT_NE(o.out.find("\nCOM3         2   2       0        0    100.0      19.0       91.1\n"), std::string::npos)
        << o.out;
    EXPECT_NE(o.out.find("\ntotal        8   4       3        1     57.1      19.0      160.7\n"), std::string::npos)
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
// files would look whole. A folder is no record either.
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
        {"command", "report"},
        {"exit_status", 2},
        {"message", dir + " is not a record: a record is a file on a disk (not a device, a pipe or a folder)"}};
    EXPECT_EQ(nlohmann::json::parse(o.out), refused);

    o = Run({"report"});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
}

// One file under several names (the same name twice, "./", a link, a hard link) is read once,
// not counted as many times as it is named, and standard error says which names were one file.
TEST_F(Report_Test, ReadsAFileGivenUnderSeveralNamesOnce)
{
    const std::string record = Write_File("line-42.jsonl", Small_Record);
    const std::string other = Write_File(
        "pc2.jsonl",
        R"({"time": "2026-12-13T09:00:00Z", "port": "COM3", "module": 1, "message": "Write Configs successful", "exit_status": 0, "seconds": 19.0})"
        "\n");
    const std::string dotted = dir + "/./line-42.jsonl";
    const std::string link = dir + "/link.jsonl";
    const std::string hard = dir + "/hard.jsonl";
    fs::create_symlink("line-42.jsonl", link);
    fs::create_hard_link(record, hard);
    const Outcome o = Run({"report", "--json", record, dotted, other, link, hard, record});
    ASSERT_EQ(o.status, 0) << o.err;
    const nlohmann::json report = nlohmann::json::parse(o.out);
    EXPECT_EQ(report["total"]["modules"], 7);
    EXPECT_EQ(report["total"]["socket_alarms"], 1);
    EXPECT_EQ(report["events"], (nlohmann::json{{"lock", 1}}));
    const std::string same = " are the same file: read once\n";
    EXPECT_EQ(o.err, "p8r5262-cli: " + record + " and " + dotted + same + "p8r5262-cli: " + record + " and " + link +
                         same + "p8r5262-cli: " + record + " and " + hard + same + "p8r5262-cli: " + record +
                         " and " + record + same);
}

// A record is a file on a disk. A FIFO without a writer (which an open would wait on for ever),
// a device that never ends and a folder are refused at once, named, status 2, and nothing is
// reported.
TEST_F(Report_Test, RefusesWhatIsNoFileWithoutOpeningIt)
{
    const std::string record = Write_File("line-42.jsonl", Small_Record);
    const std::string fifo = dir + "/record.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& name : {fifo, std::string("/dev/zero"), dir})
    {
        // Run waits 20 s at most: a program that hangs is killed, status -1.
        const Outcome o = Run({"report", record, name});
        EXPECT_EQ(o.status, 2) << name;
        EXPECT_EQ(o.out, "") << name;
        EXPECT_EQ(o.err, "p8r5262-cli: " + name +
                             " is not a record: a record is a file on a disk (not a device, a pipe or a folder)\n");
    }
}

// A line far longer than any record line (100 MB without a line feed, as a binary file gives)
// is named as too long and passed over without being held: the program's memory grows by far
// less than the line, and the lines around it are counted.
TEST_F(Report_Test, PassesOverALineTooLongWithoutHoldingIt)
{
    if (!fs::exists("/usr/bin/time"))
        GTEST_SKIP() << "no /usr/bin/time to measure the program's memory";
    const std::string module =
        R"({"time": "2026-12-13T09:00:00Z", "port": "COM3", "module": 1, "message": "Write Configs successful", "exit_status": 0, "seconds": 19.0})";
    const std::string small = Write_File("small.jsonl", module + "\n" + module + "\n");
    const std::string large = dir + "/large.jsonl";
    {
        std::ofstream file(large, std::ios::binary);
        file << module << "\n";
        const std::string block(1 << 20, 'x');
        for (int i = 0; i < 100; ++i)
            file << block;
        file << "\n" << module << "\n";
    }
    // The largest the program's memory grew to, in KiB, as /usr/bin/time says it after the
    // program's own words.
    const auto measured = [this](const std::string& record, std::string* said) {
        Cli_Process process({"report", "--json", record}, dir, false, "en_US.UTF-8", false, 0,
                            {"/usr/bin/time", "-f", "max-rss-kib %M"});
        const Outcome o = process.Wait(60000);
        EXPECT_EQ(o.status, 0) << o.err;
        const size_t at = o.err.rfind("max-rss-kib ");
        if (at == std::string::npos)
            return -1L;
        *said = o.err.substr(0, at);
        EXPECT_EQ(nlohmann::json::parse(o.out)["total"]["modules"], 2) << o.out;
        return std::stol(o.err.substr(at + 12));
    };
    std::string said;
    const long small_kib = measured(small, &said);
    EXPECT_EQ(said, "");
    const long large_kib = measured(large, &said);
    EXPECT_EQ(said, large + ":2: line too long (more than 65536 bytes), passed over\n");
    ASSERT_GT(small_kib, 0);
    ASSERT_GT(large_kib, 0);
    EXPECT_LT(large_kib - small_kib, 16 * 1024) << small_kib << " KiB for two lines, " << large_kib
                                                << " KiB with a line of 100 MiB between them";
}

// A production setup given instead of its record (both end in .json, side by side) is told as
// such, with the record it names found from its folder as a run finds it; nothing is reported.
TEST_F(Report_Test, TellsASetupFromItsRecord)
{
    const std::string record = Write_File("line-42.jsonl", Small_Record);
    const std::string setup = Write_File("line2.json", R"({
  "name": "Line 2, delay 111",
  "job": {"command": "write-config", "profile": "relay-111.json", "verify": true},
  "slots": [{"name": "A1", "port": "COM1"}, {"name": "A2", "port": "COM2"}],
  "record": "records/line2.jsonl",
  "socket_alarm": 3
}
)");
    const std::string without_record =
        Write_File("draft.json", R"({"job": {"command": "firmware", "image": "quick"}, "slots": []})");
    Outcome o = Run({"report", record, setup});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "p8r5262-cli: " + setup + " is a production setup, not a record; its record is " + dir +
                         "/records/line2.jsonl\n");

    o = Run({"report", "--json", without_record});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(nlohmann::json::parse(o.out)["message"], without_record + " is a production setup, not a record");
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
