// A run owns its record and its slots machine-wide for its whole length: two real processes of
// p8r5262-cli against the simulator, the second refused before a byte with its holder named,
// while the first's module restarts (its device away) and is written whole; a single command on
// the device a run's slot leads to is refused too; a holder killed outright is taken over; a
// claim that cannot be made refuses the run.
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/cli_support.h"
#include "platform/claim_file.h"
#include "port/port_claims.h"
#include "port/port_slots.h"

namespace cli_test
{
namespace
{
// A setup writing delay A of 42 on one slot, `port`, into `record`.
std::string Setup_Text(const std::string& port, const std::string& record)
{
    return R"({
  "name": "Line 1",
  "job": {"command": "write-config", "config": {"input_polarity": 0, "output_polarity": 0, "mode": "1000",
          "time_base_a": 2, "delay_a": 42, "time_base_c": 2, "delay_c": 5, "loop_l": 0, "clock_calibration": 50},
          "verify": false},
  "slots": [{"name": "A1", "port": ")" +
           port + R"("}],
  "record": ")" +
           record + R"(",
  "socket_alarm": 3
}
)";
}

std::string Holder(const Cli_Process& process, const std::string& setup)
{
    return "process " + std::to_string(process.Pid()) + " (p8r5262-cli: run " + setup + ")";
}

// `p8r5262-cli run SETUP` twice, 2 s apart, on one module, as a review found it: the second
// copy's probe held the port while the first's module restarted, which failed half written.
// Now the second is refused at once, naming the slot and the first; so is a run of another setup
// that names the same record by another path, before a byte to its own module; so is `connect`
// on the port the first's slot leads to. The first's module is written whole. Once the first
// has ended, its slot is free.
TEST_F(Cli_Test, ARunHoldsItsSlotAndRecordAgainstEveryOtherProcess)
{
    fs::create_directories(dir + "/by-path");
    fs::create_directories(dir + "/records");
    fs::create_directory_symlink(dir + "/records", dir + "/records-link");
    const std::string slot = dir + "/by-path/pci-0000:00:14.0-usb-0:1:1.0";
    sim->Set_Restart_Delay(3s);
    sim->Set_Slot_Link(slot);
    const std::string setup = Write_File("line.json", Setup_Text(slot, "records/line.jsonl"));
    Cli_Process first({"--json", "run", setup}, dir);

    // The first's module restarts: its device and the slot's link are away.
    const auto deadline = Clock::now() + 30s;
    while (!(sim->Restart_Count() > 0 && sim->Device_Path().empty()) && Clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(sim->Device_Path().empty()) << "the module never restarted: " << first.Err();
    const Outcome second = Run({"--json", "run", setup});
    EXPECT_EQ(second.status, 3) << second.err;
    EXPECT_NE(second.err.find("A1 (" + slot + ") is held by the production run of " + Holder(first, setup) +
                              ": not started"),
              std::string::npos)
        << second.err;
    EXPECT_EQ(first.Lines(), 0) << "refused while the first module is still in hand";

    Module_Simulator other(dir, 2);
    ASSERT_TRUE(other.Start());
    const std::string same_record = dir + "/records-link/line.jsonl";
    const Outcome third = Run({"run", Write_File("other.json", Setup_Text("COM2", same_record))});
    EXPECT_EQ(third.status, 2) << third.err;
    EXPECT_NE(third.err.find("the record " + same_record + " is held by the production run of " +
                             Holder(first, setup) + ": not started"),
              std::string::npos)
        << third.err;
    EXPECT_EQ(other.Request_Count(), 0u);

    ASSERT_TRUE(Wait_For_Lines(first, 1, 90s)) << first.Err();
    const nlohmann::json module = nlohmann::json::parse(first.Out().substr(0, first.Out().find('\n')));
    EXPECT_EQ(module["exit_status"], 0) << module.dump();
    EXPECT_EQ(sim->Copy(1), Copy_With(Defaults_With_Delay_A(42)));
    EXPECT_EQ(sim->Copy(2), Copy_With(Defaults_With_Delay_A(42)));

    // The module stays in its socket; the first run watches it.
    const std::string device = sim->Device_Path();
    ASSERT_FALSE(device.empty());
    const Outcome connect = Run({"--port", "COM1", "connect"});
    EXPECT_EQ(connect.status, 3) << connect.err;
    EXPECT_NE(connect.err.find("COM1 leads to " + device + ", the device of " + slot +
                               ", which the production run of " + Holder(first, setup) + " holds"),
              std::string::npos)
        << connect.err;

    first.Interrupt();
    EXPECT_EQ(first.Wait(60000).status, 0);
    const Outcome free = Run({"--port", "COM1", "connect"});
    EXPECT_EQ(free.status, 0) << free.err;
}

// A claim the system cannot make refuses the run with its reason, before a byte. A holder killed
// outright leaves its claim's file with its text; the system has let its lock go, so the next
// run takes the claim over and writes its own text, which is what a third run is refused by.
TEST_F(Cli_Test, AClaimIsNeverSkippedAndADeadHoldersClaimIsTakenOver)
{
    // No module in COM5's socket: the runs wait for one, holding their claims.
    const std::string setup = Write_File("line.json", Setup_Text("COM5", "line.jsonl"));
    const std::string missing = dir + "/no-such-folder";
    Cli_Process unclaimed({"run", setup}, dir, false, "en_US.UTF-8", false, 0,
                          {"/usr/bin/env", "P8R5262_LOCK_DIR=" + missing});
    const Outcome refused = unclaimed.Wait(30000);
    EXPECT_EQ(refused.status, 1) << refused.err;
    const std::string claim = Port_Claim_Name(Claim_Spelling(dir + "/COM5"));
    EXPECT_NE(refused.err.find("cannot claim A1 (COM5) (" + missing + "/" + claim +
                               ": No such file or directory): not started"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(refused.err.find("Waiting for modules"), std::string::npos) << refused.err;

    const auto holding = [](Cli_Process& process) {
        const auto deadline = Clock::now() + 30s;
        while (process.Err().find("Waiting for modules") == std::string::npos && Clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        return process.Err().find("Waiting for modules") != std::string::npos;
    };
    const std::string file = Claim_Folder() + "/" + claim;
    const auto text = [&file] {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    Cli_Process killed({"run", setup}, dir);
    ASSERT_TRUE(holding(killed)) << killed.Err();
    const std::string killed_pid = "pid " + std::to_string(killed.Pid()) + "\n";
    kill(killed.Pid(), SIGKILL);
    killed.Wait(10000);
    ASSERT_EQ(text().find(killed_pid), 0u) << "the dead holder's claim is left: " << text();

    Cli_Process next({"run", setup}, dir);
    ASSERT_TRUE(holding(next)) << next.Err();
    EXPECT_EQ(text().find("pid " + std::to_string(next.Pid()) + "\n"), 0u) << text();
    const Outcome third = Run({"run", setup});
    EXPECT_EQ(third.status, 3) << third.err;
    EXPECT_NE(third.err.find("A1 (COM5) is held by the production run of " + Holder(next, setup)), std::string::npos)
        << third.err;
    next.Interrupt();
    EXPECT_EQ(next.Wait(30000).status, 0);
    EXPECT_FALSE(fs::exists(file)) << "let go at its end";
}
} // namespace
} // namespace cli_test
