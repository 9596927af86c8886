// The text catalogue's filler, the table of results and the one port-name check.
#include <gtest/gtest.h>

#include <string>

#include "port/port_path.h"
#include "protocol/results.h"
#include "protocol/texts.h"

namespace
{
struct Fill_Case
{
    const char* pattern;
    std::initializer_list<std::string> parts;
    const char* expected;
};

TEST(Texts, FillPutsEachPartInItsPlaceAndLeavesEverythingElse)
{
    const Fill_Case cases[] = {
        {"%1: no such device", {"COM3"}, "COM3: no such device"},
        {"%2 before %1", {"one", "two"}, "two before one"},
        {"%1 and %1", {"x"}, "x and x"},
        {"%1 meant %2, read ", {"delay_a"}, "delay_a meant , read "}, // a part not given is empty
        {"100% and %0 and %", {"x"}, "100% and %0 and %"},
        {"%9", {"1", "2", "3", "4", "5", "6", "7", "8", "nine"}, "nine"},
        {"键 \"%1\" 出现了两次", {"模式"}, "键 \"模式\" 出现了两次"},
        {"no parts", {}, "no parts"},
    };
    for (const Fill_Case& c : cases)
        EXPECT_EQ(Fill(c.pattern, c.parts), c.expected) << c.pattern;
}

TEST(Texts, EveryTextIsThereInBothLanguages)
{
    for (int i = 0; i < static_cast<int>(Text_Id::Count); ++i)
        for (const Language_Id language : {Language_Id::Chinese, Language_Id::English})
            EXPECT_NE(Text(static_cast<Text_Id>(i), language), nullptr) << i;
    EXPECT_STREQ(Text(Text_Id::Caption_Error, Language_Id::Chinese), "错误");
    EXPECT_STREQ(Text(Text_Id::Caption_Error, Language_Id::English), "Error");
    EXPECT_STREQ(Text(Text_Id::Count, Language_Id::English), "");
}

// The exit statuses scripts rely on, as --help states them, read from the one table.
TEST(Results, EachCodeHasItsExitStatusAndText)
{
    const struct
    {
        int32_t code;
        Exit_Status status;
    } cases[] = {
        {1, Exit_Success},     {4, Exit_Success},    {8, Exit_Success},     {101, Exit_Internal},
        {103, Exit_Internal},  {9, Exit_Internal},   {0, Exit_Internal},    {-1000, Exit_Internal},
        {-2, Exit_Port},       {-3, Exit_Port},      {-200, Exit_Port},     {-204, Exit_No_Answer},
        {-201, Exit_Refused},  {-202, Exit_Refused}, {-203, Exit_Refused},  {-5, Exit_Usage},
        {-13, Exit_Usage},     {-4, Exit_Internal},  {-14, Exit_Internal},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Exit_Of(c.code), c.status) << c.code;

    EXPECT_EQ(Result_Text(-204, Language_Id::English), "The number of resent data exceeds the limit");
    EXPECT_EQ(Result_Text(-204, Language_Id::Chinese), "写入数据超出限制次数");
    EXPECT_EQ(Result_Text(Code(Check_Failure(9)), Language_Id::English),
              "Selecting delay mode failed, please select specific delay option");
    // A code no operation gives is told as its number.
    EXPECT_EQ(Result_Text(-1000, Language_Id::English), "-1000");
}

TEST(Port_Name_Check, EmptyAndNotComAreRefusedSlotsOnlyWhereTaken)
{
    const struct
    {
        const char* name;
        Slots slots;
        Result expected;
    } cases[] = {
        {"", Slots::Taken, Result::Port_Empty},
        {"COM1", Slots::Refused, Result::None},
        {"COM255", Slots::Refused, Result::None},
        // Begins with "COM": it passes here and fails at the open, as in the window.
        {"COMX", Slots::Refused, Result::None},
        {"com1", Slots::Refused, Result::Port_Number},
        {" COM1", Slots::Refused, Result::Port_Number},
        {"CO", Slots::Refused, Result::Port_Number},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Check_Port_Name(c.name, c.slots), c.expected) << c.name;
}
} // namespace
