#include "protocol/config_values.h"

#include <climits>
#include <cstdio>

namespace
{
bool Is_Blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool Is_Digit(char c)
{
    return c >= '0' && c <= '9';
}

// One field of the checks: its empty check is number 2k + 1 and its range check 2k + 2,
// where k is its place in the table.
struct Field_Rule
{
    bool has_range;
    int minimum;
    int maximum;
};

// A, C, L, clock calibration, delay mode: the order of Config_Field, the order of the checks.
constexpr Field_Rule Field_Rules[] = {
    {true, 0, 999},
    {true, 0, 999},
    {true, 0, 9999},
    {true, 0, 100},
    {false, 0, 0}, // the mode field is only checked for being empty
};
constexpr int FIELD_COUNT = sizeof(Field_Rules) / sizeof(Field_Rules[0]);

std::string Format(const char* format, long long value)
{
    char text[64];
    const int length = std::snprintf(text, sizeof text, format, value);
    return std::string(text, length > 0 ? static_cast<size_t>(length) : 0);
}
} // namespace

int Config_Text_Value(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && Is_Blank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    {
        negative = text[i] == '-';
        ++i;
    }
    // The magnitude stops growing one past INT_MAX: enough to saturate either way.
    constexpr long long limit = static_cast<long long>(INT_MAX) + 1;
    long long magnitude = 0;
    for (; i < text.size() && Is_Digit(text[i]); ++i)
    {
        if (magnitude < limit)
            magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > limit)
            magnitude = limit;
    }
    if (negative)
        return static_cast<int>(-magnitude); // -limit is INT_MIN
    return magnitude > INT_MAX ? INT_MAX : static_cast<int>(magnitude);
}

Config_Field Field_Of_Check(int check)
{
    return static_cast<Config_Field>((check - 1) / 2);
}

int Check_Config_Texts(const std::string& delay_a, const std::string& delay_c,
                       const std::string& loop_l, const std::string& clock_calibration,
                       const std::string& delay_mode)
{
    // In the order of Config_Field.
    const std::string* const texts[FIELD_COUNT] = {&delay_a, &delay_c, &loop_l, &clock_calibration,
                                                   &delay_mode};
    for (int k = 0; k < FIELD_COUNT; ++k)
    {
        if (texts[k]->empty())
            return 2 * k + 1;
        const Field_Rule& rule = Field_Rules[k];
        if (!rule.has_range)
            continue;
        const int value = Config_Text_Value(*texts[k]);
        if (value < rule.minimum || value > rule.maximum)
            return 2 * k + 2;
    }
    return 0;
}

std::array<std::string, MACRO_LINE_COUNT> Macro_Lines(const Macro_Input& input)
{
    // Wide arithmetic: nothing here can overflow whatever the controls hold.
    const long long io_mode = static_cast<long long>(input.input_polarity) * 16 + input.output_polarity;
    const long long time_a =
        static_cast<long long>(input.time_base_a) * 1000 + Config_Text_Value(input.delay_a);
    const long long time_c =
        static_cast<long long>(input.time_base_c) * 1000 + Config_Text_Value(input.delay_c);
    return {
        // %llX of a negative value would print its two's complement; print the sign instead.
        io_mode < 0 ? Format("IO Mode(F--0) : 0x-%04llX", -io_mode)
                    : Format("IO Mode(F--0) : 0x%04llX", io_mode),
        Format("Delay Func(F--1) : 0x%04lld", Config_Text_Value(input.delay_mode)),
        Format("Time A(P--A) : 0x%04lld", time_a),
        Format("Time C(P--C) : 0x%04lld", time_c),
        Format("Loop L(P--L) : 0x%04lld", Config_Text_Value(input.loop_l)),
    };
}
