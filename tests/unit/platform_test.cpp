/*
 * Checks Locale_Selects_Chinese on the values of LC_ALL, LC_MESSAGES and LANG, with null for an
 * unset variable. The first one that is set and not empty decides, and only a zh_CN locale selects
 * Chinese.
 */
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace
{
// One environment as the three variables give it, and whether Chinese is expected.
struct Locale_Case
{
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    bool chinese;
};

TEST(Language_Choice, OnlyMainlandChineseLocalesSelectChinese)
{
    // "zh_CNX" shows that zh_CN may be followed only by a codeset or a modifier, not by more
    // letters.
    const Locale_Case cases[] = {
        {nullptr, nullptr, "zh_CN.UTF-8", true},
        {nullptr, nullptr, "zh_CN.GB18030", true},
        {nullptr, nullptr, "zh_CN", true},
        {nullptr, nullptr, "zh_CN.utf8@pinyin", true},
        {nullptr, nullptr, "zh_TW.UTF-8", false},
        {nullptr, nullptr, "zh_HK.UTF-8", false},
        {nullptr, nullptr, "zh_CNX", false},
        {nullptr, nullptr, "en_US.UTF-8", false},
        {nullptr, nullptr, "C", false},
        {nullptr, nullptr, nullptr, false},
        // LC_ALL wins over the others, LC_MESSAGES over LANG; an empty value counts as unset.
        {"en_US.UTF-8", nullptr, "zh_CN.UTF-8", false},
        {"zh_CN.UTF-8", "C", "en_US.UTF-8", true},
        {nullptr, "zh_CN.UTF-8", "en_US.UTF-8", true},
        {nullptr, "C", "zh_CN.UTF-8", false},
        {"", "", "zh_CN.UTF-8", true},
    };
    for (const Locale_Case& c : cases)
    {
        // An unset variable prints as "-" so a failing case can be told apart.
        EXPECT_EQ(Locale_Selects_Chinese(c.lc_all, c.lc_messages, c.lang), c.chinese)
            << (c.lc_all ? c.lc_all : "-") << " / " << (c.lc_messages ? c.lc_messages : "-")
            << " / " << (c.lang ? c.lang : "-");
    }
}
} // namespace
