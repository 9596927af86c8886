// The text catalogue's filler, the table of results and the one port-name check.
#include <gtest/gtest.h>

#include <set>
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
        {
            // The one text empty by design: in English the parser's own words stand alone.
            if (static_cast<Text_Id>(i) == Text_Id::Cli_Command_Line_Error && language == Language_Id::English)
                continue;
            EXPECT_STRNE(Text(static_cast<Text_Id>(i), language), "") << i;
        }
    EXPECT_STREQ(Text(Text_Id::Caption_Error, Language_Id::Chinese), "错误");
    EXPECT_STREQ(Text(Text_Id::Caption_Error, Language_Id::English), "Error");
    EXPECT_STREQ(Text(Text_Id::Count, Language_Id::English), "");
}

// What scripts rely on, from the one table: a success ends 0, a status (a word on the way) or a
// code no operation gives is a failure inside (1), every failure its own status (2 to 5, as
// --help states them), the configuration checks and the list values bad input (2).
TEST(Results, EachCodeHasItsExitStatusAndText)
{
    std::set<int32_t> codes;
    for (const Result_Row& row : All_Results())
    {
        const int32_t code = Code(row.result);
        SCOPED_TRACE(code);
        EXPECT_TRUE(codes.insert(code).second) << "a code twice";
        switch (row.kind)
        {
        case Result_Kind::Success:
            EXPECT_GT(code, 0);
            EXPECT_EQ(Exit_Of(code), Exit_Success);
            break;
        case Result_Kind::Status:
            EXPECT_GT(code, 100);
            EXPECT_EQ(Exit_Of(code), Exit_Internal);
            break;
        case Result_Kind::Failure:
            EXPECT_LT(code, 0);
            EXPECT_GE(Exit_Of(code), Exit_Usage);
            EXPECT_LE(Exit_Of(code), Exit_Refused);
            break;
        }
        for (const Language_Id language : {Language_Id::Chinese, Language_Id::English})
            EXPECT_NE(Result_Text(code, language), std::to_string(code));
    }
    for (int check = 1; check <= 9; ++check)
        EXPECT_EQ(Exit_Of(Code(Check_Failure(check))), Exit_Usage) << check;
    EXPECT_EQ(Exit_Of(Code(Result::Choice_Range)), Exit_Usage);
    // The port, no answer, refused: as --help names them.
    EXPECT_EQ(Exit_Of(Code(Result::Port_Unavailable)), Exit_Port);
    EXPECT_EQ(Exit_Of(Code(Result::Resend_Limit)), Exit_No_Answer);
    EXPECT_EQ(Exit_Of(Code(Result::Reconnect_Failed)), Exit_Refused);
    // Codes no operation gives: a failure inside, told as their number.
    for (const int32_t code : {0, 9, 100, -4, -15, -1000})
    {
        EXPECT_EQ(Result_Info(code), nullptr) << code;
        EXPECT_EQ(Exit_Of(code), Exit_Internal) << code;
    }
    EXPECT_EQ(Result_Text(-1000, Language_Id::English), "-1000");

    EXPECT_EQ(Result_Text(-204, Language_Id::English), "The number of resent data exceeds the limit");
    EXPECT_EQ(Result_Text(-204, Language_Id::Chinese), "写入数据超出限制次数");
    EXPECT_EQ(Result_Text(Code(Check_Failure(9)), Language_Id::English),
              "Selecting delay mode failed, please select specific delay option");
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
