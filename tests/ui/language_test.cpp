/*
 * Checks that Language picks its code and title from the locale when it is built, and that
 * Set_Language swaps between the two sets of texts. Each case runs inside a Locale_Scope, so the
 * locale applies only while that Language is constructed. Only the zh_CN locales, in either
 * encoding, give code 0. zh_TW, en_US, C and an unset value all give code 1.
 */
#include <gtest/gtest.h>

#include "window/language.h"
#include "ui/ui_test_support.h"

namespace
{
using ui_test::Locale_Scope;

TEST(Language, LocaleDecidesTheLanguage)
{
    struct Case
    {
        const char* lang;
        long long code;
        const char* title;
    } cases[] = {
        {"zh_CN.UTF-8", 0, "澄岭P8R5262调试配置工具"},
        {"zh_CN.GB18030", 0, "澄岭P8R5262调试配置工具"},
        {"zh_TW.UTF-8", 1, "Vornelt P8R5262 Debugging Configuration Tool"},
        {"en_US.UTF-8", 1, "Vornelt P8R5262 Debugging Configuration Tool"},
        {"C", 1, "Vornelt P8R5262 Debugging Configuration Tool"},
        {nullptr, 1, "Vornelt P8R5262 Debugging Configuration Tool"},
    };
    for (const Case& c : cases)
    {
        // The scope must exist before the Language, because the language choice is made in the
        // Language constructor.
        Locale_Scope scope(nullptr, nullptr, c.lang);
        Language language;
        // A null lang is reported as "unset", so every failure message names its case.
        EXPECT_EQ(language.language_code, c.code) << (c.lang ? c.lang : "unset");
        EXPECT_EQ(language.title, wxString::FromUTF8(c.title)) << (c.lang ? c.lang : "unset");
    }
}

TEST(Language, TextsThatAreEasyToGetWrong)
{
    Locale_Scope scope(nullptr, nullptr, "C");
    Language language;
    // true gives the texts checked below. These are easy to get wrong because of trailing and
    // leading spaces, CRLF breaks in the button labels and mnemonics.
    language.Set_Language(true);
    EXPECT_EQ(language.err_port_empty, "Serial port cannot be empty ");
    EXPECT_TRUE(language.intro_text.StartsWith("    This tool"));
    EXPECT_FALSE(language.intro_text.StartsWith("     "));
    EXPECT_TRUE(language.intro_text.EndsWith("information. "));
    EXPECT_EQ(language.button_standard_firmware, "Standard\r\nFirmware");
    EXPECT_EQ(language.button_quick_firmware, "Quick\r\nFirmware");
    EXPECT_EQ(language.button_custom_firmware, "Custom\r\nFirmware");
    EXPECT_EQ(language.menu_help, "Help(&H)");
    EXPECT_EQ(language.menu_macro, "Macro Configuration");
    // The prompt must hold exactly four double-quote characters.
    EXPECT_EQ(language.ask_not_admin.Freq('"'), 4);
    EXPECT_EQ(language.time_base_choices[7], "10 h");

    language.Set_Language(false);
    EXPECT_EQ(language.menu_macro, wxString::FromUTF8("宏配置(&Z)"));
    EXPECT_EQ(language.menu_help, wxString::FromUTF8("帮助(&H)"));
    EXPECT_EQ(language.button_standard_firmware, wxString::FromUTF8("标准固件"));
    EXPECT_TRUE(language.intro_text.StartsWith("    "));
    EXPECT_TRUE(language.intro_text.EndsWith(wxString::FromUTF8("信息。 ")));
    EXPECT_EQ(language.err_port_empty, wxString::FromUTF8("串口号不能为空"));
    // Set_Language changes texts, never the code chosen from the locale.
    EXPECT_EQ(language.language_code, 1);
}
} // namespace
