// The data side of the firmware update: image choice, the custom version number, batches of
// pending blocks and the block echoes found in a burst.
#include "protocol/firmware_transfer.h"

#include "protocol/frames.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{
using p8::Firmware_Choice;

TEST(Firmware_Transfer, Image_Choice_By_Variant_Then_Version)
{
    struct Case
    {
        int variant;
        int version;
        Firmware_Choice choice;
    } cases[] = {
        {1, 0, Firmware_Choice::Standard},     {1, 58317, Firmware_Choice::Standard},
        {2, 0, Firmware_Choice::Quick},        {2, 12345, Firmware_Choice::Quick},
        {3, 0, Firmware_Choice::Standard},     {3, 1, Firmware_Choice::Quick},
        {3, 58317, Firmware_Choice::Custom},   {3, 58318, Firmware_Choice::None},
        {3, 2, Firmware_Choice::None},         {0, 58317, Firmware_Choice::Custom},
        {3, -1, Firmware_Choice::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(p8::Choose_Firmware(c.variant, c.version), c.choice) << c.variant << " " << c.version;
}

TEST(Firmware_Transfer, Version_Value_Reads_Leading_Digits)
{
    struct Case
    {
        const char* text;
        int value;
    } cases[] = {
        {"58317", 58317}, {"", 0}, {"0", 0}, {"00001", 1}, {"12ab", 12}, {"x1", 0}, {"5 8", 5},
        {"99999999999", 999999999}, {"2147483647", INT_MAX}, {"2147483648", 214748364},
    };
    for (const Case& c : cases)
        EXPECT_EQ(p8::Version_Value(c.text), c.value) << '"' << c.text << '"';
}

TEST(Firmware_Transfer, Batches_Take_The_Lowest_Pending_Blocks)
{
    std::map<uint16_t, bool> pending;
    for (int address = 0; address < 8192; address += 32)
        pending[static_cast<uint16_t>(address)] = true;
    const std::vector<uint16_t> first = p8::Next_Firmware_Batch(pending, p8::FIRMWARE_BLOCKS_PER_BATCH);
    ASSERT_EQ(first.size(), 12u);
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(first[i], i * 32);

    // Echoes came for the first 5: the other 7 go again, with the next 5 after them.
    for (int i = 0; i < 5; ++i)
        pending[first[static_cast<size_t>(i)]] = false;
    const std::vector<uint16_t> second = p8::Next_Firmware_Batch(pending, p8::FIRMWARE_BLOCKS_PER_BATCH);
    ASSERT_EQ(second.size(), 12u);
    EXPECT_EQ(second.front(), 160);
    EXPECT_EQ(second.back(), 16 * 32);

    // Scattered pending entries, fewer than a batch.
    for (auto& entry : pending)
        entry.second = false;
    pending[8160] = true;
    pending[64] = true;
    EXPECT_EQ(p8::Next_Firmware_Batch(pending, 12), (std::vector<uint16_t>{64, 8160}));

    pending[64] = false;
    pending[8160] = false;
    EXPECT_TRUE(p8::Next_Firmware_Batch(pending, 12).empty());
    EXPECT_TRUE(p8::Next_Firmware_Batch({}, 12).empty());
}

TEST(Firmware_Transfer, Echo_Units_Lie_Wholly_Inside_The_Burst)
{
    std::vector<uint8_t> burst;
    uint8_t block[p8::FIRMWARE_BLOCK_SIZE];
    for (int n = 0; n < 4; ++n)
    {
        for (int i = 0; i < p8::FIRMWARE_BLOCK_SIZE; ++i)
            block[i] = static_cast<uint8_t>(n * 31 + i);
        uint8_t frame[p8::BLOCK_WRITE_REQUEST_LENGTH];
        ASSERT_EQ(p8::Build_Block_Write_Request(frame, sizeof frame, static_cast<uint16_t>(0x1F00 + n * 32), block),
                  p8::BLOCK_WRITE_REQUEST_LENGTH);
        burst.insert(burst.end(), frame, frame + sizeof frame);
    }
    const int whole = static_cast<int>(burst.size());
    EXPECT_EQ(p8::Block_Echo_Units(burst.data(), whole), (std::vector<int>{0x1F00, 0x1F20, 0x1F40, 0x1F60}));
    // The last unit cut short by one byte is not a unit.
    EXPECT_EQ(p8::Block_Echo_Units(burst.data(), whole - 1), (std::vector<int>{0x1F00, 0x1F20, 0x1F40}));
    EXPECT_TRUE(p8::Block_Echo_Units(burst.data(), 38).empty());
    EXPECT_TRUE(p8::Block_Echo_Units(burst.data(), 0).empty());
    EXPECT_TRUE(p8::Block_Echo_Units(burst.data(), -5).empty());

    // A damaged unit is reported as such and does not hide the ones after it.
    burst[39 + 10] ^= 0x01;
    EXPECT_EQ(p8::Block_Echo_Units(burst.data(), whole), (std::vector<int>{0x1F00, -1, 0x1F40, 0x1F60}));

    // A burst out of step with the units (a stray byte first) marks nothing.
    std::vector<uint8_t> shifted(1, 0x00);
    shifted.insert(shifted.end(), burst.begin(), burst.end());
    for (const int address : p8::Block_Echo_Units(shifted.data(), static_cast<int>(shifted.size())))
        EXPECT_EQ(address, -1);
}
} // namespace
