#include "cli/cli_config.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <map>
#include <set>

#include "engine/engine_texts.h"
#include "ops/config_values.h"
#include "ops/delay_modes.h"

namespace
{
// A member of the object: a whole number, a text, or anything else (named for the message).
struct Json_Value
{
    enum Kind
    {
        Number,
        Text,
        Other,
    } kind = Other;
    long long number = 0;
    std::string text;
    const char* other = "";
};

// A strict reader for one flat object; nested values are only recognised to name them.
class Json_Reader
{
public:
    explicit Json_Reader(const std::string& text) : m_text(text) {}

    bool Object(std::vector<std::pair<std::string, Json_Value>>* members)
    {
        Blank();
        if (!Take('{'))
            return false;
        Blank();
        if (Take('}'))
            return Ends();
        for (;;)
        {
            Blank();
            std::string key;
            if (!String(&key))
                return false;
            Blank();
            if (!Take(':'))
                return false;
            Blank();
            Json_Value value;
            if (!Value(&value))
                return false;
            members->emplace_back(key, value);
            Blank();
            if (Take(','))
                continue;
            if (Take('}'))
                return Ends();
            return false;
        }
    }

private:
    bool Ends()
    {
        Blank();
        return m_at == m_text.size();
    }
    void Blank()
    {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\n' ||
                                        m_text[m_at] == '\r'))
            ++m_at;
    }
    bool Take(char c)
    {
        if (m_at < m_text.size() && m_text[m_at] == c)
        {
            ++m_at;
            return true;
        }
        return false;
    }
    bool Word(const char* word)
    {
        const std::string w(word);
        if (m_text.compare(m_at, w.size(), w) != 0)
            return false;
        m_at += w.size();
        return true;
    }
    bool String(std::string* out)
    {
        if (!Take('"'))
            return false;
        while (m_at < m_text.size())
        {
            const char c = m_text[m_at++];
            if (c == '"')
                return true;
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            if (c != '\\')
            {
                *out += c;
                continue;
            }
            if (m_at >= m_text.size())
                return false;
            const char e = m_text[m_at++];
            switch (e)
            {
            case '"': *out += '"'; break;
            case '\\': *out += '\\'; break;
            case '/': *out += '/'; break;
            case 'b': *out += '\b'; break;
            case 'f': *out += '\f'; break;
            case 'n': *out += '\n'; break;
            case 'r': *out += '\r'; break;
            case 't': *out += '\t'; break;
            case 'u':
            {
                if (m_at + 4 > m_text.size())
                    return false;
                unsigned code = 0;
                for (int i = 0; i < 4; ++i)
                {
                    const char h = m_text[m_at++];
                    if (!std::isxdigit(static_cast<unsigned char>(h)))
                        return false;
                    code = code * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(h))
                                                                 ? h - '0'
                                                                 : (std::tolower(h) - 'a' + 10));
                }
                // Keys and mode codes are ASCII: anything else only has to be kept apart.
                *out += code < 0x80 ? static_cast<char>(code) : '?';
                break;
            }
            default: return false;
            }
        }
        return false;
    }
    bool Value(Json_Value* value)
    {
        if (m_at >= m_text.size())
            return false;
        const char c = m_text[m_at];
        if (c == '"')
        {
            value->kind = Json_Value::Text;
            return String(&value->text);
        }
        if (c == '-' || std::isdigit(static_cast<unsigned char>(c)))
            return Number(value);
        value->kind = Json_Value::Other;
        if (Word("true") || Word("false"))
        {
            value->other = "true/false";
            return true;
        }
        if (Word("null"))
        {
            value->other = "null";
            return true;
        }
        if (c == '{' || c == '[')
        {
            value->other = c == '{' ? "an object" : "a list";
            return Skip_Nested();
        }
        return false;
    }
    bool Number(Json_Value* value)
    {
        const size_t start = m_at;
        Take('-');
        if (m_at >= m_text.size() || !std::isdigit(static_cast<unsigned char>(m_text[m_at])))
            return false;
        while (m_at < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[m_at])))
            ++m_at;
        bool whole = true;
        if (Take('.'))
        {
            whole = false;
            while (m_at < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[m_at])))
                ++m_at;
        }
        if (m_at < m_text.size() && (m_text[m_at] == 'e' || m_text[m_at] == 'E'))
        {
            whole = false;
            ++m_at;
            if (!Take('+'))
                Take('-');
            while (m_at < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[m_at])))
                ++m_at;
        }
        const std::string digits = m_text.substr(start, m_at - start);
        if (!whole)
        {
            value->kind = Json_Value::Other;
            value->other = "a fraction";
            return true;
        }
        value->kind = Json_Value::Number;
        // Saturates, like the window's fields: a huge number is still out of every range.
        long long n = 0;
        for (const char d : digits)
            if (d != '-')
                n = n > (LLONG_MAX - 9) / 10 ? LLONG_MAX / 2 : n * 10 + (d - '0');
        value->number = digits[0] == '-' ? -n : n;
        return true;
    }
    bool Skip_Nested()
    {
        int depth = 0;
        bool in_string = false;
        while (m_at < m_text.size())
        {
            const char c = m_text[m_at++];
            if (in_string)
            {
                if (c == '\\')
                    ++m_at;
                else if (c == '"')
                    in_string = false;
                continue;
            }
            if (c == '"')
                in_string = true;
            else if (c == '{' || c == '[')
                ++depth;
            else if ((c == '}' || c == ']') && --depth == 0)
                return true;
        }
        return false;
    }

    const std::string& m_text;
    size_t m_at = 0;
};

// The messages that belong to the command-line tool alone.
std::string Say(bool chinese, const char* zh, const char* en, const std::string& a = {}, const std::string& b = {})
{
    std::string text;
    for (const char* p = chinese ? zh : en; *p; ++p)
    {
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

int* Number_Field(Cli_Config* config, const std::string& key)
{
    if (key == "input_polarity") return &config->input_polarity;
    if (key == "output_polarity") return &config->output_polarity;
    if (key == "time_base_a") return &config->time_base_a;
    if (key == "delay_a") return &config->delay_a;
    if (key == "time_base_c") return &config->time_base_c;
    if (key == "delay_c") return &config->delay_c;
    if (key == "loop_l") return &config->loop_l;
    if (key == "clock_calibration") return &config->clock_calibration;
    return nullptr;
}

int Clamp_To_Int(long long value)
{
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

bool Known_Mode(const std::string& code)
{
    for (int i = 0; i < Delay_Mode_Count(); ++i)
        if (code == Delay_Mode_Code(i))
            return true;
    return false;
}

const Text_Pair& Check_Message(int code)
{
    return *Result_Message(code);
}
} // namespace

const std::vector<std::string>& Config_Keys()
{
    static const std::vector<std::string> keys = {"input_polarity", "output_polarity", "mode",
                                                  "time_base_a",    "delay_a",         "time_base_c",
                                                  "delay_c",        "loop_l",          "clock_calibration"};
    return keys;
}

bool Parse_Config_Json(const std::string& text, Cli_Config* config, std::string* error, bool chinese)
{
    std::vector<std::pair<std::string, Json_Value>> members;
    Json_Reader reader(text);
    if (!reader.Object(&members))
    {
        *error = Say(chinese, "不是一个 JSON 对象（应为 {\"input_polarity\": 0, ...}）",
                     "not a JSON object (expected {\"input_polarity\": 0, ...})");
        return false;
    }
    Cli_Config read = *config;
    std::set<std::string> seen;
    for (const auto& [key, value] : members)
    {
        if (!seen.insert(key).second)
        {
            *error = Say(chinese, "键 \"%1\" 出现了两次", "key \"%1\" appears twice", key);
            return false;
        }
        if (key == "mode")
        {
            if (value.kind != Json_Value::Text)
            {
                *error = Say(chinese, "键 \"mode\" 应为四位数字的文本，如 \"1003\"",
                             "key \"mode\" must be a text of four digits, such as \"1003\"");
                return false;
            }
            read.mode = value.text;
            continue;
        }
        int* field = Number_Field(&read, key);
        if (!field)
        {
            *error = Say(chinese, "未知的键 \"%1\"", "unknown key \"%1\"", key);
            return false;
        }
        if (value.kind != Json_Value::Number)
        {
            *error = Say(chinese, "键 \"%1\" 应为整数", "key \"%1\" must be a whole number", key);
            return false;
        }
        *field = Clamp_To_Int(value.number);
    }
    for (const std::string& key : Config_Keys())
        if (!seen.count(key))
        {
            *error = Say(chinese, "缺少键 \"%1\"", "key \"%1\" is missing", key);
            return false;
        }
    *config = read;
    return true;
}

bool Apply_Config_Setting(const std::string& setting, Cli_Config* config, std::string* error, bool chinese)
{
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
        config->mode = value;
        return true;
    }
    int* field = Number_Field(config, key);
    if (!field)
    {
        *error = Say(chinese, "未知的键 \"%1\"", "unknown key \"%1\"", key);
        return false;
    }
    const std::string json = "{\"v\": " + value + "}";
    std::vector<std::pair<std::string, Json_Value>> members;
    Json_Reader reader(json);
    if (value.empty() || !reader.Object(&members) || members.size() != 1 ||
        members[0].second.kind != Json_Value::Number)
    {
        *error = Say(chinese, "键 \"%1\" 应为整数", "key \"%1\" must be a whole number", key);
        return false;
    }
    *field = Clamp_To_Int(members[0].second.number);
    return true;
}

int Check_Config(const Cli_Config& config, std::string* message, bool chinese)
{
    // The window's checks first, on the texts its fields would hold.
    const int check = Check_Config_Texts(std::to_string(config.delay_a), std::to_string(config.delay_c),
                                         std::to_string(config.loop_l), std::to_string(config.clock_calibration),
                                         config.mode);
    if (check)
    {
        *message = Check_Message(-4 - check).In(chinese);
        return -4 - check;
    }
    // The window's mode field takes its code from the catalogue only.
    if (!Known_Mode(config.mode))
    {
        *message = Check_Message(-13).In(chinese);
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

std::string Json_String(const std::string& text)
{
    std::string json = "\"";
    for (const char c : text)
    {
        switch (c)
        {
        case '"': json += "\\\""; break;
        case '\\': json += "\\\\"; break;
        case '\n': json += "\\n"; break;
        case '\r': json += "\\r"; break;
        case '\t': json += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20)
            {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                json += escaped;
            }
            else
                json += c;
        }
    }
    return json + "\"";
}

std::string Config_Json(const Cli_Config& c)
{
    return "{\"input_polarity\": " + std::to_string(c.input_polarity) +
           ", \"output_polarity\": " + std::to_string(c.output_polarity) + ", \"mode\": " + Json_String(c.mode) +
           ", \"time_base_a\": " + std::to_string(c.time_base_a) + ", \"delay_a\": " + std::to_string(c.delay_a) +
           ", \"time_base_c\": " + std::to_string(c.time_base_c) + ", \"delay_c\": " + std::to_string(c.delay_c) +
           ", \"loop_l\": " + std::to_string(c.loop_l) +
           ", \"clock_calibration\": " + std::to_string(c.clock_calibration) + "}";
}
