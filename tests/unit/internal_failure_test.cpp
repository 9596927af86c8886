/*
 * Checks that an exception escaping a function marked with P8_INTERNAL_FAILURE comes out as a
 * std::runtime_error reading "name: Internal failure: date, line:\ncause", and that
 * Internal_Failure_Text builds that same layout from its parts.
 */
#include <stdexcept>

#include <gtest/gtest.h>

#include "protocol/internal_failure.h"

namespace
{
int Failing_Method()
try
{
    throw std::out_of_range("vector index");
}
P8_INTERNAL_FAILURE

TEST(Internal_Failure, EscapingExceptionBecomesNamedRuntimeError)
{
    try
    {
        Failing_Method();
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& failure)
    {
        const std::string text = failure.what();
        EXPECT_EQ(text.rfind("Failing_Method: Internal failure: ", 0), 0u) << text;
        // build date "Mmm d yyyy", then ", <line>:\n<cause>"
        EXPECT_NE(text.find(":\nvector index"), std::string::npos) << text;
        // 34 is the length of "Failing_Method: Internal failure: ", so the date runs from there up
        // to the first comma.
        const std::string date = text.substr(34, text.find(',', 34) - 34);
        EXPECT_GE(date.size(), 10u) << text;
        EXPECT_EQ(date.find("  "), std::string::npos) << text;
    }
}

TEST(Internal_Failure, TextLayout)
{
    const std::string text = p8::Internal_Failure_Text("Open", 42, "boom");
    EXPECT_EQ(text.rfind("Open: Internal failure: ", 0), 0u);
    EXPECT_NE(text.find(", 42:\nboom"), std::string::npos);
}
} // namespace
