/*
 * Converts the command-line tool's configuration between JSON text, KEY=VALUE settings, the
 * engine's parameters and a block read back from the module. The Keys table ties each JSON key to
 * its integer member of Cli_Config through a member pointer, so parsing, setting, writing and
 * comparing all walk one list in one order; "mode" alone has a null field and each caller handles
 * it as text. A configuration is parsed or built from settings, then passed through Check_Config,
 * and only then turned into parameters with Config_Parameters_Of. Config_Of_Block and
 * Config_Differences serve the comparison after a read-back.
 */
#include "cli/cli_config.h"

#include <climits>
#include <cstdio>
#include <set>

#include "protocol/results.h"
#include "protocol/config_values.h"
#include "protocol/delay_modes.h"

namespace
{
// The messages that belong to the command-line tool alone.
std::string Say(bool chinese, const char* zh, const char* en, const std::string& a = {}, const std::string& b = {})
{
    std::string text;
    for (const char* p = chinese ? zh : en; *p; ++p)
    {
        // Only "%1" and "%2" are replaced, by a and b; a lone '%' or "%3" is copied as it stands.
        // The extra ++p skips the digit, so the loop's own ++p moves past the whole placeholder.
        if (p[0] == '%' && (p[1] == '1' || p[1] == '2'))
        {
            text += p[1] == '1' ? a : b;
            ++p;
        }
        else
            text += *p;
    }
    return text;
}

// Every key of the configuration in the order it is written, with its field; "mode", the one
// text, has none.
const struct Config_Key
{
    const char* key;
    int Cli_Config::*field;
} Keys[] = {
    {"input_polarity", &Cli_Config::input_polarity},
    {"output_polarity", &Cli_Config::output_polarity},
    {"mode", nullptr},
    {"time_base_a", &Cli_Config::time_base_a},
    {"delay_a", &Cli_Config::delay_a},
    {"time_base_c", &Cli_Config::time_base_c},
    {"delay_c", &Cli_Config::delay_c},
    {"loop_l", &Cli_Config::loop_l},
    {"clock_calibration", &Cli_Config::clock_calibration},
};

// Returns a pointer into *config for a numeric key. It returns null both for "mode" (its null
// field is skipped) and for any unknown key; Parse_Config_Json handles "mode" before calling this,
// so null always means unknown there.
int* Number_Field(Cli_Config* config, const std::string& key)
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
    // Unsigned is tested first because an unsigned JSON value above LLONG_MAX could not be read as
    // long long. For example, 5000000000 is stored as INT_MAX.
    if (value.is_number_unsigned())
    {
        const auto n = value.get<unsigned long long>();
        *number = n > static_cast<unsigned long long>(INT_MAX) ? INT_MAX : static_cast<int>(n);
        return true;
    }
    // Fractions, texts, booleans, null and a discarded parse all end here with false.
    if (!value.is_number_integer())
        return false;
    const auto n = value.get<long long>();
    *number = n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : static_cast<int>(n);
    return true;
}

// A linear search through every catalogue code, compared as text: "1003" matches, but "1003 " or
// "3" do not.
bool Known_Mode(const std::string& code)
{
    for (int i = 0; i < Delay_Mode_Count(); ++i)
        if (code == Delay_Mode_Code(i))
            return true;
    return false;
}

std::string Check_Message(Result result, bool chinese)
{
    return Result_Text(Code(result), Language_For_Locale(chinese));
}
} // namespace

const std::vector<std::string>& Config_Keys()
{
    // Built once, on the first call, from Keys, so its order is the order Config_Json writes.
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> names;
        for (const Config_Key& k : Keys)
            names.push_back(k.key);
        return names;
    }();
    return keys;
}

bool Parse_Config_Json(const std::string& text, Cli_Config* config, std::string* error, bool chinese)
{
    using json = Json; // keys in the file's order, for the first one that is wrong
    // The parser keeps the last of two equal keys; its callback sees each key of the object.
    std::set<std::string> keys;
    std::string twice;
    // depth 1 limits the check to the top-level object's own keys, so keys inside nested values
    // are ignored. Only the first repeated key is kept for the message. Every key also lands in
    // `keys`, which the check for missing keys uses afterwards; returning true keeps every
    // element.
    const json::parser_callback_t note_key = [&](int depth, json::parse_event_t event, json& parsed) {
        if (event == json::parse_event_t::key && depth == 1 && !keys.insert(parsed.get<std::string>()).second &&
            twice.empty())
            twice = parsed.get<std::string>();
        return true;
    };
    // A byte-order mark (as Windows Notepad saves UTF-8) is skipped by the parser.
    const json document = json::parse(text, note_key, false);
    // With exceptions off, a syntax error gives a discarded value instead of throwing. A top-level
    // array, number or text is refused here too.
    if (document.is_discarded() || !document.is_object())
    {
        *error = Say(chinese, "不是一个 JSON 对象（应为 {\"input_polarity\": 0, ...}）",
                     "not a JSON object (expected {\"input_polarity\": 0, ...})");
        return false;
    }
    // A repeated key is reported before any value is looked at.
    if (!twice.empty())
    {
        *error = Say(chinese, "键 \"%1\" 出现了两次", "key \"%1\" appears twice", twice);
        return false;
    }
    // Values are written into a copy, so an error on any key leaves *config as it was; the copy is
    // assigned only after every check has passed.
    Cli_Config read = *config;
    for (const auto& [key, value] : document.items())
    {
        if (key == "mode")
        {
            if (!value.is_string())
            {
                *error = Say(chinese, "键 \"mode\" 应为四位数字的文本，如 \"1003\"",
                             "key \"mode\" must be a text of four digits, such as \"1003\"");
                return false;
            }
            // Any text is taken here; whether it is a catalogue code is left to Check_Config.
            read.mode = value.get<std::string>();
            continue;
        }
        int* field = Number_Field(&read, key);
        if (!field)
        {
            *error = Say(chinese, "未知的键 \"%1\"", "unknown key \"%1\"", key);
            return false;
        }
        // Whole_Number writes straight into the copy's member, saturated to the int range.
        if (!Whole_Number(value, field))
        {
            *error = Say(chinese, "键 \"%1\" 应为整数", "key \"%1\" must be a whole number", key);
            return false;
        }
    }
    // Walked in Config_Keys order, so the first missing key reported is the first in written
    // order, not in the file's order.
    for (const std::string& key : Config_Keys())
        if (!keys.count(key))
        {
            *error = Say(chinese, "缺少键 \"%1\"", "key \"%1\" is missing", key);
            return false;
        }
    *config = read;
    return true;
}

bool Apply_Config_Setting(const std::string& setting, Cli_Config* config, std::string* error, bool chinese)
{
    // Split at the first '=', so "mode=10=3" gives key "mode" and value "10=3".
    const size_t equals = setting.find('=');
    if (equals == std::string::npos)
    {
        *error = Say(chinese, "\"%1\" 不是 KEY=VALUE 形式", "\"%1\" is not KEY=VALUE", setting);
        return false;
    }
    const std::string key = setting.substr(0, equals);
    const std::string value = setting.substr(equals + 1);
    if (key == "mode")
    {
        // The mode text is not checked here; Check_Config does that later.
        config->mode = value;
        return true;
    }
    // A numeric value is parsed as JSON without exceptions. "12" and " 12 " are accepted; "1.5",
    // "abc" and an empty value fail.
    int* field = Number_Field(config, key);
    if (!field)
    {
        *error = Say(chinese, "未知的键 \"%1\"", "unknown key \"%1\"", key);
        return false;
    }
    // The value as a JSON number, as in the file.
    if (!Whole_Number(Json::parse(value, nullptr, false), field))
    {
        *error = Say(chinese, "键 \"%1\" 应为整数", "key \"%1\" must be a whole number", key);
        return false;
    }
    return true;
}

int Check_Config(const Cli_Config& config, std::string* message, bool chinese)
{
    // The window's checks first, on the texts its fields would hold.
    const int check = Check_Config_Texts(std::to_string(config.delay_a), std::to_string(config.delay_c),
                                         std::to_string(config.loop_l), std::to_string(config.clock_calibration),
                                         config.mode);
    // A nonzero check is mapped to a result code by subtracting it from -4. For example, check 2
    // gives -6, and its message is the window's own text.
    if (check)
    {
        *message = Check_Message(Check_Failure(check), chinese);
        return -4 - check;
    }
    // The window's mode field takes its code from the catalogue only.
    if (!Known_Mode(config.mode))
    {
        *message = Check_Message(Result::Mode_Selection, chinese);
        // This runs only after the text checks, so a mode that passed them but is not in the
        // catalogue gets -13.
        return -13;
    }
    // What the window's lists cannot hold.
    const struct
    {
        const char* key;
        int value;
        int highest;
    } choices[] = {{"input_polarity", config.input_polarity, 3},
                   {"output_polarity", config.output_polarity, 3},
                   {"time_base_a", config.time_base_a, CONFIG_TIME_BASE_MAX},
                   {"time_base_c", config.time_base_c, CONFIG_TIME_BASE_MAX}};
    // Bounds are inclusive: polarities 0..3 and time bases 0..CONFIG_TIME_BASE_MAX. The first
    // entry out of range, in the listed order, is named, with -14.
    for (const auto& c : choices)
        if (c.value < 0 || c.value > c.highest)
        {
            *message = Say(chinese, "%1 应在 0 到 %2 之间", "%1 must be 0 to %2", c.key, std::to_string(c.highest));
            return -14;
        }
    return 0;
}

Config_Parameters Config_Parameters_Of(const Cli_Config& config)
{
    Config_Parameters parameters;
    parameters.clock_calibration = config.clock_calibration;
    parameters.input_polarity = config.input_polarity;
    parameters.output_polarity = config.output_polarity;
    // The mode text becomes its number through Config_Text_Value; Check_Config has already
    // accepted it.
    parameters.mode_code = Config_Text_Value(config.mode);
    parameters.time_base_a = config.time_base_a;
    parameters.delay_a = config.delay_a;
    parameters.time_base_c = config.time_base_c;
    parameters.delay_c = config.delay_c;
    parameters.loop_l = config.loop_l;
    return parameters;
}

Cli_Config Config_Of_Block(const Config_Block& block)
{
    const Config_Display shown = Decode_Config_Block(block);
    Cli_Config config;
    config.input_polarity = shown.input_polarity;
    config.output_polarity = shown.output_polarity;
    char mode[16];
    // "%04d" pads to four digits, so 3 becomes "0003". The 16-byte buffer holds any int, even
    // "-2147483648".
    std::snprintf(mode, sizeof mode, "%04d", shown.mode_code);
    config.mode = mode;
    config.time_base_a = shown.time_base_a;
    config.delay_a = shown.delay_a;
    config.time_base_c = shown.time_base_c;
    config.delay_c = shown.delay_c;
    config.loop_l = shown.loop_l;
    config.clock_calibration = shown.clock_calibration;
    return config;
}

Json Config_Json(const Cli_Config& c)
{
    Json object = Json::object();
    // Each numeric key takes its member; the one entry without a field is mode's text.
    for (const Config_Key& k : Keys)
        if (k.field)
            object[k.key] = c.*k.field;
        else
            object[k.key] = c.mode;
    return object;
}

std::string Config_Differences(const Cli_Config& meant, const Cli_Config& read, bool chinese)
{
    const Json a = Config_Json(meant);
    const Json b = Config_Json(read);
    std::string differences;
    for (const std::string& key : Config_Keys())
    {
        // Both sides go through Config_Json, so numbers and the mode compare by one rule. For
        // example, delay_a 5 against 6 adds "delay_a meant 5, read 6". The lambda prints the mode
        // without JSON quotes.
        if (a[key] == b[key])
            continue;
        // The mode as its code, the numbers as they are.
        auto text = [](const Json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); };
        differences += (differences.empty() ? "" : "; ") +
                       Say(chinese, "%1 应为 %2，读回 ", "%1 meant %2, read ", key, text(a[key])) + text(b[key]);
    }
    return differences;
}
