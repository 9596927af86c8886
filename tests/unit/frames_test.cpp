// The two request kinds: CRC-16, AT texts and their reply checks, binary request builders
// and reply tests, with the rule that a check reads only the bytes of the burst it is given.

#include "protocol/frames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace p8;

namespace
{
std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<uint8_t> With_CRC(std::vector<uint8_t> frame)
{
    const uint16_t crc = Crc16(frame.data(), frame.size());
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    return frame;
}

// A buffer whose first count bytes are burst and whose remainder holds what an earlier,
// longer burst might have left: a short burst must be judged without it.
std::vector<uint8_t> Burst_Over(const std::vector<uint8_t>& burst, const std::vector<uint8_t>& stale)
{
    std::vector<uint8_t> buffer = stale;
    buffer.resize(std::max(buffer.size(), burst.size()) + 16, 0);
    std::copy(burst.begin(), burst.end(), buffer.begin());
    return buffer;
}
} // namespace

TEST(Crc16, Worked_Values)
{
    struct Case
    {
        std::vector<uint8_t> bytes;
        uint16_t crc;
    };
    const Case cases[] = {
        {{0x01, 0x09, 0x00}, 0x5026},
        {{0x01, 0x09, 0x01}, 0x90E7},
        {{0x01, 0x09, 0x02}, 0x91A7},
        {{0x01, 0x09, 0x05, 0x00, 0x10}, 0x910B},
        {Bytes("123456789"), 0x4B37},
        {{}, 0xFFFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Crc16(c.bytes.data(), c.bytes.size()), c.crc) << c.bytes.size() << " bytes";
}

TEST(AT_Command, Texts_By_Kind_And_Nothing_For_Other_Kinds)
{
    const char* const expected[] = {"AT\r\n", "AT+PIN?\r\n", "AT+TRG\r\n", "AT+OUT=1\r\n", "AT+OUT=0\r\n", "AT+OUT?\r\n"};
    for (uint8_t kind = 0; kind < 6; ++kind)
    {
        uint8_t buffer[AT_COMMAND_MAX_LENGTH + 4];
        std::memset(buffer, 0xAA, sizeof buffer);
        const int length = Build_AT_Command(buffer, kind);
        ASSERT_EQ(length, static_cast<int>(std::strlen(expected[kind])));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), length), expected[kind]);
        EXPECT_EQ(buffer[length], 0xAA) << "wrote past the text";
    }
    for (int kind : {6, 7, 27, 255})
    {
        uint8_t buffer[AT_COMMAND_MAX_LENGTH];
        std::memset(buffer, 0xAA, sizeof buffer);
        EXPECT_EQ(Build_AT_Command(buffer, static_cast<uint8_t>(kind)), 0);
        EXPECT_EQ(buffer[0], 0xAA);
    }

    uint8_t loader[8];
    ASSERT_EQ(Build_Loader_Command(loader, sizeof loader), 8);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(loader), 8), "AT+FWU\r\n");
    EXPECT_EQ(Build_Loader_Command(loader, 7), 0);
}

TEST(AT_Reply, Acceptance_Rule)
{
    struct Case
    {
        std::string burst;
        bool accepted;
    };
    const Case cases[] = {
        {"\r\nOK\r\n", true},
        {"\r\nOK", false},            // no closing CR LF
        {"\r\n\r\n", false},          // count must exceed 4
        {"\r\n\r\n\r", false},        // ends in CR only
        {"\r\nX\r\n", true},          // five bytes is enough
        {"OK\r\n\r\n", false},        // no leading CR LF
        {"\nOK\r\n\r\n", false},
        {"\r\nERROR\r\n", false},
        {"\r\nERRORS\r\n", false},     // begins with ERROR
        {"\r\nERROX\r\n", true},
        {"\r\nERRO\r\n", true},
        {"\r\n+PIN:1\r\n", true},
        {"\r\n+OUT:0\r\n", true},
        {"", false},
    };
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> bytes = Bytes(c.burst);
        EXPECT_EQ(Check_AT_Reply(bytes.data(), static_cast<int>(bytes.size())), c.accepted)
            << "burst of " << bytes.size() << " bytes";
    }
    const uint8_t ok[] = {'\r', '\n', 'O', 'K', '\r', '\n'};
    EXPECT_FALSE(Check_AT_Reply(ok, -1));
}

TEST(AT_Reply, Matchers_Find_OK_And_State_Digits)
{
    const std::vector<uint8_t> ok = Bytes("\r\nOK\r\n");
    EXPECT_TRUE(Match_AT_OK(ok.data(), 6));
    EXPECT_EQ(Match_AT_Input_State(ok.data(), 6), -1);

    struct Case
    {
        std::string burst;
        int input;
        int output;
    };
    const Case cases[] = {
        {"\r\n+PIN:1\r\n", '1', -1},
        {"\r\n+PIN:0\r\n", '0', -1},
        {"\r\n+OUT:1\r\n", -1, '1'},
        {"\r\n+OUT:7\r\n", -1, '7'},    // any digit is passed on
        {"\r\n+PIN:\r\n", -1, -1},      // no state: byte 7 is the closing CR
        {"\r\n+PIN:x\r\n", -1, -1},
        {"\r\n+PIN 1\r\n", -1, -1},
        {"\r\n+pin:1\r\n", -1, -1},
    };
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> bytes = Bytes(c.burst);
        const int count = static_cast<int>(bytes.size());
        EXPECT_EQ(Match_AT_Input_State(bytes.data(), count), c.input) << c.burst;
        EXPECT_EQ(Match_AT_Output_State(bytes.data(), count), c.output) << c.burst;
    }
}

TEST(AT_Reply, Short_Burst_Is_Judged_On_Its_Own_Bytes)
{
    // An earlier, complete reply still sits in the buffer behind each short burst.
    struct Case
    {
        std::string burst;
        std::string stale;
    };
    const Case cases[] = {
        {"\r\n+PIN", "\r\n+PIN:1\r\n"},
        {"\r\n+PIN:", "\r\n+PIN:1\r\n"},  // 7 bytes: the digit (byte 8) did not arrive
        {"\r\n+OUT:", "\r\n+OUT:1\r\n"},
        {"\r\nO", "\r\nOK\r\n"},
        {"\r\nERR", "\r\nERROR\r\n"},
    };
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> buffer = Burst_Over(Bytes(c.burst), Bytes(c.stale));
        const int count = static_cast<int>(c.burst.size());
        EXPECT_EQ(Match_AT_Input_State(buffer.data(), count), -1) << c.burst;
        EXPECT_EQ(Match_AT_Output_State(buffer.data(), count), -1) << c.burst;
        EXPECT_FALSE(Match_AT_OK(buffer.data(), count)) << c.burst;
        EXPECT_FALSE(Check_AT_Reply(buffer.data(), count)) << c.burst;
    }
    // The same bytes with their full count do match: the stale tail was what decided.
    const std::vector<uint8_t> full = Burst_Over(Bytes("\r\n+PIN:"), Bytes("\r\n+PIN:1\r\n"));
    EXPECT_EQ(Match_AT_Input_State(full.data(), 10), '1');
}

TEST(Frame_CRC, Append_And_Check)
{
    uint8_t frame[8] = {0x01, 0x09, 0x01};
    EXPECT_EQ(Append_CRC(frame, sizeof frame, 3), 5);
    EXPECT_EQ(frame[3], 0xE7);
    EXPECT_EQ(frame[4], 0x90);

    uint8_t empty[2] = {0, 0};
    EXPECT_EQ(Append_CRC(empty, sizeof empty, 0), 2);
    EXPECT_EQ(empty[0], 0xFF);
    EXPECT_EQ(empty[1], 0xFF);

    // No room for the two CRC bytes: nothing written.
    uint8_t tight[4] = {0x01, 0x09, 0x01, 0xAA};
    EXPECT_EQ(Append_CRC(tight, sizeof tight, 3), 0);
    EXPECT_EQ(tight[3], 0xAA);
    EXPECT_EQ(Append_CRC(tight, sizeof tight, 5), 0);

    const uint8_t exit_ok[] = {0x01, 0x09, 0x00, 0x26, 0x50};
    const uint8_t exit_swapped[] = {0x01, 0x09, 0x00, 0x50, 0x26};
    EXPECT_TRUE(Check_CRC(exit_ok, 5));
    EXPECT_FALSE(Check_CRC(exit_swapped, 5));

    // Shorter than 5 is rejected even where the last two bytes are the CRC of the bytes
    // before them (FF FF is the CRC of no bytes).
    const uint8_t crc_of_nothing[] = {0xFF, 0xFF};
    EXPECT_FALSE(Check_CRC(crc_of_nothing, 2));
    std::vector<uint8_t> one = With_CRC({0x01});
    EXPECT_FALSE(Check_CRC(one.data(), 3));
    std::vector<uint8_t> two = With_CRC({0x01, 0x09});
    EXPECT_FALSE(Check_CRC(two.data(), 4));
}

TEST(Frame_CRC, Whole_Burst_Is_Judged_By_Low_Eight_Bits_Of_Its_Count)
{
    // 261 bytes: the frame judged is the first 5 (261 & 0xFF), which here is a valid one.
    std::vector<uint8_t> burst(261, 0x00);
    const uint8_t exit_ok[] = {0x01, 0x09, 0x00, 0x26, 0x50};
    std::copy(exit_ok, exit_ok + 5, burst.begin());
    EXPECT_TRUE(Check_Frame_Reply(burst.data(), 261));
    EXPECT_TRUE(Check_CRC(burst.data(), static_cast<uint8_t>(261 & 0xFF)));
    // 256 bytes: judged as 0 bytes, never valid.
    EXPECT_FALSE(Check_Frame_Reply(burst.data(), 256));
    EXPECT_FALSE(Check_Frame_Reply(burst.data(), 4));
    EXPECT_FALSE(Check_Frame_Reply(burst.data(), -1));

    // Two frames in one burst fail as a whole.
    const std::vector<uint8_t> two = {0x01, 0x09, 0x00, 0x26, 0x50, 0x01, 0x09, 0x00, 0x26, 0x50};
    EXPECT_FALSE(Check_Frame_Reply(two.data(), static_cast<int>(two.size())));
}

TEST(Frame_Requests, Builders_Write_The_Catalogue_Bytes)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> built;
        std::vector<uint8_t> expected;
    };
    auto build = [](auto&& builder) {
        std::vector<uint8_t> buffer(129, 0xAA);
        const int length = builder(buffer.data(), buffer.size());
        buffer.resize(static_cast<size_t>(std::max(length, 0)));
        return buffer;
    };
    uint8_t block[FIRMWARE_BLOCK_SIZE];
    std::vector<uint8_t> block_frame = {0x01, 0x09, 0x03, 0x1F, 0xE0};
    for (int i = 0; i < FIRMWARE_BLOCK_SIZE; ++i)
    {
        block[i] = static_cast<uint8_t>(0xC0 + i);
        block_frame.push_back(block[i]);
    }

    const Case cases[] = {
        {"identify", build([](uint8_t* b, size_t c) { return Build_Identify_Request(b, c); }),
         {0x01, 0x09, 0x01, 0xE7, 0x90}},
        {"exit", build([](uint8_t* b, size_t c) { return Build_Exit_Request(b, c); }),
         {0x01, 0x09, 0x00, 0x26, 0x50}},
        {"end of transfer", build([](uint8_t* b, size_t c) { return Build_End_Of_Transfer_Request(b, c); }),
         {0x01, 0x09, 0x02, 0xA7, 0x91}},
        {"register read", build([](uint8_t* b, size_t c) { return Build_Register_Read_Request(b, c, 0x0010); }),
         {0x01, 0x09, 0x05, 0x00, 0x10, 0x0B, 0x91}},
        {"register write", build([](uint8_t* b, size_t c) { return Build_Register_Write_Request(b, c, 0x10, 0x96); }),
         {0x01, 0x09, 0x04, 0x00, 0x10, 0x96, 0x00, 0x94, 0xFC}},
        {"erase", build([](uint8_t* b, size_t c) { return Build_Erase_Request(b, c, 0x1FE0); }),
         With_CRC({0x01, 0x09, 0x06, 0x1F, 0xE0})},
        {"block write", build([&](uint8_t* b, size_t c) { return Build_Block_Write_Request(b, c, 0x1FE0, block); }),
         With_CRC(block_frame)},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.built, c.expected) << c.name;
        EXPECT_EQ(static_cast<int>(c.built.size()), Request_Length(c.built[2])) << c.name;
    }
    EXPECT_EQ(Request_Length(0x07), 0);

    // Too small a buffer: nothing written, 0 returned.
    uint8_t small[38];
    std::memset(small, 0xAA, sizeof small);
    EXPECT_EQ(Build_Block_Write_Request(small, sizeof small, 0, block), 0);
    EXPECT_EQ(Build_Identify_Request(small, 4), 0);
    EXPECT_EQ(small[0], 0xAA);
}

TEST(Frame_Replies, Tests_Of_The_Catalogue)
{
    const std::vector<uint8_t> identify = With_CRC({0x01, 0x09, 0x01, 0x02, 0x41, 0x01});
    EXPECT_EQ(Identify_Reply_Model(identify.data(), static_cast<int>(identify.size())), 0x4101);
    const std::vector<uint8_t> other_model = With_CRC({0x01, 0x09, 0x01, 0x02, 0x41, 0x02});
    EXPECT_EQ(Identify_Reply_Model(other_model.data(), static_cast<int>(other_model.size())), 0x4102);
    std::vector<uint8_t> corrupted = identify;
    corrupted[4] ^= 1;
    EXPECT_EQ(Identify_Reply_Model(corrupted.data(), static_cast<int>(corrupted.size())), -1);
    // A valid 7-byte frame has its CRC in byte 5: no model code there.
    const std::vector<uint8_t> too_short = With_CRC({0x01, 0x09, 0x01, 0x02, 0x41});
    EXPECT_EQ(Identify_Reply_Model(too_short.data(), static_cast<int>(too_short.size())), -1);

    uint16_t address = 0;
    uint8_t value = 0;
    const std::vector<uint8_t> read = With_CRC({0x01, 0x09, 0x05, 0x00, 0x36, 0x79});
    ASSERT_TRUE(Parse_Register_Read_Reply(read.data(), static_cast<int>(read.size()), &address, &value));
    EXPECT_EQ(address, 0x0036);
    EXPECT_EQ(value, 0x79);
    const std::vector<uint8_t> foreign = With_CRC({0x02, 0x09, 0x05, 0x00, 0x36, 0x79});
    EXPECT_FALSE(Parse_Register_Read_Reply(foreign.data(), static_cast<int>(foreign.size()), &address, &value));
    const std::vector<uint8_t> no_value = With_CRC({0x01, 0x09, 0x05, 0x00, 0x36});
    EXPECT_FALSE(Parse_Register_Read_Reply(no_value.data(), static_cast<int>(no_value.size()), &address, &value));

    uint8_t write[REGISTER_WRITE_REQUEST_LENGTH];
    Build_Register_Write_Request(write, sizeof write, 0x10, 0x96);
    EXPECT_TRUE(Reply_Echoes(write, 9, write, 9));
    std::vector<uint8_t> altered(write, write + 9);
    altered[5] = 0x97;
    Append_CRC(altered.data(), altered.size(), 7); // still a valid frame, but not the echo
    EXPECT_FALSE(Reply_Echoes(altered.data(), 9, write, 9));

    uint8_t erase[ERASE_REQUEST_LENGTH];
    Build_Erase_Request(erase, sizeof erase, 0x1FE0);
    EXPECT_TRUE(Erase_Reply_Matches(erase, 7, erase));
    const std::vector<uint8_t> other_erase = With_CRC({0x01, 0x09, 0x06, 0x00, 0x00});
    EXPECT_FALSE(Erase_Reply_Matches(other_erase.data(), 7, erase));

    const std::vector<uint8_t> done = With_CRC({0x01, 0x09, 0x02, 0xFF});
    EXPECT_TRUE(End_Of_Transfer_Reply_Matches(done.data(), static_cast<int>(done.size())));
    const std::vector<uint8_t> not_done = With_CRC({0x01, 0x09, 0x02, 0x00});
    EXPECT_FALSE(End_Of_Transfer_Reply_Matches(not_done.data(), static_cast<int>(not_done.size())));

    uint8_t block[FIRMWARE_BLOCK_SIZE] = {};
    uint8_t unit[BLOCK_WRITE_REQUEST_LENGTH];
    Build_Block_Write_Request(unit, sizeof unit, 0x0120, block);
    EXPECT_EQ(Block_Echo_Address(unit), 0x0120);
    unit[20] ^= 0x10;
    EXPECT_EQ(Block_Echo_Address(unit), -1);
}

TEST(Frame_Replies, Short_Burst_Is_Judged_On_Its_Own_Bytes)
{
    // A valid 5-byte frame with a complete reply from before still behind it in the buffer:
    // the model code and the register value must not be taken from that tail.
    const std::vector<uint8_t> identify = With_CRC({0x01, 0x09, 0x01, 0x02, 0x41, 0x01});
    const std::vector<uint8_t> read = With_CRC({0x01, 0x09, 0x05, 0x00, 0x36, 0x79});
    const std::vector<uint8_t> short_frame = With_CRC({0x01, 0x09, 0x01});

    std::vector<uint8_t> buffer = Burst_Over(short_frame, identify);
    EXPECT_EQ(Identify_Reply_Model(buffer.data(), 5), -1);

    buffer = Burst_Over(short_frame, read);
    uint16_t address = 0;
    uint8_t value = 0;
    EXPECT_FALSE(Parse_Register_Read_Reply(buffer.data(), 5, &address, &value));
}
