// The delay-mode catalogue table: its tree shape, its codes and the label rules the tree
// relies on, in both languages.

#include "protocol/delay_modes.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
Language_Id Language_Of(bool english)
{
    return english ? Language_Id::English : Language_Id::Chinese;
}

// Captions, both groups and subgroups, are the entries without a code; modes are the entries with
// one.
bool Is_Caption(int index)
{
    return std::string(Delay_Mode_Code(index)).empty();
}

bool Starts_With(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Indices of all modes in table order, which the order checks below rely on.
std::vector<int> Leaves()
{
    std::vector<int> leaves;
    for (int i = 0; i < Delay_Mode_Count(); ++i)
        if (!Is_Caption(i))
            leaves.push_back(i);
    return leaves;
}
} // namespace

TEST(DelayModeCatalogue, HasFiveGroupsTwelveSubgroupsAnd105LeavesBelowTheRoot)
{
    // There are 122 table entries and the root is not one of them, so top-level groups carry
    // parent -1.
    ASSERT_EQ(Delay_Mode_Count(), 122); // plus the root: 123 tree items

    int groups = 0, subgroups = 0, leaves = 0;
    for (int i = 0; i < Delay_Mode_Count(); ++i)
    {
        const int parent = Delay_Mode_Parent(i);
        // Appended after its parent, and only captions have children.
        ASSERT_LT(parent, i) << "item " << i;
        if (parent >= 0)
        {
            ASSERT_TRUE(Is_Caption(parent)) << "item " << i;
        }

        if (!Is_Caption(i))
            ++leaves;
        else if (parent == -1)
            ++groups;
        else
        {
            ++subgroups;
            // Subgroups hang only under groups, so a mode is at most three levels below the root:
            // group, subgroup, mode.
            EXPECT_EQ(Delay_Mode_Parent(parent), -1) << "subgroup " << i << " under a group";
        }
    }
    EXPECT_EQ(groups, 5);
    EXPECT_EQ(subgroups, 12);
    EXPECT_EQ(leaves, 105);

    // The five groups come first, in digit order.
    for (int g = 0; g < 5; ++g)
    {
        // Indices 0 to 4 are the groups, labelled "0--- " to "4--- " in both languages.
        EXPECT_EQ(Delay_Mode_Parent(g), -1);
        EXPECT_TRUE(Is_Caption(g));
        for (bool english : {true, false})
            EXPECT_TRUE(Starts_With(Delay_Mode_Text(g, Language_Of(english)), std::to_string(g) + "--- "));
    }

    const std::vector<int> leaf = Leaves();
    // The first mode is 0000, directly under group 0, and the table's last entry is mode 4301
    // under group 4.
    EXPECT_STREQ(Delay_Mode_Code(leaf.front()), "0000");
    EXPECT_EQ(Delay_Mode_Parent(leaf.front()), 0);
    EXPECT_STREQ(Delay_Mode_Code(leaf.back()), "4301");
    EXPECT_EQ(Delay_Mode_Parent(leaf.back()), 4);
    EXPECT_EQ(leaf.back(), Delay_Mode_Count() - 1);
}

TEST(DelayModeCatalogue, EveryCaptionHoldsItsNumberOfModes)
{
    // Caption label prefix (English) -> modes directly under it.
    const std::map<std::string, int> expected = {
        {"0---", 5},  {"4---", 8},  {"10--", 13}, {"11--", 9}, {"12--", 9},  {"13--", 9},
        {"20--", 11}, {"21--", 6},  {"22--", 6},  {"23--", 6}, {"24--", 2},  {"25--", 3},
        {"30--", 11}, {"31--", 7},
    };
    // Modes are counted by the first four characters of their parent's English caption; the
    // expected counts sum to 105, every mode, and groups 1 to 3 are absent because all of their
    // modes hang under subgroups.
    std::map<std::string, int> found;
    for (int i : Leaves())
        ++found[std::string(Delay_Mode_Text(Delay_Mode_Parent(i), Language_Id::English)).substr(0, 4)];
    EXPECT_EQ(found, expected);
}

TEST(DelayModeCatalogue, CodesAreUniqueAscendingAndMatchTheirLabelsInBothLanguages)
{
    std::set<std::string> seen;
    std::string previous;
    for (int i : Leaves())
    {
        const std::string code = Delay_Mode_Code(i);
        SCOPED_TRACE("mode " + code);
        // Codes are exactly four decimal digits; being of fixed width, their text order is their
        // number order, so the string comparison below checks ascending codes.
        ASSERT_EQ(code.size(), 4u);
        ASSERT_EQ(code.find_first_not_of("0123456789"), std::string::npos);
        EXPECT_TRUE(seen.insert(code).second) << "duplicate";
        EXPECT_LT(previous, code) << "catalogue order";
        previous = code;

        const int parent = Delay_Mode_Parent(i);
        const bool under_group = Delay_Mode_Parent(parent) == -1;
        // The group digit is that of the group the mode hangs under, directly or not.
        const int group = under_group ? parent : Delay_Mode_Parent(parent);
        EXPECT_EQ(code[0] - '0', group);

        for (bool english : {true, false})
        {
            SCOPED_TRACE(english ? "English" : "Chinese");
            const std::string label = Delay_Mode_Text(i, Language_Of(english));
            if (under_group)
            {
                // Groups 0 and 4: the label names the whole code.
                EXPECT_TRUE(group == 0 || group == 4);
                // Mode 4301, for example, must have a label that starts with "4301 ".
                EXPECT_TRUE(Starts_With(label, code + " ")) << label;
            }
            else
            {
                // Under a subgroup: the caption gives the first two digits ("20--"), the
                // label the last two ("--03").
                EXPECT_TRUE(Starts_With(label, "--" + code.substr(2, 2) + " ")) << label;
                EXPECT_TRUE(Starts_With(Delay_Mode_Text(parent, Language_Of(english)), code.substr(0, 2) + "--"));
            }
        }
    }
    EXPECT_EQ(seen.size(), 105u);
}

TEST(DelayModeCatalogue, IrregularBlanksAreKept)
{
    // Labels as the module's catalogue words them; a tidy-up would change what users see.
    auto label_of = [](const std::string& code, bool english) -> std::string {
        // A linear search by code; an unknown code yields an empty label, which fails the
        // comparison.
        for (int i = 0; i < Delay_Mode_Count(); ++i)
            if (code == Delay_Mode_Code(i))
                return Delay_Mode_Text(i, Language_Of(english));
        return {};
    };
    // The double space after "random time," is part of the expected text.
    EXPECT_EQ(label_of("1101", true),
              "--01 After falling edge, delay for A-C at random time,  then break; repeating "
              "rising edges are ignored");
    EXPECT_EQ(label_of("1301", true),
              "--01 After any edge, delay for A-C at random time,  then break; repeating any "
              "edges are ignored");

    // Finds a caption by its English prefix and returns that same entry's label in the requested
    // language, so Chinese captions are reached through their English twins.
    auto caption = [](const std::string& prefix, bool english) -> std::string {
        for (int i = 0; i < Delay_Mode_Count(); ++i)
            if (Is_Caption(i) && Starts_With(Delay_Mode_Text(i, Language_Id::English), prefix))
                return Delay_Mode_Text(i, Language_Of(english));
        return {};
    };
    // The gap after the prefix varies: "13-- " keeps a space, while the other captions here have
    // none.
    EXPECT_EQ(caption("13--", false), "13-- 任意边沿触发接通");
    EXPECT_EQ(caption("20--", false), "20--上升沿触发断开");
    EXPECT_EQ(caption("25--", false), "25--接通前，上升沿触发断开，延时A接通");
    EXPECT_EQ(caption("30--", true), "30--Trigger on rising edge");
    EXPECT_EQ(caption("31--", true), "31--Trigger on any edge");
    EXPECT_EQ(caption("31--", false), "31--任意边沿触发");
}

TEST(DelayModeCatalogue, IndexOutsideTheTableIsRefused)
{
    // -1 is below the table, 122 is one past its last index and 1000 is far beyond it; each
    // accessor must throw std::out_of_range for all three.
    for (int index : {-1, 122, 1000})
    {
        EXPECT_THROW(Delay_Mode_Text(index, Language_Id::English), std::out_of_range) << index;
        EXPECT_THROW(Delay_Mode_Parent(index), std::out_of_range) << index;
        EXPECT_THROW(Delay_Mode_Code(index), std::out_of_range) << index;
    }
}
