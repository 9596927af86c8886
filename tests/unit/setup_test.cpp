// The production setup as a file: every way a setup can be wrong is refused before anything is
// sent, with the file, the key and what is wrong; a setup written reads back the same; its
// relative paths are found from its own folder. Real files in a folder of the test's own.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "platform/digest.h"
#include "profile/profile_json.h"
#include "protocol/firmware_transfer.h"
#include "stations/setup.h"

namespace
{
namespace fs = std::filesystem;

// Fixture for the setup tests: each test gets a fresh folder of its own under the system temp
// folder, and `dir` holds it as text so that expected messages can be built from the same spelling
// the reader is given.
class Setup_Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder is named after the running test, so tests never share files, even when they
        // create files with the same names.
        folder = fs::temp_directory_path() /
                 ("p8-setup-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears anything left in the folder from an earlier run before it is created again, so
        // every test starts from an empty folder.
        fs::remove_all(folder);
        fs::create_directories(folder);
        // u8string keeps the path's characters as UTF-8, matching the strings passed to Read_Setup
        // and compared against its messages.
        dir = folder.u8string();
    }
    void TearDown() override
    {
        // The error_code overload of remove_all reports failure through `ignored` instead of
        // throwing, so a folder that cannot be removed does not fail the test at teardown.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    static void Write(const fs::path& path, const std::string& bytes)
    {
        // The stream is a temporary, so it is closed and flushed at the end of this statement; a
        // read that follows sees all the bytes.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Content(const fs::path& path)
    {
        std::ifstream file(path, std::ios::binary);
        // The extra parentheses around the first iterator stop the line from being parsed as a
        // function declaration; the two iterators read every byte up to end of file.
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }

    // A setup that reads: a configuration inline, two slots.
    static Json Valid()
    {
        // Every case below starts from this text. It holds every required key plus socket_alarm 3,
        // with no sounds and no supervisor key, so each change makes exactly one thing wrong.
        return Json::parse(R"({
          "name": "Line 2, delay 111",
          "job": {"command": "write-config",
                  "config": {"input_polarity": 1, "output_polarity": 0, "mode": "1003", "time_base_a": 3,
                             "delay_a": 111, "time_base_c": 0, "delay_c": 999, "loop_l": 10,
                             "clock_calibration": 50},
                  "verify": true},
          "slots": [{"name": "A1", "port": "COM7"}, {"name": "A2", "port": "COM8"}],
          "record": "records/line2.jsonl",
          "socket_alarm": 3
        })");
    }

    // The test's own folder, replaced on each SetUp and removed on TearDown.
    fs::path folder;
    // The same folder as UTF-8 text, used to build the paths and the messages the tests expect.
    std::string dir;
};

// A supervisor hash of the stored form (made up: only its form is read here).
const std::string Salt_Hex(32, 'a');
// 62 zeros plus two digits gives 64 lowercase hex characters; the salt above is 32.
const std::string Hash_Hex = std::string(62, '0') + "9f";
// Builds a hash in the form scheme$iterations$salt$hash. The defaults give a form the reader
// takes; the refusal cases change one part at a time: 1000 iterations, a 4-character salt,
// upper-case hex, or a line feed after the hash.
std::string Supervisor_Hash(const std::string& iterations = "600000", const std::string& salt = Salt_Hex,
                            const std::string& hash = Hash_Hex)
{
    return "pbkdf2-sha256$" + iterations + "$" + salt + "$" + hash;
}

// Each case: the valid setup changed (or, for what a JSON object cannot hold, the file's text
// itself), and what the message says after "<file> is not a valid production setup: ".
struct Setup_Case
{
    // Printed after a failed expectation, so the log shows which case failed.
    const char* name;
    // When set, it is applied to a fresh copy of Valid(). When null, `text` is written to the file
    // exactly as it stands.
    std::function<void(Json&)> change;
    // Used only when `change` is null. It holds text that Json cannot produce, such as duplicate
    // keys, bytes that are not UTF-8, or truncated text.
    std::string text;
    // The expected tail of the message; the loop prefixes it with the file's path and the fixed
    // middle phrase.
    std::string wrong;
};

// Every case has to fail, give exactly the expected message and leave the output setup untouched.
// A read that partly fills the setup before it fails would break the last check.
TEST_F(Setup_Test, EverySetupThatIsWrongIsRefusedWithTheKeyAndWhatIsWrong)
{
    // The keys a write-config job may hold, as the unknown-key message lists them.
    const std::string config_keys = "command, config, profile, verify";
    // One message for every hash the reader refuses, whether it is a clear password, empty,
    // another scheme or badly formed.
    const std::string Not_A_Hash = "supervisor: must be the supervisor password's stored hash (pbkdf2-sha256$..., "
                                   "set by Supervisor Password... in the production window), not the password";
    // A default profile written to disk as relay-111.json; the case that gives both config and
    // profile names it.
    Profile profile;
    Write(folder / "relay-111.json", Profile_Text(profile));
    // 1000 is one above the 0-999 range in the expected message, so this file parses but is
    // refused by the profile's own checks.
    profile.delay_a = 1000;
    Write(folder / "delay-out-of-range.json", Profile_Text(profile));
    // Cut off after the colon, so this file is not a JSON object at all.
    Write(folder / "broken.json", "{\"mode\": ");
    // socket-b is never created, so the link dangles. The case that uses them still expects the
    // two spellings to be found as one port.
    fs::create_symlink(folder / "socket-b", folder / "link-to-b");
    // Replaces the whole job with a firmware job. A case adds `verify` to it to show that firmware
    // takes only command and image.
    const auto firmware = [](Json& s) { s["job"] = {{"command", "firmware"}, {"image", "quick"}}; };
    // Returns a change that makes the job a write-config job naming `file` as its profile, with no
    // inline config, so only the profile file can be wrong.
    const auto profile_named = [](const std::string& file) {
        return [file](Json& s) { s["job"] = {{"command", "write-config"}, {"profile", file}}; };
    };
    // The ports copied: an initializer list's array ends with the expression that made it.
    const auto slots = [](std::initializer_list<const char*> list) {
        // The returned change outlives this call, so it keeps its own vector of the ports.
        return [ports = std::vector<std::string>(list.begin(), list.end())](Json& s) {
            s["slots"] = Json::array();
            // Names run S1, S2, ..., so the slots differ only in their ports and only the port
            // rule can be broken.
            int n = 0;
            for (const std::string& port : ports)
                s["slots"].push_back({{"name", "S" + std::to_string(++n)}, {"port", port}});
        };
    };
    // Cases are grouped by the kind of fault. Within a group, each changes one key of Valid() or
    // gives raw text, and the expected message names that key by its full path, such as
    // slots[1].port.
    const Setup_Case cases[] = {
        // Each required key missing.
        {"name missing", [](Json& s) { s.erase("name"); }, "", "name: missing"},
        {"job missing", [](Json& s) { s.erase("job"); }, "", "job: missing"},
        {"command missing", [](Json& s) { s["job"].erase("command"); }, "", "job.command: missing"},
        {"neither config nor profile", [](Json& s) { s["job"].erase("config"); }, "",
         "job: takes config or profile (one of the two)"},
        {"image missing", [](Json& s) { s["job"] = {{"command", "firmware"}}; }, "", "job.image: missing"},
        {"slots missing", [](Json& s) { s.erase("slots"); }, "", "slots: missing"},
        {"slot name missing", [](Json& s) { s["slots"][1].erase("name"); }, "", "slots[1].name: missing"},
        {"slot port missing", [](Json& s) { s["slots"][1].erase("port"); }, "", "slots[1].port: missing"},
        {"record missing", [](Json& s) { s.erase("record"); }, "", "record: missing"},
        {"a key of the configuration missing", [](Json& s) { s["job"]["config"].erase("delay_a"); }, "",
         "job.config: key \"delay_a\" is missing"},
        // Of the wrong type.
        {"name a number", [](Json& s) { s["name"] = 2; }, "", "name: must be a text"},
        {"job a list", [](Json& s) { s["job"] = Json::array(); }, "", "job: must be an object {...}"},
        {"command a number", [](Json& s) { s["job"]["command"] = 1; }, "", "job.command: must be a text"},
        {"config a text", [](Json& s) { s["job"]["config"] = "relay-111.json"; }, "",
         "job.config: must be an object {...}"},
        {"profile a number", [](Json& s) { s["job"] = {{"command", "write-config"}, {"profile", 111}}; }, "",
         "job.profile: must be a text"},
        {"verify a text", [](Json& s) { s["job"]["verify"] = "yes"; }, "", "job.verify: must be true or false"},
        {"image true", [](Json& s) { s["job"] = {{"command", "firmware"}, {"image", true}}; }, "",
         "job.image: must be a text"},
        {"slots an object", [](Json& s) { s["slots"] = Json::object(); }, "", "slots: must be a list [...]"},
        {"a slot a text", [](Json& s) { s["slots"][0] = "COM7"; }, "", "slots[0]: must be an object {...}"},
        {"port a number", [](Json& s) { s["slots"][0]["port"] = 7; }, "", "slots[0].port: must be a text"},
        {"record null", [](Json& s) { s["record"] = nullptr; }, "", "record: must be a text"},
        {"socket_alarm a text", [](Json& s) { s["socket_alarm"] = "3"; }, "", "socket_alarm: must be a whole number"},
        {"sounds a switch", [](Json& s) { s["sounds"] = false; }, "", "sounds: must be an object {...}"},
        {"a sound a number", [](Json& s) { s["sounds"] = {{"alarm", 0}}; }, "", "sounds.alarm: must be true or false"},
        {"a sound a text", [](Json& s) { s["sounds"] = {{"pass", "on"}}; }, "", "sounds.pass: must be true or false"},
        {"socket_alarm a fraction", [](Json& s) { s["socket_alarm"] = 2.5; }, "",
         "socket_alarm: must be a whole number"},
        {"a configuration's key of the wrong type", [](Json& s) { s["job"]["config"]["mode"] = 1003; }, "",
         "job.config: key \"mode\" must be a text of four digits, such as \"1003\""},
        // Out of range, or no such value.
        {"socket_alarm below 0", [](Json& s) { s["socket_alarm"] = -1; }, "", "socket_alarm: must be 0 to 100"},
        {"socket_alarm above 100", [](Json& s) { s["socket_alarm"] = 101; }, "", "socket_alarm: must be 0 to 100"},
        {"socket_alarm beyond every int", [](Json& s) { s["socket_alarm"] = 18446744073709551615ull; }, "",
         "socket_alarm: must be 0 to 100"},
        {"no slot", [](Json& s) { s["slots"] = Json::array(); }, "", "slots: must hold 1 to 16 slots"},
        {"17 slots",
         [](Json& s) {
             // Seventeen slots is one over the 16 allowed. Names S0 to S16 and ports COM0 to COM16
             // are all distinct and short enough, so only the count is wrong.
             s["slots"] = Json::array();
             // At 17 the loop stops, so there are exactly 17 slots.
             for (int i = 0; i < 17; ++i)
                 s["slots"].push_back({{"name", "S" + std::to_string(i)}, {"port", "COM" + std::to_string(i)}});
         },
         "", "slots: must hold 1 to 16 slots"},
        {"slot name empty", [](Json& s) { s["slots"][0]["name"] = ""; }, "",
         "slots[0].name: must be 1 to 8 printable ASCII characters (letters, digits, marks; no blank at either end)"},
        {"slot name of 9", [](Json& s) { s["slots"][0]["name"] = "LINE2-A10"; }, "",
         "slots[0].name: must be 1 to 8 printable ASCII characters (letters, digits, marks; no blank at either end)"},
        {"slot name with a blank at its end", [](Json& s) { s["slots"][1]["name"] = "A2 "; }, "",
         "slots[1].name: must be 1 to 8 printable ASCII characters (letters, digits, marks; no blank at either end)"},
        {"slot name with a tab", [](Json& s) { s["slots"][1]["name"] = "A\t2"; }, "",
         "slots[1].name: must be 1 to 8 printable ASCII characters (letters, digits, marks; no blank at either end)"},
        {"slot name twice", [](Json& s) { s["slots"][1]["name"] = "A1"; }, "",
         "slots[1].name: the same name as slots[0].name"},
        {"port empty", [](Json& s) { s["slots"][1]["port"] = ""; }, "",
         "slots[1].port: Serial port cannot be empty "},
        {"port neither a port name nor a slot", [](Json& s) { s["slots"][1]["port"] = "ttyUSB0"; }, "",
         "slots[1].port: ttyUSB0: The serial port number is error. Obtain the serial port number again"},
        {"command of no job", [](Json& s) { s["job"]["command"] = "read-config"; }, "",
         "job.command: must be one of write-config, firmware"},
        {"image of no firmware", [](Json& s) { s["job"] = {{"command", "firmware"}, {"image", "fast"}}; }, "",
         "job.image: must be one of standard, quick, custom"},
        {"name empty", [](Json& s) { s["name"] = ""; }, "", "name: must be one line of text, not empty"},
        {"name of two lines", [](Json& s) { s["name"] = "Line 2\nLine 3"; }, "",
         "name: must be one line of text, not empty"},
        {"record empty", [](Json& s) { s["record"] = ""; }, "", "record: must be one line of text, not empty"},
        {"config and profile both",
         [](Json& s) { s["job"]["profile"] = "relay-111.json"; }, "", "job: takes config or profile (one of the two)"},
        {"a configuration the checks refuse", [](Json& s) { s["job"]["config"]["delay_a"] = 1000; }, "",
         "job.config.delay_a: The delay time A range is set incorrectly, the correct range (0-999)"},
        // The supervisor's password: only its stored hash, well-formed, is taken; a password in the
        // clear (as someone might type it in) is refused, never kept.
        {"supervisor a number", [](Json& s) { s["supervisor"] = 1234; }, "", "supervisor: must be a text"},
        {"supervisor in the clear", [](Json& s) { s["supervisor"] = "letmein"; }, "", Not_A_Hash},
        {"supervisor empty", [](Json& s) { s["supervisor"] = ""; }, "", Not_A_Hash},
        {"supervisor of another scheme",
         [](Json& s) { s["supervisor"] = "scrypt$600000$" + Salt_Hex + "$" + Hash_Hex; }, "", Not_A_Hash},
        {"supervisor of too few iterations", [](Json& s) { s["supervisor"] = Supervisor_Hash("1000"); }, "",
         Not_A_Hash},
        {"supervisor of a salt too short", [](Json& s) { s["supervisor"] = Supervisor_Hash("600000", "abcd"); }, "",
         Not_A_Hash},
        {"supervisor in upper-case hex",
         [](Json& s) { s["supervisor"] = Supervisor_Hash("600000", Salt_Hex, std::string(62, '0') + "9F"); }, "",
         Not_A_Hash},
        {"supervisor with a line feed after it", [](Json& s) { s["supervisor"] = Supervisor_Hash() + "\n"; }, "",
         Not_A_Hash},
        // Unknown keys, at every level.
        {"unknown key of the setup", [](Json& s) { s["colour"] = "red"; }, "",
         "colour: unknown key (the keys here are name, job, slots, record, socket_alarm, sounds, supervisor)"},
        {"unknown key of the sounds", [](Json& s) { s["sounds"] = {{"failed", true}, {"socket", false}}; }, "",
         "sounds.socket: unknown key (the keys here are failed, alarm, pass)"},
        {"unknown key of a configuration job", [](Json& s) { s["job"]["image"] = "quick"; }, "",
         "job.image: unknown key (the keys here are " + config_keys + ")"},
        {"verify with firmware",
         [&](Json& s) {
             // The firmware job first, so `verify` is checked against the keys of a firmware job,
             // not of a write-config job.
             firmware(s);
             s["job"]["verify"] = true;
         },
         "", "job.verify: unknown key (the keys here are command, image)"},
        {"unknown key of a slot", [](Json& s) { s["slots"][1]["baud"] = 9600; }, "",
         "slots[1].baud: unknown key (the keys here are name, port)"},
        {"unknown key of the configuration", [](Json& s) { s["job"]["config"]["colour"] = 1; }, "",
         "job.config: unknown key \"colour\""},
        // A key twice: the parser would keep the second and say nothing.
        {"a key of the setup twice", nullptr, R"({"name": "a", "record": "r", "name": "b"})", "name: given twice"},
        {"a key of a slot twice", nullptr,
         R"({"slots": [[1, [2], {"port": "x"}], {"port": "COM7", "port": "COM8"}]})", "slots[1].port: given twice"},
        {"a key of the configuration twice", nullptr, R"({"job": {"config": {"delay_a": 1, "delay_a": 2}}})",
         "job.config.delay_a: given twice"},
        // One slot under two spellings.
        {"one port twice", slots({"COM7", "COM7"}), "", "slots[1].port: the same port as slots[0].port"},
        {"a slot and the same with slashes", slots({"/x/socket-a", "/x/socket-a//"}), "",
         "slots[1].port: the same port as slots[0].port"},
        {"a link and its target", [&](Json& s) {
             // Two distinct names, and one path to socket-b plus one to the link. The expected
             // message shows the link is matched to the path it points to, not compared as text.
             s["slots"] = {{{"name", "B"}, {"port", dir + "/socket-b"}}, {{"name", "L"}, {"port", dir + "/link-to-b"}}};
         },
         "", "slots[1].port: the same port as slots[0].port"},
        // The profile it names.
        {"a profile that does not exist", profile_named("no-such.json"), "",
         "job.profile: cannot read the file " + dir + "/no-such.json"},
        {"a profile that is no profile", profile_named("broken.json"), "",
         "job.profile: " + dir +
             "/broken.json is not a valid configuration file: not a JSON object (expected {\"input_polarity\": 0, "
             "...})"},
        {"a profile the checks refuse", profile_named("delay-out-of-range.json"), "",
         "job.profile: " + dir +
             "/delay-out-of-range.json is not a valid configuration file: key \"delay_a\": The delay time A range "
             "is set incorrectly, the correct range (0-999)"},
        // The file as a whole.
        {"too large", nullptr, Valid().dump() + std::string(PROFILE_MAX_BYTES, ' '),
         "larger than 65536 bytes (a setup holds a few thousand at most)"},
        {"not UTF-8 (Latin-1)", nullptr, "{\"name\": \"Ligne 2, d\xE9lai 111\"}", "not UTF-8 text (save it as UTF-8)"},
        {"not UTF-8 (UTF-16, as Notepad's Unicode)", nullptr, std::string("\xFF\xFE{\0}\0", 6),
         "not UTF-8 text (save it as UTF-8)"},
        {"not UTF-8 (a surrogate)", nullptr, "{\"name\": \"\xED\xA0\x80\"}", "not UTF-8 text (save it as UTF-8)"},
        {"empty", nullptr, "", "not one JSON object (expected {\"name\": ..., \"job\": {...}, \"slots\": [...], "
                               "\"record\": ...})"},
        {"a list", nullptr, "[]", "not one JSON object (expected {\"name\": ..., \"job\": {...}, \"slots\": [...], "
                                  "\"record\": ...})"},
        {"two objects", nullptr, "{} {}", "not one JSON object (expected {\"name\": ..., \"job\": {...}, "
                                          "\"slots\": [...], \"record\": ...})"},
        {"cut short", nullptr, Valid().dump().substr(0, 40),
         "not one JSON object (expected {\"name\": ..., \"job\": {...}, \"slots\": [...], \"record\": ...})"},
    };
    // Each case overwrites this one file, so the message prefix is the same path every time.
    const fs::path path = folder / "line2.json";
    // The expected messages show that duplicate keys are found before shape and required keys. In
    // the twice-given slot key case, slots[0] is a list and name is missing, yet the message names
    // slots[1].port.
    for (const Setup_Case& c : cases)
    {
        std::string text = c.text;
        // A change is applied to a fresh Valid() each time, so no case sees another case's edit.
        if (c.change)
        {
            Json setup = Valid();
            c.change(setup);
            // Written with two-space indentation. The cases that give raw text skip this step and
            // keep their text byte for byte.
            text = setup.dump(2);
        }
        Write(path, text);
        // A name is put in the output first, so the check below can tell whether a failed read
        // wrote to it.
        Production_Setup setup;
        setup.name = "untouched";
        std::string error;
        // Read_Setup returns false on any fault and puts the message in `error`.
        EXPECT_FALSE(Read_Setup(path.u8string(), &setup, &error, Language_Id::English)) << c.name;
        // The message is always the path, then " is not a valid production setup: ", then the key
        // path and what is wrong with it.
        EXPECT_EQ(error, path.u8string() + " is not a valid production setup: " + c.wrong) << c.name;
        EXPECT_EQ(setup.name, "untouched") << c.name;
    }
}

// A missing file gets a short message of its own, without the "not a valid production setup" part.
// A file that is read but wrong gets the full form, here in Chinese.
TEST_F(Setup_Test, ASetupThatCannotBeReadIsSaidSoInEitherLanguage)
{
    // No file is written at this path, so the read fails before any parsing.
    const std::string path = dir + "/no-such-setup.json";
    Production_Setup setup;
    std::string error;
    EXPECT_FALSE(Read_Setup(path, &setup, &error, Language_Id::English));
    EXPECT_EQ(error, "cannot read the setup " + path);
    Write(folder / "line2.json", "{\"name\": 1}");
    // The same `error` string is used again. The exact comparison below shows the new message
    // replaces the old one rather than being appended to it.
    EXPECT_FALSE(Read_Setup(dir + "/line2.json", &setup, &error, Language_Id::Chinese));
    EXPECT_EQ(error, dir + "/line2.json 不是有效的生产设置：name：应为文本");
}

// Reads one write-config setup and one firmware setup into the same Production_Setup, and checks
// every field of the job each one produces.
TEST_F(Setup_Test, AValidSetupGivesTheJobOfEveryStation)
{
    // A byte-order mark, as Windows Notepad saves UTF-8, is skipped as in a profile; a name
    // in Chinese is text like any other; socket_alarm left out is the default.
    Json text = Valid();
    text["name"] = "二号线 delay 111";
    text.erase("socket_alarm");
    // The byte-order mark comes before the JSON. If the reader did not skip it, the text would not
    // parse as one object.
    Write(folder / "line2.json", "\xEF\xBB\xBF" + text.dump(2));
    Production_Setup setup;
    std::string error;
    ASSERT_TRUE(Read_Setup(dir + "/line2.json", &setup, &error, Language_Id::English)) << error;
    EXPECT_EQ(setup.name, "二号线 delay 111");
    EXPECT_EQ(setup.job.command, WRITE_CONFIG_COMMAND);
    EXPECT_EQ(setup.job.start, START_WRITE_CONFIGS);
    ASSERT_TRUE(setup.job.meant);
    // The inline config, turned back into JSON, equals the config as written, key for key.
    EXPECT_EQ(Config_Json(*setup.job.meant), text["job"]["config"]);
    EXPECT_TRUE(setup.job.verify);
    // A setup's run: module after module, its name and alarm in the job.
    EXPECT_TRUE(setup.job.repeat);
    // The job carries the setup's name.
    EXPECT_EQ(setup.job.setup, setup.name);
    // socket_alarm was erased above, so both the setup and its job take the default.
    EXPECT_EQ(setup.socket_alarm, SOCKET_ALARM_DEFAULT_FAILURES);
    EXPECT_EQ(setup.job.socket_alarm, SOCKET_ALARM_DEFAULT_FAILURES);
    ASSERT_EQ(setup.slots.size(), 2u);
    EXPECT_EQ(setup.slots[1].name, "A2");
    EXPECT_EQ(setup.slots[1].port, "COM8");
    // The config was given inline, so no profile path is recorded.
    EXPECT_EQ(setup.profile_path, "");

    // The custom image with the version its dialog takes; an alarm of 0 is never.
    text["job"] = {{"command", "firmware"}, {"image", "custom"}};
    // 0 is at the lower end of the 0-100 range and is taken.
    text["socket_alarm"] = 0;
    // Compact text this time, with no indentation and no byte-order mark.
    Write(folder / "line2.json", text.dump());
    ASSERT_TRUE(Read_Setup(dir + "/line2.json", &setup, &error, Language_Id::English)) << error;
    EXPECT_EQ(setup.job.command, FIRMWARE_COMMAND);
    EXPECT_EQ(setup.job.variant, "custom");
    EXPECT_EQ(setup.job.start, START_CUSTOM_FIRMWARE);
    EXPECT_EQ(setup.job.custom_version, p8::CUSTOM_FIRMWARE_VERSION);
    // A firmware job has no configuration to write, so `meant` is empty even though the previous
    // read had filled it.
    EXPECT_FALSE(setup.job.meant);
    EXPECT_EQ(setup.job.socket_alarm, 0);
}

// "profile" and "record" as written are found from the setup's folder, wherever the program
// runs; a path from the root stays as it is.
TEST_F(Setup_Test, RelativePathsAreFoundFromTheSetupsFolder)
{
    // The setup lives in a subfolder, so paths found from the setup's folder differ from paths
    // found from the test's folder.
    fs::create_directories(folder / "line2");
    Profile profile;
    profile.delay_a = 111;
    Write(folder / "line2" / "relay-111.json", Profile_Text(profile));
    Json text = Valid();
    // The profile is named relative to the setup, with `verify` false, so the read must load the
    // file from line2.
    text["job"] = {{"command", "write-config"}, {"profile", "relay-111.json"}, {"verify", false}};
    Write(folder / "line2" / "setup.json", text.dump(2));
    Production_Setup setup;
    std::string error;
    ASSERT_TRUE(Read_Setup(dir + "/line2/setup.json", &setup, &error, Language_Id::English)) << error;
    // profile_path keeps the text as written, and profile_file is the path actually read. For
    // example, setup in dir/line2 plus "relay-111.json" gives dir/line2/relay-111.json.
    EXPECT_EQ(setup.profile_path, "relay-111.json");
    EXPECT_EQ(setup.profile_file, dir + "/line2/relay-111.json");
    ASSERT_TRUE(setup.job.meant);
    // The 111 comes from the profile file on disk, since the job has no inline config.
    EXPECT_EQ(setup.job.meant->delay_a, 111);
    EXPECT_FALSE(setup.job.verify);
    EXPECT_EQ(setup.record, "records/line2.jsonl");
    // The record follows the same rule: "records/line2.jsonl" beside dir/line2/setup.json gives
    // dir/line2/records/line2.jsonl.
    EXPECT_EQ(setup.record_file, dir + "/line2/records/line2.jsonl");

    // The profile beside the program's folder is not the one the setup means.
    Write(folder / "relay-111.json", "{}");
    // Found from dir/line2, "../relay-111.json" names the file just written in dir.
    text["job"]["profile"] = "../relay-111.json";
    // A path from the root; it must come back unchanged as record_file.
    text["record"] = dir + "/records/all.jsonl";
    Write(folder / "line2" / "setup.json", text.dump(2));
    EXPECT_FALSE(Read_Setup(dir + "/line2/setup.json", &setup, &error, Language_Id::English));
    // The path in the message is line2/../relay-111.json, joined but not shortened.
    EXPECT_NE(error.find("job.profile: " + dir + "/line2/../relay-111.json is not a valid configuration file"),
              std::string::npos)
        << error;
    // The same file now holds a valid profile, so the same setup text reads.
    Write(folder / "relay-111.json", Profile_Text(profile));
    ASSERT_TRUE(Read_Setup(dir + "/line2/setup.json", &setup, &error, Language_Id::English)) << error;
    EXPECT_EQ(setup.record_file, dir + "/records/all.jsonl");
}

// A setup held in memory (as a dialog edits it) is checked as its file would be read: the same
// place and words, a relative profile found from the folder of the file it would be.
TEST_F(Setup_Test, ASetupInMemoryIsCheckedAsItsFileWouldBeRead)
{
    // The setup file read first is the one the in-memory checks are measured against. Check_Setup
    // takes the path the file would have, so relative paths are found from it.
    fs::create_directories(folder / "line2");
    Profile profile;
    profile.delay_a = 111;
    Write(folder / "line2" / "relay-111.json", Profile_Text(profile));
    Write(folder / "line2" / "setup.json", Valid().dump());
    Production_Setup good;
    std::string error;
    ASSERT_TRUE(Read_Setup(dir + "/line2/setup.json", &good, &error, Language_Id::English)) << error;
    // A value put in `place` first; a passing check leaves it as it is.
    std::string place = "unchanged";
    EXPECT_TRUE(Check_Setup(good, dir + "/line2/setup.json", &place, &error, Language_Id::English));
    EXPECT_EQ(place, "unchanged");

    // `place` is the key path Check_Setup reports on its own; `what` is the start of its message,
    // which here does not include the path.
    const struct
    {
        const char* name;
        std::function<void(Production_Setup&)> change;
        const char* place;
        const char* what;
    } cases[] = {
        {"a slot's name too long", [](Production_Setup& s) { s.slots[0].name = "ABCDEFGHI"; }, "slots[0].name",
         "must be 1 to 8 printable ASCII characters (letters, digits, marks; no blank at either end)"},
        {"two slots on one port", [](Production_Setup& s) { s.slots[1].port = "COM7"; }, "slots[1].port",
         "the same port as slots[0].port"},
        {"no slot", [](Production_Setup& s) { s.slots.clear(); }, "slots", "must hold 1 to 16 slots"},
        {"a name of two lines", [](Production_Setup& s) { s.name = "Line 2\nLine 3"; }, "name",
         "must be one line of text, not empty"},
        {"an alarm out of range", [](Production_Setup& s) { s.socket_alarm = SOCKET_ALARM_MAX_FAILURES + 1; },
         "socket_alarm", "must be 0 to 100"},
        {"an image that is none",
         [](Production_Setup& s) {
             // A firmware job made by Firmware_Job, whose variant is then changed to one with no
             // image.
             s.job = *Firmware_Job("quick");
             s.job.variant = "slow";
         },
         "job.image", "must be one of "},
    };
    // Each case changes a fresh copy of `good`, so exactly one thing is wrong.
    for (const auto& c : cases)
    {
        Production_Setup setup = good;
        c.change(setup);
        EXPECT_FALSE(Check_Setup(setup, dir + "/line2/setup.json", &place, &error, Language_Id::English)) << c.name;
        EXPECT_EQ(place, c.place) << c.name;
        // rfind with a start of 0 matches only at the beginning, so this checks that the message
        // starts with `what`. The image case gives only the first words, not the list of names.
        EXPECT_EQ(error.rfind(c.what, 0), 0u) << c.name << ": " << error;
    }

    // A profile named from the setup's folder: there where the setup would be, not elsewhere.
    Production_Setup named = good;
    // `named` still holds good's inline config. Only the profile path is added, and its file
    // exists in line2 alone.
    named.profile_path = "relay-111.json";
    EXPECT_TRUE(Check_Setup(named, dir + "/line2/setup.json", &place, &error, Language_Id::English)) << error;
    // Found from dir, the same name means dir/relay-111.json, which this test never writes, so the
    // check fails at job.profile and names that path.
    EXPECT_FALSE(Check_Setup(named, dir + "/setup.json", &place, &error, Language_Id::English));
    EXPECT_EQ(place, "job.profile");
    EXPECT_NE(error.find(dir + "/relay-111.json"), std::string::npos) << error;
}

// A slot's short name, the one rule the file's reader and the window share.
TEST(Station_Name, IsOneToEightPrintableAsciiWithNoBlankAtAnEnd)
{
    // Inner blanks and marks such as ~ and ! are taken. Empty text, nine characters, a blank or
    // tab at either end, and bytes above 0x7F are refused.
    const std::pair<const char*, bool> cases[] = {
        {"A1", true},   {"ABCDEFGH", true}, {"A B", true},  {"~!", true},       {"", false},
        {"ABCDEFGHI", false}, {" A", false}, {"A ", false}, {"A\t", false}, {"\xE7\x94\xB2", false},
    };
    // The name is printed after a failed expectation, so the log shows which one broke the rule.
    for (const auto& [name, is] : cases)
        EXPECT_EQ(Is_Station_Name(name), is) << name;
}

// What is written reads back the same, for each kind of job, and is the text an operator
// reads and diffs: the keys in their order, a key a line.
TEST_F(Setup_Test, AWrittenSetupReadsBackTheSame)
{
    // A profile file for the named-profile job to read. Its delay of 111 is what that job's
    // `meant` must hold.
    Profile profile;
    profile.delay_a = 111;
    Write(folder / "relay-111.json", Profile_Text(profile));
    Json inline_config = Valid();
    // Only the inline job carries a supervisor hash, so the loop covers a setup both with and
    // without one.
    inline_config["supervisor"] = Supervisor_Hash();
    Json named_profile = Valid();
    named_profile["job"] = {{"command", "write-config"}, {"profile", "relay-111.json"}, {"verify", true}};
    Json firmware = Valid();
    firmware["job"] = {{"command", "firmware"}, {"image", "quick"}};
    // A single slot whose port is a path rather than a COM name. No file is created at that path,
    // and the setup still reads and writes.
    firmware["slots"] = {{{"name", "A1"}, {"port", dir + "/socket-a"}}};
    // An alarm of 0, so a zero value is also written back and read back.
    firmware["socket_alarm"] = 0;
    // Each setup is read from first.json, written to second.json and read again; every field of
    // the two reads must agree.
    for (const Json& text : {inline_config, named_profile, firmware})
    {
        Write(folder / "first.json", text.dump());
        Production_Setup first;
        std::string error;
        ASSERT_TRUE(Read_Setup(dir + "/first.json", &first, &error, Language_Id::English)) << error;
        ASSERT_TRUE(Write_Setup(dir + "/second.json", first, &error)) << error;
        // The file Write_Setup writes holds exactly the text of Setup_Text for the same setup.
        EXPECT_EQ(Content(folder / "second.json"), Setup_Text(first));
        Production_Setup second;
        ASSERT_TRUE(Read_Setup(dir + "/second.json", &second, &error, Language_Id::English)) << error;
        EXPECT_EQ(second.name, first.name);
        EXPECT_EQ(second.job.command, first.job.command);
        EXPECT_EQ(second.job.variant, first.job.variant);
        EXPECT_EQ(second.job.start, first.job.start);
        EXPECT_EQ(second.job.custom_version, first.job.custom_version);
        // Both reads have a configuration, or neither does. For the firmware job, neither does.
        EXPECT_EQ(second.job.meant.has_value(), first.job.meant.has_value());
        if (first.job.meant && second.job.meant)
        {
            // An empty result from Config_Differences means the two configurations agree on every
            // key.
            EXPECT_EQ(Config_Differences(*second.job.meant, *first.job.meant, Language_Id::English), "");
        }
        EXPECT_EQ(second.job.verify, first.job.verify);
        EXPECT_EQ(second.job.repeat, first.job.repeat);
        EXPECT_EQ(second.job.setup, first.job.setup);
        EXPECT_EQ(second.job.socket_alarm, first.job.socket_alarm);
        EXPECT_EQ(second.profile_path, first.profile_path);
        EXPECT_EQ(second.profile_file, first.profile_file);
        ASSERT_EQ(second.slots.size(), first.slots.size());
        for (size_t i = 0; i < first.slots.size(); ++i)
        {
            EXPECT_EQ(second.slots[i].name, first.slots[i].name);
            EXPECT_EQ(second.slots[i].port, first.slots[i].port);
        }
        EXPECT_EQ(second.record, first.record);
        EXPECT_EQ(second.record_file, first.record_file);
        EXPECT_EQ(second.socket_alarm, first.socket_alarm);
        // The hash comes back exactly as given. When the source had no supervisor key, it comes
        // back empty.
        EXPECT_EQ(second.supervisor, text.value("supervisor", ""));
        // The written form is stable: a setup read back from its own text produces the same text
        // again.
        EXPECT_EQ(Setup_Text(second), Setup_Text(first));
    }

    // The text itself, the profile named as it was written.
    Write(folder / "first.json", named_profile.dump());
    Production_Setup setup;
    std::string error;
    ASSERT_TRUE(Read_Setup(dir + "/first.json", &setup, &error, Language_Id::English)) << error;
    // Keys come in a fixed order (name, job, slots, record, socket_alarm), indented by two spaces,
    // one key per line, with a newline at the end. Default sounds and no supervisor add no line.
    EXPECT_EQ(Setup_Text(setup), R"({
  "name": "Line 2, delay 111",
  "job": {
    "command": "write-config",
    "profile": "relay-111.json",
    "verify": true
  },
  "slots": [
    {
      "name": "A1",
      "port": "COM7"
    },
    {
      "name": "A2",
      "port": "COM8"
    }
  ],
  "record": "records/line2.jsonl",
  "socket_alarm": 3
}
)") << "no supervisor key when the setup holds none";

    // The hash last, as it was read; a setup without one reads back without one.
    named_profile["supervisor"] = Supervisor_Hash();
    // The same named-profile setup, now with a hash, to check where the hash is written.
    Write(folder / "first.json", named_profile.dump());
    ASSERT_TRUE(Read_Setup(dir + "/first.json", &setup, &error, Language_Id::English)) << error;
    EXPECT_EQ(setup.supervisor, Supervisor_Hash());
    const std::string text = Setup_Text(setup);
    // The text from the socket_alarm line to the end shows that supervisor comes right after it
    // and closes the object.
    EXPECT_EQ(text.substr(text.rfind("  \"socket_alarm\"")),
              "  \"socket_alarm\": 3,\n  \"supervisor\": \"" + Supervisor_Hash() + "\"\n}\n");
    // The setup is written with the hash cleared and read back, to show the key does not come back
    // on its own.
    setup.supervisor.clear();
    ASSERT_TRUE(Write_Setup(dir + "/second.json", setup, &error)) << error;
    ASSERT_TRUE(Read_Setup(dir + "/second.json", &setup, &error, Language_Id::English)) << error;
    EXPECT_EQ(setup.supervisor, "");
}
// The sounds' switches: each left out keeps its default (a failed module and the socket alarm
// heard, a pass not), each given is kept, and a written setup holds them again; a setup whose
// switches are the defaults is written without the key, as it was before they were a choice.
TEST_F(Setup_Test, TheSoundsSwitchesReadAndWriteBackWithTheirDefaults)
{
    // Each case gives a sounds key, or leaves it out, and lists the three switches expected after
    // reading, plus whether Setup_Text writes the key.
    const struct
    {
        const char* name;
        Json sounds; // null: the key left out
        // Expected switch values after the read; the defaults are failed and alarm on, pass off.
        bool failed, alarm, pass;
        // Whether the written text has a sounds key. It is false whenever all three switches equal
        // their defaults, even when the key was given.
        bool written;
    } cases[] = {
        {"left out", nullptr, true, true, false, false},
        {"empty", Json::object(), true, true, false, false},
        {"the defaults given", {{"failed", true}, {"alarm", true}, {"pass", false}}, true, true, false, false},
        {"a pass heard", {{"pass", true}}, true, true, true, true},
        {"all silent", {{"failed", false}, {"alarm", false}, {"pass", false}}, false, false, false, true},
        {"only the alarm", {{"failed", false}}, false, true, false, true},
    };
    for (const auto& c : cases)
    {
        Json text = Valid();
        // A null `sounds` means the key is not added at all, which is different from the empty
        // object in the second case.
        if (!c.sounds.is_null())
            text["sounds"] = c.sounds;
        Write(folder / "first.json", text.dump(2));
        Production_Setup first;
        std::string error;
        ASSERT_TRUE(Read_Setup(dir + "/first.json", &first, &error, Language_Id::English)) << c.name << ": " << error;
        EXPECT_EQ(first.sounds.failed, c.failed) << c.name;
        EXPECT_EQ(first.sounds.alarm, c.alarm) << c.name;
        EXPECT_EQ(first.sounds.pass, c.pass) << c.name;

        // The written text is parsed again, so the check is on keys and values, not on layout.
        const Json written = Json::parse(Setup_Text(first));
        EXPECT_EQ(written.contains("sounds"), c.written) << c.name;
        if (c.written)
        {
            // When the key is written, it is the object's last member and spells out all three
            // switches, even if the source gave only one.
            EXPECT_EQ(written.back(), Json({{"failed", c.failed}, {"alarm", c.alarm}, {"pass", c.pass}}))
                << c.name << ": the last key, every switch spelt out";
        }
        ASSERT_TRUE(Write_Setup(dir + "/second.json", first, &error)) << error;
        Production_Setup second;
        ASSERT_TRUE(Read_Setup(dir + "/second.json", &second, &error, Language_Id::English)) << c.name << ": " << error;
        // The switches survive a write and a second read, whether the key was written or left out.
        EXPECT_EQ(second.sounds, first.sounds) << c.name;
    }
}
} // namespace

namespace
{
// A record that is a file the setup reads would be destroyed by its first line: refused when
// the setup is read, under any spelling (the name itself, "./", a folder's way round, a link),
// naming the record and the file it would destroy. A record elsewhere reads.
TEST_F(Setup_Test, ARecordThatIsAFileTheSetupReadsIsRefused)
{
    // The setup, its profile and two links sit in one folder, so every case's record is resolved
    // from that folder.
    fs::create_directories(folder / "line2");
    Profile profile;
    profile.delay_a = 111;
    Write(folder / "line2" / "relay-111.json", Profile_Text(profile));
    // A link, ending in .jsonl, that points to the setup file itself.
    fs::create_symlink(folder / "line2" / "setup.json", folder / "line2" / "setup-link.jsonl");
    // A link that points to the profile the job names.
    fs::create_symlink(folder / "line2" / "relay-111.json", folder / "line2" / "profile-link.jsonl");
    const struct
    {
        const char* record;
        const char* what; // empty: it reads
    } cases[] = {
        {"setup.json", "the same file as the setup itself"},
        {"./setup.json", "the same file as the setup itself"},
        {"../line2/setup.json", "the same file as the setup itself"},
        {"setup-link.jsonl", "the same file as the setup itself"},
        {"relay-111.json", "the same file as job.profile"},
        {"profile-link.jsonl", "the same file as job.profile"},
        {"setup.jsonl", ""},
    };
    // Each case writes the setup again, with the same job and only the record changed.
    for (const auto& c : cases)
    {
        Json text = Valid();
        // A named profile, so a record can clash with the profile file as well as with the setup
        // file.
        text["job"] = {{"command", "write-config"}, {"profile", "relay-111.json"}, {"verify", false}};
        text["record"] = c.record;
        const std::string file = dir + "/line2/setup.json";
        Write(file, text.dump(2));
        // The file's bytes before reading, to show that reading writes nothing to any file, even
        // when the record names it.
        const std::string before = Content(file);
        Production_Setup setup;
        std::string error;
        const bool read = Read_Setup(file, &setup, &error, Language_Id::English);
        // Only the case with an empty `what` may read; the others must fail.
        EXPECT_EQ(read, std::string(c.what).empty()) << c.record << ": " << error;
        if (!read)
        {
            // The message ends one way when the record is the setup and another way when it is the
            // profile. The choice is made by whether `what` mentions the setup.
            EXPECT_EQ(error, file + " is not a valid production setup: record: " + c.what +
                                 (std::string(c.what).find("setup") != std::string::npos
                                      ? ": its lines would destroy the setup"
                                      : ": its lines would destroy that file"))
                << c.record;
        }
        // The bytes are unchanged in every case, whether or not the read succeeded.
        EXPECT_EQ(Content(file), before) << c.record;
    }
    // A setup about to be saved where its record is: refused before it is written.
    Json text = Valid();
    // A record that clashes with nothing where the setup now is, so this file reads.
    text["record"] = "new.json";
    Write(folder / "line2" / "setup.json", text.dump(2));
    Production_Setup setup;
    std::string error;
    ASSERT_TRUE(Read_Setup(dir + "/line2/setup.json", &setup, &error, Language_Id::English)) << error;
    std::string place;
    // The setup would be saved as line2/new.json, which is where its record points. No file exists
    // there, so the clash is found from the paths alone.
    EXPECT_FALSE(Check_Setup(setup, dir + "/line2/new.json", &place, &error, Language_Id::English));
    EXPECT_EQ(place, "record");
}

// The setup's digest is that of its file's bytes: the record's setup and start lines carry it,
// so an edited setup under the same name is told apart.
TEST_F(Setup_Test, TheSetupKnowsTheDigestOfItsFile)
{
    // The exact bytes written, with two-space indentation. The digest is taken of these bytes, not
    // of a form the reader rebuilds.
    const std::string text = Valid().dump(2);
    Write(folder / "setup.json", text);
    Production_Setup setup;
    std::string error;
    ASSERT_TRUE(Read_Setup(dir + "/setup.json", &setup, &error, Language_Id::English)) << error;
    // file_sha256 is the hex digest from Sha256_Hex of the whole file.
    EXPECT_EQ(setup.file_sha256, Sha256_Hex(text.data(), text.size()));
    // The job carries the same digest as the setup.
    EXPECT_EQ(setup.job.setup_sha256, setup.file_sha256);
}

// The supervisor password changes its key and nothing else: a setup the tool wrote differs by
// that line alone, one written by hand keeps every key and value; a setup changed on the disk
// since it was opened is refused and left as it is, never written back from memory.
TEST_F(Setup_Test, ThePasswordChangesItsKeyAloneAndOnlyInTheFileThatWasOpened)
{
    // The setup is read, written back by the tool and read again, so the file is in the tool's own
    // layout and file_sha256 is the digest of that text.
    const std::string file = dir + "/setup.json";
    Production_Setup setup;
    std::string error;
    Write(file, Valid().dump(2));
    ASSERT_TRUE(Read_Setup(file, &setup, &error, Language_Id::English)) << error;
    ASSERT_TRUE(Write_Setup(file, setup, &error)) << error;
    ASSERT_TRUE(Read_Setup(file, &setup, &error, Language_Id::English)) << error;
    const std::string before = Content(file);

    std::string written;
    // Takes the digest the caller last saw and the new hash. On success, it puts the digest of the
    // newly written file in `written`.
    ASSERT_TRUE(Set_Setup_Supervisor(file, setup.file_sha256, Supervisor_Hash(), &written, &error,
                                     Language_Id::English))
        << error;
    const std::string after = Content(file);
    // The tool's text ends with `: 3`, a newline, `}` and a newline. Removing those last three
    // characters and adding a comma, the supervisor line and the closing brace gives the expected
    // file: one key added at the end and nothing else changed.
    EXPECT_EQ(after, before.substr(0, before.size() - 3) + ",\n  \"supervisor\": \"" + Supervisor_Hash() + "\"\n}\n");
    // The returned digest matches the new bytes, so it can be passed to the next call as the state
    // last seen.
    EXPECT_EQ(written, Sha256_Hex(after.data(), after.size()));
    // Again, the key in its place.
    ASSERT_TRUE(Set_Setup_Supervisor(file, written, Supervisor_Hash("700000"), &written, &error, Language_Id::English))
        << error;
    const std::string again = Content(file);
    // 700000 has as many digits as 600000, so the same size means the key was replaced where it
    // was, not added a second time.
    EXPECT_EQ(again.size(), after.size());
    EXPECT_NE(again.find("pbkdf2-sha256$700000$"), std::string::npos);

    // Changed since it was opened (a name edited by hand): refused, the edit kept.
    Production_Setup opened;
    // `opened` records the digest before the hand edit that follows.
    ASSERT_TRUE(Read_Setup(file, &opened, &error, Language_Id::English)) << error;
    Json edited = Json::parse(again);
    edited["name"] = "Line 3";
    // Four-space indentation and a new name, so the file's bytes no longer match the digest in
    // `opened`.
    Write(file, edited.dump(4));
    const std::string by_hand = Content(file);
    EXPECT_FALSE(Set_Setup_Supervisor(file, opened.file_sha256, Supervisor_Hash(), &written, &error,
                                      Language_Id::English));
    // The refusal explains that setting the password now would undo the hand edit.
    EXPECT_EQ(error, file + " has changed since it was opened: open it again, then set the password (the changes "
                            "would otherwise be undone)");
    // After the refusal, the hand-edited bytes are still on disk.
    EXPECT_EQ(Content(file), by_hand);
    // Opened again, its own layout aside, every key and value stays.
    ASSERT_TRUE(Read_Setup(file, &opened, &error, Language_Id::English)) << error;
    ASSERT_TRUE(Set_Setup_Supervisor(file, opened.file_sha256, Supervisor_Hash(), &written, &error,
                                     Language_Id::English))
        << error;
    // The parsed result equals the hand edit with only the supervisor value replaced; comparing
    // parsed JSON sets aside the four-space layout.
    Json expected = edited;
    expected["supervisor"] = Supervisor_Hash();
    EXPECT_EQ(Json::parse(Content(file)), expected);
}

// A setup saved into another folder keeps naming the same profile and record: relative paths
// are rewritten from the new folder, whole paths stay, and a save in the same folder changes
// nothing.
TEST(Setup_Moved, RelativePathsStillNameTheSameFiles)
{
    // Only the two relative paths are set. Setup_Moved works on these path strings, and this test
    // writes no files.
    Production_Setup setup;
    setup.profile_path = "relay-111.json";
    setup.record = "records/line2.jsonl";
    const struct
    {
        // The path the setup was saved at, the path it moves to, and the profile and record
        // expected after the move.
        const char* from;
        const char* to;
        const char* profile;
        const char* record;
    } cases[] = {
        {"/lines/2/setup.json", "/lines/2/copy.json", "relay-111.json", "records/line2.jsonl"},
        {"/lines/2/setup.json", "/lines/3/setup.json", "../2/relay-111.json", "../2/records/line2.jsonl"},
        {"/lines/2/setup.json", "/lines/2/old/setup.json", "../relay-111.json", "../records/line2.jsonl"},
        {"/lines/2/setup.json", "/setup.json", "lines/2/relay-111.json", "lines/2/records/line2.jsonl"},
        {"", "/lines/3/setup.json", "relay-111.json", "records/line2.jsonl"},
    };
    // Going up to the root gives lines/2/...; moving to a sibling folder gives ../2/...; a
    // same-folder save or an empty `from` changes nothing.
    for (const auto& c : cases)
    {
        const Production_Setup moved = Setup_Moved(setup, c.from, c.to);
        EXPECT_EQ(moved.profile_path, c.profile) << c.from << " -> " << c.to;
        EXPECT_EQ(moved.record, c.record) << c.from << " -> " << c.to;
    }
    Production_Setup whole = setup;
    // A record path from the root keeps naming the same file wherever the setup moves, so it is
    // left as written.
    whole.record = "/var/records/line2.jsonl";
    EXPECT_EQ(Setup_Moved(whole, "/lines/2/setup.json", "/lines/3/setup.json").record, "/var/records/line2.jsonl");
}
} // namespace
