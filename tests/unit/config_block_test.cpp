// The 20-byte configuration copy: parameter encoding and decoding, block CRC, register
// tables and the write merge of both copies.

#include "protocol/config_block.h"

#include "protocol/frames.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <vector>

namespace
{
// The reference copy: 0x96 is clock 50 plus 100, 0x03E8 is mode 1000, 0x07DA and 0x07D5 are time
// base times 1000 plus delay (2 * 1000 + 10 and 2 * 1000 + 5), and 0x67 0x79 is the block CRC,
// high byte first.
const Config_Block Example = {0x96, 0x00, 0x03, 0xE8, 0x07, 0xDA, 0x07, 0xD5, 0x00, 0x00,
                              0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x67, 0x79};

// Parameters that encode to Example; the fields left unset here must decode from Example as 0, as
// the first test checks.
Config_Parameters Example_Parameters()
{
    Config_Parameters p;
    p.clock_calibration = 50;
    p.mode_code = 1000;
    p.time_base_a = 2;
    p.delay_a = 10;
    p.time_base_c = 2;
    p.delay_c = 5;
    return p;
}
} // namespace

TEST(Config_Block, Example_Copy_Encodes_Validates_And_Decodes)
{
    Config_Block block{};
    Encode_Parameters(Example_Parameters(), block);
    // The CRC is stored after encoding so that it covers the encoded bytes; only then can the
    // block equal Example.
    Store_Config_Block_CRC(block);
    EXPECT_EQ(block, Example);
    EXPECT_EQ(Example_Config_Block(), Example);
    EXPECT_TRUE(Config_Block_Valid(Example));
    EXPECT_EQ(Config_Block_CRC(Example), 0x6779); // stored high byte first

    // Swapping the two CRC bytes must fail, so the order of the stored bytes counts and not only
    // their values.
    Config_Block swapped = Example;
    std::swap(swapped[18], swapped[19]);
    EXPECT_FALSE(Config_Block_Valid(swapped));
    Config_Block kept_changed = Example;
    kept_changed[12] = 0x01; // bytes 10..17 are covered by the CRC too
    EXPECT_FALSE(Config_Block_Valid(kept_changed));

    const Config_Display d = Decode_Config_Block(Example);
    EXPECT_EQ(d.clock_calibration, 50);
    EXPECT_EQ(d.input_polarity, 0);
    EXPECT_EQ(d.output_polarity, 0);
    EXPECT_EQ(d.mode_code, 1000);
    EXPECT_EQ(d.time_base_a, 2);
    EXPECT_TRUE(d.time_base_a_valid);
    EXPECT_EQ(d.delay_a, 10);
    EXPECT_EQ(d.time_base_c, 2);
    EXPECT_EQ(d.delay_c, 5);
    EXPECT_EQ(d.loop_l, 0);
}

TEST(Config_Block, Parameter_Fields_Round_Trip)
{
    struct Case
    {
        const char* name;
        Config_Parameters p;
        int byte;
        std::vector<uint8_t> bytes;
    };
    // Each case starts from Example_Parameters and changes only the fields it names, so every
    // other field keeps its example value.
    auto with = [](auto change) {
        Config_Parameters p = Example_Parameters();
        change(p);
        return p;
    };
    // byte is the first offset checked and bytes its expected content, high byte first: 4301 is
    // 0x10CD, 4 * 1000 + 25 = 4025 is 0x0FB9, 7 * 1000 + 999 = 7999 is 0x1F3F, input 3 and output
    // 2 give 3 * 4 + 2 = 0x0E, and clock 100 stores 100 + 100 = 0xC8.
    const Case cases[] = {
        {"mode 0001", with([](Config_Parameters& p) { p.mode_code = 1; }), 2, {0x00, 0x01}},
        {"mode 4301", with([](Config_Parameters& p) { p.mode_code = 4301; }), 2, {0x10, 0xCD}},
        {"1 min + 25", with([](Config_Parameters& p) { p.time_base_a = 4; p.delay_a = 25; }), 4, {0x0F, 0xB9}},
        {"10 h + 999 in C", with([](Config_Parameters& p) { p.time_base_c = 7; p.delay_c = 999; }), 6, {0x1F, 0x3F}},
        {"i 3 o 2", with([](Config_Parameters& p) { p.input_polarity = 3; p.output_polarity = 2; }), 1, {0x0E}},
        {"clock 50", with([](Config_Parameters&) {}), 0, {0x96}},
        {"clock 100", with([](Config_Parameters& p) { p.clock_calibration = 100; }), 0, {0xC8}},
        {"L 9999", with([](Config_Parameters& p) { p.loop_l = 9999; }), 8, {0x27, 0x0F}},
    };
    for (const Case& c : cases)
    {
        Config_Block block{};
        Encode_Parameters(c.p, block);
        // Only the slice from byte to byte + size is compared; the decode below then checks that
        // every field comes back as it was given.
        EXPECT_EQ(std::vector<uint8_t>(block.begin() + c.byte, block.begin() + c.byte + static_cast<long>(c.bytes.size())),
                  c.bytes)
            << c.name;
        const Config_Display d = Decode_Config_Block(block);
        EXPECT_EQ(d.clock_calibration, c.p.clock_calibration) << c.name;
        EXPECT_EQ(d.input_polarity, c.p.input_polarity) << c.name;
        EXPECT_EQ(d.output_polarity, c.p.output_polarity) << c.name;
        EXPECT_EQ(d.mode_code, c.p.mode_code) << c.name;
        EXPECT_EQ(d.time_base_a, c.p.time_base_a) << c.name;
        EXPECT_EQ(d.delay_a, c.p.delay_a) << c.name;
        EXPECT_EQ(d.time_base_c, c.p.time_base_c) << c.name;
        EXPECT_EQ(d.delay_c, c.p.delay_c) << c.name;
        EXPECT_EQ(d.loop_l, c.p.loop_l) << c.name;
    }
}

TEST(Config_Block, Decoding_Foreign_Bytes_Stays_In_Range)
{
    // A copy the tool never wrote: a time base above "10 h", a byte 1 with high bits set
    // and a clock byte below 100.
    Config_Block block = Example;
    // 0x10 is 16, and 16 - 100 gives a clock of -84, below anything the tool writes.
    block[0] = 0x10;
    // With every bit set, the polarities still come out as 3 each, so bits beyond the two fields
    // are masked off.
    block[1] = 0xFF;
    block[4] = 0xFF; // 65535: index 65, A 535
    block[5] = 0xFF;
    block[6] = 0x1F; // 8000: index 8, C 0
    block[7] = 0x40;
    const Config_Display d = Decode_Config_Block(block);
    EXPECT_EQ(d.clock_calibration, -84);
    EXPECT_EQ(d.input_polarity, 3);
    EXPECT_EQ(d.output_polarity, 3);
    EXPECT_EQ(d.time_base_a, 65);
    // Index 65 is past the time-base choices: it is reported as read, with the valid flag cleared,
    // and is not clamped.
    EXPECT_FALSE(d.time_base_a_valid);
    EXPECT_EQ(d.delay_a, 535);
    EXPECT_EQ(d.time_base_c, 8);
    EXPECT_FALSE(d.time_base_c_valid);
    EXPECT_EQ(d.delay_c, 0);

    // 7999 splits into index 7 and delay 999, the highest pair still valid, while 8000 just above
    // it is not.
    block[6] = 0x1F; // 7999: "10 h" with 999 still names a choice
    block[7] = 0x3F;
    EXPECT_TRUE(Decode_Config_Block(block).time_base_c_valid);
    EXPECT_EQ(Decode_Config_Block(block).time_base_c, 7);
}

TEST(Config_Block, Register_Tables)
{
    // Copy 1 holds image positions 0 to 19, from 0x10 to 0x36, and copy 2 starts at position 20
    // with 0x90 and ends with 0xB6.
    const auto& registers = Config_Registers();
    EXPECT_EQ(registers.front(), 0x10);
    EXPECT_EQ(registers[19], 0x36);
    EXPECT_EQ(registers[20], 0x90);
    EXPECT_EQ(registers.back(), 0xB6);
    for (int i = 0; i < CONFIG_REGISTER_COUNT; ++i)
    {
        EXPECT_EQ(Config_Image_Position(registers[i]), i);
        // Position i maps to copy i / 20 + 1 at offset i % 20; for i = 25 that is copy 2, offset
        // 5, register 0x9A.
        EXPECT_EQ(Config_Register(i / 20 + 1, i % 20), registers[i]);
    }
    // Addresses below, between and past the two ranges, and odd ones such as 0x11 inside them,
    // have no image position.
    for (int address : {0x00, 0x0E, 0x11, 0x38, 0x8E, 0x91, 0xB8, 0x110, 0xFFFF})
        EXPECT_EQ(Config_Image_Position(static_cast<uint16_t>(address)), -1) << address;
    // Copies are numbered from 1, and offsets stop at 19.
    EXPECT_THROW(Config_Register(0, 0), std::out_of_range);
    EXPECT_THROW(Config_Register(1, 20), std::out_of_range);

    // Command indexes 1..24: ten parameter bytes and two CRC bytes per copy, copy 1 first.
    const std::vector<std::pair<int, int>> expected = {
        {0x10, 0}, {0x12, 1}, {0x14, 2}, {0x16, 3}, {0x18, 4}, {0x1A, 5}, {0x1C, 6}, {0x1E, 7},
        {0x20, 8}, {0x22, 9}, {0x34, 18}, {0x36, 19},
        {0x90, 20}, {0x92, 21}, {0x94, 22}, {0x96, 23}, {0x98, 24}, {0x9A, 25}, {0x9C, 26}, {0x9E, 27},
        {0xA0, 28}, {0xA2, 29}, {0xB4, 38}, {0xB6, 39},
    };
    // The steps skip image bytes 10 to 17 of each copy: index 10 writes position 9, index 11 jumps
    // to the CRC byte at 18, and index 13 starts copy 2 at position 20.
    for (int index = 1; index <= 24; ++index)
    {
        const Config_Write_Step step = Config_Write_Step_Of(index);
        EXPECT_EQ(step.address, expected[index - 1].first) << index;
        EXPECT_EQ(step.image_position, expected[index - 1].second) << index;
        EXPECT_EQ(Config_Registers()[step.image_position], step.address) << index;
    }
    EXPECT_THROW(Config_Write_Step_Of(0), std::out_of_range);
    EXPECT_THROW(Config_Write_Step_Of(25), std::out_of_range);

    // The first write of the example: register 0x10 with 0x96.
    uint8_t request[p8::REGISTER_WRITE_REQUEST_LENGTH];
    const Config_Write_Step first = Config_Write_Step_Of(1);
    // Address 0x0010 and value 0x96 follow the three header bytes, and the frame CRC closes the
    // request low byte first (0x94 0xFC), the opposite of the block CRC's order.
    ASSERT_EQ(p8::Build_Register_Write_Request(request, sizeof request, first.address,
                                               Example[first.image_position]), 9);
    EXPECT_EQ(std::vector<uint8_t>(request, request + 9),
              (std::vector<uint8_t>{0x01, 0x09, 0x04, 0x00, 0x10, 0x96, 0x00, 0x94, 0xFC}));
}

TEST(Config_Block, Merge_Keeps_Each_Copies_Own_Bytes_And_Makes_Both_Valid)
{
    Config_Parameters p = Example_Parameters();
    p.mode_code = 1;
    p.time_base_a = 4;
    p.delay_a = 25;

    // Copies that agree in 10..17: copy 2 ends up a plain copy of copy 1.
    Config_Block copy_1 = Example;
    Config_Block copy_2 = Example;
    // Byte 11 lies in 10..17, outside the encoded parameters; both copies share it here, and the
    // merge must keep it.
    copy_1[11] = copy_2[11] = 0x5A;
    Store_Config_Block_CRC(copy_1);
    Store_Config_Block_CRC(copy_2);
    // The merge encodes p into the copies and stores their CRCs: 0x01 in byte 3 is the new mode 1,
    // and 0x0FB9 is the new 4 * 1000 + 25 for A.
    Merge_Parameters(p, copy_1, copy_2);
    EXPECT_EQ(copy_2, copy_1);
    EXPECT_TRUE(Config_Block_Valid(copy_1));
    EXPECT_EQ(copy_1[3], 0x01);
    EXPECT_EQ(copy_1[4], 0x0F);
    EXPECT_EQ(copy_1[5], 0xB9);
    EXPECT_EQ(copy_1[11], 0x5A);

    // Copies that differ in 10..17 (copy 2 even invalid before): each keeps its own bytes
    // there, and since the module keeps them too, each copy gets the CRC over its own.
    copy_1 = Example;
    copy_2 = Example;
    copy_2[10] = 0x11;
    copy_2[17] = 0x22;
    // Flipping the low CRC byte makes copy 2 invalid before the merge, and it must still come out
    // valid.
    copy_2[19] ^= 0xFF;
    Merge_Parameters(p, copy_1, copy_2);
    EXPECT_TRUE(Config_Block_Valid(copy_1));
    EXPECT_TRUE(Config_Block_Valid(copy_2));
    // After the merge the parameter bytes 0..9 agree, while bytes 10 and 17 stay as each copy had
    // them.
    EXPECT_TRUE(std::equal(copy_1.begin(), copy_1.begin() + 10, copy_2.begin()));
    EXPECT_EQ(copy_1[10], 0x00);
    EXPECT_EQ(copy_2[10], 0x11);
    EXPECT_EQ(copy_2[17], 0x22);
    // Since bytes 10 and 17 differ, the two CRCs differ as well.
    EXPECT_NE(copy_1[18] << 8 | copy_1[19], copy_2[18] << 8 | copy_2[19]);
}
