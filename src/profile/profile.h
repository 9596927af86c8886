#pragma once
// A profile: the configuration as a file, one JSON object with the window's fields, read and
// written by the window (File menu) and the command-line tool (--in, --out) alike, so that a
// file saved by one loads in the other byte for byte. Checked with the window's checks and
// messages before anything is sent.
//
//   {"input_polarity": 1, "output_polarity": 2, "mode": "1003", "time_base_a": 3,
//    "delay_a": 5, "time_base_c": 0, "delay_c": 999, "loop_l": 10, "clock_calibration": 50}
//
// Time bases are indexes 0..7 in the order of the window's time-base list; mode is the
// four-digit code text. No wxWidgets, and no JSON library in this header: the window does
// not need one (profile/profile_json.h has the object for the command-line tool's output).

#include <cstddef>
#include <string>
#include <vector>

#include "protocol/config_block.h"
#include "protocol/texts.h"

struct Profile
{
    // The values a fresh window shows.
    int input_polarity = 0;
    int output_polarity = 0;
    std::string mode = "1000";
    int time_base_a = 2;
    int delay_a = 10;
    int time_base_c = 2;
    int delay_c = 5;
    int loop_l = 0;
    int clock_calibration = 50;
};

// The keys, in the order they are written.
const std::vector<std::string>& Config_Keys();

// Reads a JSON text that must be one object with exactly the keys above (in any order),
// numbers as whole numbers and mode as a text; a leading byte-order mark is allowed. False
// with *error naming what is wrong (the key, the type, or that the text is not such an
// object); *config is then unchanged.
bool Parse_Config_Json(const std::string& text, Profile* config, std::string* error, Language_Id language);

// Applies one "KEY=VALUE" to *config (a number as JSON writes it); false with *error for an
// unknown key or a value that is not of the key's type.
bool Apply_Config_Setting(const std::string& setting, Profile* config, std::string* error, Language_Id language);

// The window's checks in the window's order, plus the ranges the window's lists impose and a
// mode that is in the catalogue: 0 when the configuration may be written; otherwise a result
// code (Result::Choice_Range for a list value the window could not hold) and, in *message, the
// text to show (the window's own for the checks it makes). *key, when given, names the key
// that failed.
int Check_Config(const Profile& config, std::string* message, Language_Id language, std::string* key = nullptr);

// The parameters to merge into the module's configuration (after Check_Config passed).
Config_Parameters Config_Parameters_Of(const Profile& config);

// What a copy read back holds, as the window shows it.
Profile Config_Of_Block(const Config_Block& block);

// The profile of what the window's controls hold (as Write Configs would write them): the
// mode as its four-digit code.
Profile Profile_Of_Parameters(const Config_Parameters& parameters);

// A mode code as the catalogue and the file write it: four digits, leading zeros kept.
std::string Mode_Code_Text(int code);

// The file's text: the object above on one line, its keys in that order, and a line feed.
std::string Profile_Text(const Profile& config);

// The most a profile file may hold: a configuration is a few hundred bytes. A larger file (or
// an endless one, such as a device) is refused once this much has been read.
constexpr size_t PROFILE_MAX_BYTES = 64 * 1024;

// Reads the file (a path as the system spells it; UTF-8 on Windows) into *config with
// Parse_Config_Json; *config is changed only on Ok, *error set only for Invalid
// (Parse_Config_Json's reason, or a file larger than PROFILE_MAX_BYTES). The caller still runs
// Check_Config.
enum class Profile_Read
{
    Ok,
    Unreadable, // the file could not be opened or read
    Invalid,
};
Profile_Read Read_Profile(const std::string& path, Profile* config, std::string* error, Language_Id language);

// Writes Profile_Text to the file through the system's safe replace: a failure leaves the old
// file whole. False with *error, the system's reason.
bool Write_Profile(const std::string& path, const Profile& config, std::string* error);

// Every field in which `read` differs from `meant`, as "key meant M, read R", joined with "; ";
// empty when they agree.
std::string Config_Differences(const Profile& meant, const Profile& read, Language_Id language);
