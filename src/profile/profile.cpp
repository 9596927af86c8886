/*
 * Reads, checks and writes a profile of nine keys: the "mode" text and eight whole numbers. The
 * Keys table ties each key to its Profile field and fixes one order, which Config_Json,
 * Config_Keys and Number_Field all follow. A profile comes in from a file, from a JSON object or
 * from one key=value setting, and Check_Config then applies the window's field checks, the mode
 * catalogue and the list ranges. Config_Parameters and decoded Config_Block values carry the mode
 * as a number, which Mode_Code_Text turns back into text.
 */
#include "profile/profile.h"

#include <climits>
#include <cstdio>
#include <set>

#include "platform/replace_file.h"
#include "profile/profile_json.h"
#include "profile/small_file.h"

#include "protocol/results.h"
#include "protocol/texts.h"
#include "protocol/config_values.h"
#include "protocol/delay_modes.h"

namespace
{

// Every key of the configuration in the order it is written, with its field; "mode", the one
// text, has none.
const struct Config_Key
{
    const char* key;
    int Profile::*field;
} Keys[] = {
    {"input_polarity", &Profile::input_polarity},
    {"output_polarity", &Profile::output_polarity},
    {"mode", nullptr},
    {"time_base_a", &Profile::time_base_a},
    {"delay_a", &Profile::delay_a},
    {"time_base_c", &Profile::time_base_c},
    {"delay_c", &Profile::delay_c},
    {"loop_l", &Profile::loop_l},
    {"clock_calibration", &Profile::clock_calibration},
};

// Returns the int member of config that Keys pairs with key, or nullptr both for "mode", which has
// no field, and for an unknown key, so callers test "mode" first.
int* Number_Field(Profile* config, const std::string& key)
{
    for (const Config_Key& k : Keys)
        if (k.field && key == k.key)
            return &(config->*k.field);
    return nullptr;
}

// A whole number of JSON, saturated like the window's fields: a huge number is still out of
// every range. False for anything else (a fraction, a text, ...).
bool Whole_Number(const Json& value, int* number)
{
    // Tested before the signed read, because the parser stores a number without a minus sign as
    // unsigned, and one above LLONG_MAX would not fit a long long. E.g. 3000000000 becomes
    // INT_MAX, and 1.0 is a float, so it returns false.
    if (value.is_number_unsigned())
    {
        const auto n = value.get<unsigned long long>();
        *number = n > static_cast<unsigned long long>(INT_MAX) ? INT_MAX : static_cast<int>(n);
        return true;
    }
    if (!value.is_number_integer())
        return false;
    // E.g. -5000000000 saturates to INT_MIN.
    const auto n = value.get<long long>();
    *number = n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : static_cast<int>(n);
    return true;
}

// The key of a field the window's checks look at.
const char* Key_Of(Config_Field field)
{
    // Delay_Mode, and any value outside the listed cases, fall through to "mode".
    switch (field)
    {
    case Config_Field::Delay_A: return "delay_a";
    case Config_Field::Delay_C: return "delay_c";
    case Config_Field::Loop_L: return "loop_l";
    case Config_Field::Clock_Calibration: return "clock_calibration";
    case Config_Field::Delay_Mode: break;
    }
    return "mode";
}

bool Known_Mode(const std::string& code)
{
    // An exact text match against each catalogue code.
    for (int i = 0; i < Delay_Mode_Count(); ++i)
        if (code == Delay_Mode_Code(i))
            return true;
    return false;
}

} // namespace

const std::vector<std::string>& Config_Keys()
{
    // Built once, on the first call, from Keys, so the list keeps the order that Config_Json
    // writes and that the presence check reports in.
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> names;
        for (const Config_Key& k : Keys)
            names.push_back(k.key);
        return names;
    }();
    return keys;
}

bool Parse_Config_Json(const std::string& text, Profile* config, std::string* error, Language_Id language)
{
    using json = Json; // keys in the file's order, for the first one that is wrong
    // The parser keeps the last of two equal keys; its callback sees each key of the object.
    std::set<std::string> keys;
    std::string twice;
    // Depth 1 is the top-level object only, so equal keys inside a nested value are not counted.
    // Only the first repeated key is kept for the message, and returning true keeps every value.
    const json::parser_callback_t note_key = [&](int depth, json::parse_event_t event, json& parsed) {
        if (event == json::parse_event_t::key && depth == 1 && !keys.insert(parsed.get<std::string>()).second &&
            twice.empty())
            twice = parsed.get<std::string>();
        return true;
    };
    // A byte-order mark (as Windows Notepad saves UTF-8) is skipped by the parser.
    const json document = json::parse(text, note_key, false);
    // The last argument of the parse turns exceptions off, so bad syntax arrives as a discarded
    // value; a top level that is an array or a scalar gets the same message.
    if (document.is_discarded() || !document.is_object())
    {
        *error = Say(language, Text_Id::Cli_Not_A_Json_Object_Expected_Input);
        return false;
    }
    // The document already holds only the last of the equal values, so the file is refused rather
    // than read with one value silently lost.
    if (!twice.empty())
    {
        *error = Say(language, Text_Id::Cli_Key_Appears_Twice, {twice});
        return false;
    }
    return Parse_Config_Object(document, config, error, language);
}

bool Parse_Config_Object(const Json& object, Profile* config, std::string* error, Language_Id language)
{
    if (!object.is_object())
    {
        *error = Say(language, Text_Id::Cli_Not_A_Json_Object_Expected_Input);
        return false;
    }
    // Works on a copy, so a failure at any key leaves *config as it was. Keys come in the file's
    // order, so the first bad one is reported, and an unknown key fails at once.
    Profile read = *config;
    for (const auto& [key, value] : object.items())
    {
        if (key == "mode")
        {
            if (!value.is_string())
            {
                *error = Say(language, Text_Id::Cli_Key_Mode_Must_Be_A_Text);
                return false;
            }
            read.mode = value.get<std::string>();
            continue;
        }
        int* field = Number_Field(&read, key);
        if (!field)
        {
            *error = Say(language, Text_Id::Cli_Unknown_Key, {key});
            return false;
        }
        if (!Whole_Number(value, field))
        {
            *error = Say(language, Text_Id::Cli_Key_Must_Be_A_Whole_Number, {key});
            return false;
        }
    }
    // Presence is tested only after every given key has passed, so {"mode": 5} reports the mode's
    // type, not eight missing numbers. Values already in *config never stand in for a missing key.
    for (const std::string& key : Config_Keys())
        if (!object.contains(key))
        {
            *error = Say(language, Text_Id::Cli_Key_Is_Missing, {key});
            return false;
        }
    *config = read;
    return true;
}

bool Apply_Config_Setting(const std::string& setting, Profile* config, std::string* error, Language_Id language)
{
    // Splits at the first '=', so the value may itself hold '='. "loop_l=" leaves an empty value,
    // which fails the number parse below.
    const size_t equals = setting.find('=');
    if (equals == std::string::npos)
    {
        *error = Say(language, Text_Id::Cli_Is_Not_Key_Value, {setting});
        return false;
    }
    const std::string key = setting.substr(0, equals);
    const std::string value = setting.substr(equals + 1);
    // Any text is taken here, the empty one included, without the catalogue test; Check_Config
    // reports an unknown mode.
    if (key == "mode")
    {
        config->mode = value;
        return true;
    }
    // Written straight into config, with no copy: Whole_Number writes only on success, so a failed
    // setting leaves the field as it was. "delay_a=1e3" fails because the exponent makes it a
    // float.
    int* field = Number_Field(config, key);
    if (!field)
    {
        *error = Say(language, Text_Id::Cli_Unknown_Key, {key});
        return false;
    }
    // The value as a JSON number, as in the file.
    if (!Whole_Number(Json::parse(value, nullptr, false), field))
    {
        *error = Say(language, Text_Id::Cli_Key_Must_Be_A_Whole_Number, {key});
        return false;
    }
    return true;
}

// Returns 0 when all checks pass. Otherwise it returns the code of the first failure, with
// *message set and *key naming its key; a null key is pointed at a local, so the writes below need
// no test.
int Check_Config(const Profile& config, std::string* message, Language_Id language, std::string* key)
{
    std::string ignored;
    if (!key)
        key = &ignored;
    // The window's checks first, on the texts its fields would hold.
    const int check = Check_Config_Texts(std::to_string(config.delay_a), std::to_string(config.delay_c),
                                         std::to_string(config.loop_l), std::to_string(config.clock_calibration),
                                         config.mode);
    // Field_Of_Check and Check_Failure split a non-zero check into a field, which Key_Of turns
    // into its key, and a failure whose Code is returned.
    if (check)
    {
        *key = Key_Of(Field_Of_Check(check));
        *message = Result_Text(Code(Check_Failure(check)), language);
        return Code(Check_Failure(check));
    }
    // The window's mode field takes its code from the catalogue only.
    if (!Known_Mode(config.mode))
    {
        *key = "mode";
        *message = Result_Text(Code(Result::Mode_Selection), language);
        return Code(Result::Mode_Selection);
    }
    // What the window's lists cannot hold.
    const struct
    {
        const char* key;
        int value;
        int highest;
    } choices[] = {{"input_polarity", config.input_polarity, CONFIG_POLARITY_MAX},
                   {"output_polarity", config.output_polarity, CONFIG_POLARITY_MAX},
                   {"time_base_a", config.time_base_a, CONFIG_TIME_BASE_MAX},
                   {"time_base_c", config.time_base_c, CONFIG_TIME_BASE_MAX}};
    // Each value must lie in 0..highest, so -1 or highest plus one fails, and the first such key
    // in this list's order is reported.
    for (const auto& c : choices)
        if (c.value < 0 || c.value > c.highest)
        {
            *key = c.key;
            *message = Say(language, Text_Id::Cli_Must_Be_Zero_To, {c.key, std::to_string(c.highest)});
            return Code(Result::Choice_Range);
        }
    return 0;
}

Config_Parameters Config_Parameters_Of(const Profile& config)
{
    Config_Parameters parameters;
    parameters.clock_calibration = config.clock_calibration;
    parameters.input_polarity = config.input_polarity;
    parameters.output_polarity = config.output_polarity;
    parameters.mode_code = Config_Text_Value(config.mode);
    parameters.time_base_a = config.time_base_a;
    parameters.delay_a = config.delay_a;
    parameters.time_base_c = config.time_base_c;
    parameters.delay_c = config.delay_c;
    parameters.loop_l = config.loop_l;
    return parameters;
}

Profile Config_Of_Block(const Config_Block& block)
{
    const Config_Display shown = Decode_Config_Block(block);
    Profile config;
    config.input_polarity = shown.input_polarity;
    config.output_polarity = shown.output_polarity;
    config.mode = Mode_Code_Text(shown.mode_code);
    config.time_base_a = shown.time_base_a;
    config.delay_a = shown.delay_a;
    config.time_base_c = shown.time_base_c;
    config.delay_c = shown.delay_c;
    config.loop_l = shown.loop_l;
    config.clock_calibration = shown.clock_calibration;
    return config;
}

Profile Profile_Of_Parameters(const Config_Parameters& parameters)
{
    Profile config;
    config.input_polarity = parameters.input_polarity;
    config.output_polarity = parameters.output_polarity;
    config.mode = Mode_Code_Text(parameters.mode_code);
    config.time_base_a = parameters.time_base_a;
    config.delay_a = parameters.delay_a;
    config.time_base_c = parameters.time_base_c;
    config.delay_c = parameters.delay_c;
    config.loop_l = parameters.loop_l;
    config.clock_calibration = parameters.clock_calibration;
    return config;
}

std::string Mode_Code_Text(int code)
{
    char text[16];
    // Zero-padded to at least four characters: 7 gives "0007", 12345 gives "12345" and -5 gives
    // "-005"; 16 bytes hold any int.
    std::snprintf(text, sizeof text, "%04d", code);
    return text;
}

std::string Profile_Text(const Profile& config)
{
    return Json_Line(Config_Json(config)) + "\n";
}

Profile_Read Read_Profile(const std::string& path, Profile* config, std::string* error, Language_Id language)
{
    std::string text;
    // An unreadable file returns without setting *error, leaving its wording to the caller, while
    // an oversized one is Invalid with a message.
    switch (Read_Small_File(path, PROFILE_MAX_BYTES, &text))
    {
    case Small_File::Read:
        break;
    case Small_File::Unreadable:
        return Profile_Read::Unreadable;
    case Small_File::Too_Large:
        *error = Say(language, Text_Id::Profile_Larger_Than, {std::to_string(PROFILE_MAX_BYTES)});
        return Profile_Read::Invalid;
    }
    return Parse_Config_Json(text, config, error, language) ? Profile_Read::Ok : Profile_Read::Invalid;
}

bool Write_Profile(const std::string& path, const Profile& config, std::string* error)
{
    return Replace_File(path, Profile_Text(config), error);
}

Json Config_Json(const Profile& c)
{
    Json object = Json::object();
    // The key with no field gets the mode text and every other key its int; ordered_json keeps
    // insertion order, so the object follows Keys.
    for (const Config_Key& k : Keys)
        if (k.field)
            object[k.key] = c.*k.field;
        else
            object[k.key] = c.mode;
    return object;
}

std::string Config_Differences(const Profile& meant, const Profile& read, Language_Id language)
{
    const Json a = Config_Json(meant);
    const Json b = Config_Json(read);
    std::string differences;
    for (const std::string& key : Config_Keys())
    {
        // Compares key by key in Keys order and skips equal values. E.g. delay_a meant 10 and read
        // as 12 adds the meant-read-back text for delay_a and 10, followed by 12; entries are
        // joined by "; ".
        if (a[key] == b[key])
            continue;
        // The mode as its code, the numbers as they are.
        auto text = [](const Json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); };
        differences += (differences.empty() ? "" : "; ") +
                       Say(language, Text_Id::Cli_Meant_Read_Back, {key, text(a[key])}) + text(b[key]);
    }
    return differences;
}
