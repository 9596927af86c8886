// What a record says was last in each socket, read from the record's end: the module a run
// left in its socket is known by its unit at the next start.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "stations/previous_modules.h"

namespace
{
namespace fs = std::filesystem;

std::string Module_Line(const std::string& slot, int exit_status, const std::string& serial,
                        const std::string& message = "Write Configs successful")
{
    std::string line = R"({"time": "2026-12-14T08:00:00Z", "port": "/dev/serial/by-path/)" + slot +
                       R"(", "module": 1, "command": "write-config", "result": 4, "message": ")" + message +
                       R"(", "exit_status": )" + std::to_string(exit_status) + R"(, "seconds": 19.0, "slot": ")" +
                       slot + "\"";
    if (!serial.empty())
        line += R"(, "unit": {"serial": ")" + serial + R"(", "vendor_id": "2e8a", "product_id": "000a"})";
    return line + "}\n";
}

class Previous_Modules_Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = (fs::temp_directory_path() /
                ("p8-previous-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                 ".jsonl"))
                   .u8string();
    }
    void TearDown() override { fs::remove(path); }
    void Write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

    std::string path;
    const std::vector<Station_Port> slots = {{"/dev/serial/by-path/A1", "A1"}, {"/dev/serial/by-path/A2", "A2"}};
};

// Each slot's last module line counts, whatever follows it (another slot's lines, audit lines,
// an alarm, a last line cut off); a module the user stopped was not finished, and a slot
// without a line has nothing.
TEST_F(Previous_Modules_Test, EachSlotsLastFinishedModuleIsFound)
{
    Write(Module_Line("A1", 0, "OLD1") + Module_Line("A2", 7, "U2", "Verify failed") + Module_Line("A1", 0, "U1") +
          R"({"time": "2026-12-14T08:01:00Z", "operator": "Li", "event": "stop", "setup": "x"})" + "\n" +
          R"({"time": "2026-12-14T08:01:00Z", "port": "p", "slot": "A2", "alarm": "socket", "failed_in_a_row": 3})" +
          "\n" + R"({"time": "2026-12-14T08:02:00Z", "port": "/dev/serial/by-pa)");
    const auto found = Previous_Modules(path, slots);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found.at("A1").unit.serial, "U1");
    EXPECT_TRUE(found.at("A1").ok);
    EXPECT_EQ(found.at("A2").unit.serial, "U2");
    EXPECT_FALSE(found.at("A2").ok);
    EXPECT_EQ(found.at("A2").message, "Verify failed");

    Write(Module_Line("A1", 0, "U1") + Module_Line("A1", 130, "U1"));
    EXPECT_TRUE(Previous_Modules(path, slots).empty()) << "a stopped module is written again";
    Write("");
    EXPECT_TRUE(Previous_Modules(path, slots).empty());
    fs::remove(path);
    EXPECT_TRUE(Previous_Modules(path, slots).empty());
}

// The end of a long record is read, not the whole: lines across the chunks it is read in are
// whole, and a slot whose last line lies beyond the most that is read has none.
TEST_F(Previous_Modules_Test, OnlyTheRecordsEndIsRead)
{
    std::string text = Module_Line("A2", 0, "FAR");
    const std::string filler = Module_Line("B9", 0, "X");
    while (text.size() < PREVIOUS_MODULES_MOST_BYTES + filler.size())
        text += filler;
    text += Module_Line("A1", 0, "NEAR");
    Write(text);
    const auto found = Previous_Modules(path, slots);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.at("A1").unit.serial, "NEAR");
}

TEST(Same_Unit, OnlyAKnownSerialNumberWithTheSameIdsIsTheSameUnit)
{
    const Unit_Identity unit{"E66038B7", "2e8a", "000a", "P8R5262"};
    EXPECT_TRUE(Same_Unit(unit, unit));
    EXPECT_TRUE(Same_Unit(unit, Unit_Identity{"E66038B7", "2e8a", "000a", "other text"}));
    EXPECT_FALSE(Same_Unit(unit, Unit_Identity{"E66038C2", "2e8a", "000a", "P8R5262"}));
    EXPECT_FALSE(Same_Unit(unit, Unit_Identity{"E66038B7", "1a86", "7523", "P8R5262"}));
    EXPECT_FALSE(Same_Unit(Unit_Identity{"", "2e8a", "000a", "P8R5262"}, Unit_Identity{"", "2e8a", "000a", "P8R5262"}));
}
} // namespace
