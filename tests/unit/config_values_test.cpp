// The configuration field texts: number conversion, the order and ranges of the checks, and
// the macro listing lines.
#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "protocol/config_values.h"

namespace
{
TEST(Config_Text_Value, ReadsLeadingDecimalNumber)
{
    const struct
    {
        const char* text;
        int value;
    } cases[] = {
        {"", 0},         {"abc", 0},       {"0", 0},        {"999", 999},     {" 12abc", 12},
        {"\t 7", 7},     {"-5", -5},       {"+42", 42},     {"- 5", 0},       {"0010", 10},
        {"12 34", 12},   {"3.9", 3},       {"--1", 0},      {" ", 0},
        // saturation instead of wrapping into a valid range
        {"2147483647", INT_MAX},            {"2147483648", INT_MAX},
        {"99999999999999999999999999999999", INT_MAX},
        {"-2147483648", INT_MIN},           {"-99999999999999999999", INT_MIN},
        {"4294967296999", INT_MAX}, // would wrap to 999 in 32 bits
    };
    for (const auto& c : cases)
        EXPECT_EQ(Config_Text_Value(c.text), c.value) << '"' << c.text << '"';
}

TEST(Check_Config_Texts, FirstFailingCheckInOrderDecides)
{
    const struct
    {
        const char *a, *c, *l, *clock, *mode;
        int result;
    } cases[] = {
        {"10", "5", "0", "50", "1000", 0},       // the window's defaults
        {"999", "0", "9999", "100", "0000", 0},  // every upper and lower bound
        {"0", "999", "0", "0", "1", 0},
        {"", "1000", "0", "50", "1000", 1},      // A empty wins over C out of range
        {"1000", "", "", "", "", 2},
        {"-5", "5", "0", "50", "1000", 2},       // below the range, not taken as 5
        {" 12abc", "5", "0", "50", "1000", 0},   // converted as 12
        {"99999999999999999999", "5", "0", "50", "1000", 2},
        {"4294967296999", "5", "0", "50", "1000", 2},
        {"10", "", "0", "50", "1000", 3},
        {"10", "1000", "", "", "", 4},
        {"10", "5", "", "101", "1000", 5},
        {"10", "5", "12000", "50", "1000", 6},
        {"10", "5", "10000", "50", "1000", 6},
        {"10", "5", "0", "", "", 7},
        {"10", "5", "0", "101", "", 8},
        {"10", "5", "0", "-1", "1000", 8},
        {"10", "5", "0", "50", "", 9},
        {"abc", "5", "0", "50", "x", 0},         // no digits reads as 0; only "empty" is checked
    };
    for (const auto& c : cases)
        EXPECT_EQ(Check_Config_Texts(c.a, c.c, c.l, c.clock, c.mode), c.result)
            << "A=\"" << c.a << "\" C=\"" << c.c << "\" L=\"" << c.l << "\" clock=\"" << c.clock
            << "\" mode=\"" << c.mode << '"';
}

Macro_Input Defaults()
{
    Macro_Input in;
    in.input_polarity = 0;
    in.output_polarity = 0;
    in.delay_mode = "1000";
    in.time_base_a = 2;
    in.delay_a = "10";
    in.time_base_c = 2;
    in.delay_c = "5";
    in.loop_l = "0";
    return in;
}

// A failed check names the field whose text failed it: both checks of each field, found by
// breaking that field alone.
TEST(Check_Config_Texts, EachFailedCheckNamesItsField)
{
    const struct
    {
        Config_Field field;
        int empty_check;
        const char* out_of_range; // none for the mode, which is only checked for being empty
    } cases[] = {
        {Config_Field::Delay_A, 1, "1000"},
        {Config_Field::Delay_C, 3, "1000"},
        {Config_Field::Loop_L, 5, "10000"},
        {Config_Field::Clock_Calibration, 7, "101"},
        {Config_Field::Delay_Mode, 9, nullptr},
    };
    for (const auto& c : cases)
    {
        for (const char* text : {"", c.out_of_range})
        {
            if (!text)
                continue;
            std::string fields[] = {"10", "5", "0", "50", "1000"};
            fields[static_cast<int>(c.field)] = text;
            const int check = Check_Config_Texts(fields[0], fields[1], fields[2], fields[3], fields[4]);
            EXPECT_EQ(check, c.empty_check + (*text ? 1 : 0)) << c.empty_check;
            EXPECT_EQ(Field_Of_Check(check), c.field) << check;
        }
    }
}

TEST(Macro_Lines, FormatsTheFiveParametersInModuleNotation)
{
    EXPECT_EQ(Macro_Lines(Defaults()), (std::array<std::string, MACRO_LINE_COUNT>{
                                           "IO Mode(F--0) : 0x0000",
                                           "Delay Func(F--1) : 0x1000",
                                           "Time A(P--A) : 0x2010",
                                           "Time C(P--C) : 0x2005",
                                           "Loop L(P--L) : 0x0000",
                                       }));

    Macro_Input in = Defaults();
    in.input_polarity = 3;
    in.output_polarity = 3;
    in.delay_mode = "0000";
    in.time_base_a = 7;
    in.delay_a = "999";
    in.time_base_c = 0;
    in.delay_c = "0";
    in.loop_l = "9999";
    EXPECT_EQ(Macro_Lines(in), (std::array<std::string, MACRO_LINE_COUNT>{
                                   "IO Mode(F--0) : 0x0033",
                                   "Delay Func(F--1) : 0x0000",
                                   "Time A(P--A) : 0x7999",
                                   "Time C(P--C) : 0x0000",
                                   "Loop L(P--L) : 0x9999",
                               }));
}

TEST(Macro_Lines, HexOnlyInTheFirstLine)
{
    // i * 16 + o in hex: 2 * 16 + 1 = 0x21; the other lines stay decimal even where hex
    // digits would differ (12 is "0012", not "000C").
    Macro_Input in = Defaults();
    in.input_polarity = 2;
    in.output_polarity = 1;
    in.delay_mode = "4301";
    in.loop_l = "12";
    const auto lines = Macro_Lines(in);
    EXPECT_EQ(lines[0], "IO Mode(F--0) : 0x0021");
    EXPECT_EQ(lines[1], "Delay Func(F--1) : 0x4301");
    EXPECT_EQ(lines[4], "Loop L(P--L) : 0x0012");
}

TEST(Macro_Lines, ValuesOutsideTheRangesArePrintedNotWrapped)
{
    // Not reached through the window (the checks run first), but nothing may overflow.
    Macro_Input in = Defaults();
    in.input_polarity = -1; // a combo box without a selection
    in.output_polarity = 0;
    in.delay_mode = "99999999999";
    in.time_base_a = INT_MAX;
    in.delay_a = "999";
    const auto lines = Macro_Lines(in);
    EXPECT_EQ(lines[0], "IO Mode(F--0) : 0x-0010");
    EXPECT_EQ(lines[1], "Delay Func(F--1) : 0x2147483647");
    EXPECT_EQ(lines[2], "Time A(P--A) : 0x2147483647999");
}
} // namespace
