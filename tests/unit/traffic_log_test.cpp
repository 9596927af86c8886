/*
 * Checks how the traffic log decides which serial bytes to keep and how it shows them. Each
 * received burst or transmitted buffer is first tested for logging, then turned into a body: the
 * text as it is in the framed or line cases shown, otherwise each byte as a space and two
 * upper-case hex digits. A separate function folds a shown log line into one line for files and
 * the clipboard.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/traffic_log.h"

namespace
{
std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(Traffic_Log, WhichReceivedBurstsAreLogged)
{
    // Each burst is paired with whether a firmware transfer is running; only the CR LF framed
    // reply outside a transfer and the burst starting 0x01 0x08 are expected to be logged, while
    // 0x01 0x09, AT+FWU and a bare OK line are not.
    struct Case
    {
        std::vector<uint8_t> burst;
        bool firmware_running;
        bool logged;
    } cases[] = {
        {Bytes("\r\nOK\r\n"), false, true},
        {Bytes("\r\n\r\n"), false, false},           // 4 bytes: never logged
        {Bytes("OK\r\n"), false, false},
        {{0x01, 0x09, 0x01, 0x41, 0x01, 0x00, 0x00}, false, false}, // binary frame
        {Bytes("AT+FWU\r\n"), false, false},
        {Bytes("\r\nOK\r\n"), true, false},          // firmware transfer running
        {{0x01, 0x08, 0x01, 0x41, 0x01}, false, true},
    };
    for (const Case& c : cases)
    {
        // The hex body is streamed as the failure message, so a failing case shows its exact
        // bytes.
        EXPECT_EQ(Log_Received_Burst(c.burst.data(), static_cast<int>(c.burst.size()),
                                     c.firmware_running),
                  c.logged)
            << Hex_Log_Body(c.burst.data(), static_cast<int>(c.burst.size()));
    }
}

TEST(Traffic_Log, ReceivedBodyIsTextOnlyWhenFramedAtBothEnds)
{
    const auto ok = Bytes("\r\nOK\r\n");
    EXPECT_EQ(Received_Log_Body(ok.data(), 6), "\r\nOK\r\n");
    const auto unframed = Bytes("\r\nOK");
    // Framed at the start only, so every byte is shown as hex: 4 bytes give 12 characters.
    EXPECT_EQ(Received_Log_Body(unframed.data(), 4), " 0D 0A 4F 4B");
    const uint8_t high[] = {0xFF, 0x00, 0xab};
    EXPECT_EQ(Hex_Log_Body(high, 3), " FF 00 AB");
}

TEST(Traffic_Log, TransmittedLinesAndWhatIsNeverLogged)
{
    const auto at = Bytes("AT+PIN?\r\n");
    EXPECT_TRUE(Log_Transmitted_Bytes(at.data(), 9));
    EXPECT_EQ(Transmitted_Log_Body(at.data(), 9), "AT+PIN?\r\n");

    const auto fwu = Bytes("AT+FWU\r\n");
    EXPECT_FALSE(Log_Transmitted_Bytes(fwu.data(), 8));
    const uint8_t frame[] = {0x01, 0x09, 0x00, 0x26, 0x50};
    EXPECT_FALSE(Log_Transmitted_Bytes(frame, 5));

    const uint8_t other[] = {0x02, 0x09};
    EXPECT_TRUE(Log_Transmitted_Bytes(other, 2));
    EXPECT_EQ(Transmitted_Log_Body(other, 2), " 02 09");
    // one byte: the two-byte prefixes cannot match and nothing past the count is read
    const uint8_t one[] = {0x01};
    EXPECT_TRUE(Log_Transmitted_Bytes(one, 1));
    EXPECT_EQ(Transmitted_Log_Body(one, 1), " 01");
}
// Lines that the log shows on several rows (a reply's text keeps its CR LF) are one line each
// in a file and on the clipboard.
TEST(Traffic_Log, ALineWithTheTextsLineBreaksReadsAsOneLine)
{
    const struct
    {
        const char* shown;
        const char* one_line;
    } cases[] = {
        {"14:03:27  RX << \r\nOK\r\n", "14:03:27  RX << OK"},
        {"14:03:27  TX >> AT+PIN?\r\n", "14:03:27  TX >> AT+PIN?"},
        {"14:03:27  RX << \r\n+PIN:1\r\n\r\nOK\r\n", "14:03:27  RX << +PIN:1 OK"},
        {"a\rb\nc \n d", "a b c d"},
        {"14:03:27  RX <<  0D 0A 4F 4B", "14:03:27  RX <<  0D 0A 4F 4B"}, // hexadecimal: as it is
        {"14:03:27  \xE8\xBF\x9E\xE6\x8E\xA5", "14:03:27  \xE8\xBF\x9E\xE6\x8E\xA5"},
        {"\r\n", ""},
        {"", ""},
    };
    // A run of CR and LF, together with the spaces beside it, becomes one space and is dropped at
    // the end, while a double space with no break stays, as the hex case shows.
    for (const auto& c : cases)
        EXPECT_EQ(Log_Line_As_One_Line(c.shown), c.one_line) << c.shown;
}
} // namespace
