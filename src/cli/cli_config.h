#pragma once
// The configuration as the command-line tool reads and writes it: one JSON object with the
// window's fields, checked with the window's checks and messages before anything is sent.
//
//   {"input_polarity": 1, "output_polarity": 2, "mode": "1003", "time_base_a": 3,
//    "delay_a": 5, "time_base_c": 0, "delay_c": 999, "loop_l": 10, "clock_calibration": 50}
//
// Time bases are indexes 0..7 in the order of the window's time-base list; mode is the
// four-digit code text. No wxWidgets.

#include <string>
#include <vector>

#include "cli/json_line.h"
#include "protocol/config_block.h"
#include "protocol/texts.h"

struct Cli_Config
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
bool Parse_Config_Json(const std::string& text, Cli_Config* config, std::string* error, Language_Id language);

// Applies one "KEY=VALUE" to *config (a number as JSON writes it); false with *error for an
// unknown key or a value that is not of the key's type.
bool Apply_Config_Setting(const std::string& setting, Cli_Config* config, std::string* error, Language_Id language);

// The window's checks in the window's order, plus the ranges the window's lists impose and a
// mode that is in the catalogue: 0 when the configuration may be written; otherwise a result
// code (-14 for a list value the window could not hold) and, in *message, the text to show (the
// window's own for the checks it makes).
int Check_Config(const Cli_Config& config, std::string* message, Language_Id language);

// The parameters to merge into the module's configuration (after Check_Config passed).
Config_Parameters Config_Parameters_Of(const Cli_Config& config);

// What a copy read back holds, as the window shows it.
Cli_Config Config_Of_Block(const Config_Block& block);

// The object above, its keys in that order.
Json Config_Json(const Cli_Config& config);

// Every field in which `read` differs from `meant`, as "key meant M, read R", joined with "; ";
// empty when they agree.
std::string Config_Differences(const Cli_Config& meant, const Cli_Config& read, Language_Id language);
