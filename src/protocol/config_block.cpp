/*
 * Turns the parameters into the bytes of a configuration copy and back, and computes, stores and
 * checks the CRC over bytes 0..17. It also maps a copy and byte index to its register, a register
 * back to its place in the 40-byte image, and a write command index to both. Merge_Parameters
 * joins these steps, so both copies sent in a write carry a CRC that matches their own bytes.
 */
#include "protocol/config_block.h"

#include "protocol/frames.h"

#include <stdexcept>

namespace
{
// Big-endian: for example 2010 is stored as 0x07 at index and 0xDA at index + 1.
void Put_16(Config_Block& block, int index, int value)
{
    block[index] = static_cast<uint8_t>((value >> 8) & 0xFF);
    block[index + 1] = static_cast<uint8_t>(value & 0xFF);
}

int Get_16(const Config_Block& block, int index)
{
    return block[index] << 8 | block[index + 1];
}

// Entry n is copy 1's byte n and entry 20 + n is copy 2's byte n. Byte 19 gives 0x10 + 38 = 0x36
// and 0x90 + 38 = 0xB6, so the list rises throughout.
std::array<uint16_t, CONFIG_REGISTER_COUNT> Make_Register_List()
{
    std::array<uint16_t, CONFIG_REGISTER_COUNT> list{};
    for (int n = 0; n < CONFIG_BLOCK_SIZE; ++n)
    {
        list[n] = static_cast<uint16_t>(CONFIG_COPY_1_BASE + 2 * n);
        list[CONFIG_BLOCK_SIZE + n] = static_cast<uint16_t>(CONFIG_COPY_2_BASE + 2 * n);
    }
    return list;
}

// Bytes of a copy that a write sends, in the order of the command indexes: the ten
// parameter bytes, then the two CRC bytes.
const int Written_Bytes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, CONFIG_CRC_HIGH, CONFIG_CRC_LOW};
constexpr int WRITTEN_PER_COPY = sizeof Written_Bytes / sizeof Written_Bytes[0];
} // namespace

void Encode_Parameters(const Config_Parameters& parameters, Config_Block& block)
{
    // Shifts -100..155 into one unsigned byte: calibration 50 is stored as 150 (0x96).
    block[0] = static_cast<uint8_t>((parameters.clock_calibration + 100) & 0xFF);
    // Decode splits this back with (>> 2) & 3 and & 3, so only polarities 0..3 round-trip
    // unchanged.
    block[1] = static_cast<uint8_t>((parameters.input_polarity * 4 + parameters.output_polarity) & 0xFF);
    Put_16(block, 2, parameters.mode_code);
    // Time base 2 and delay 10 give 2010. Decode recovers 2010 / 1000 = 2 and 2010 % 1000 = 10.
    Put_16(block, 4, parameters.time_base_a * 1000 + parameters.delay_a);
    Put_16(block, 6, parameters.time_base_c * 1000 + parameters.delay_c);
    Put_16(block, 8, parameters.loop_l);
}

Config_Display Decode_Config_Block(const Config_Block& block)
{
    Config_Display display;
    display.clock_calibration = block[0] - 100;
    display.input_polarity = (block[1] >> 2) & 3;
    display.output_polarity = block[1] & 3;
    display.mode_code = Get_16(block, 2);
    const int a = Get_16(block, 4);
    display.time_base_a = a / 1000;
    display.time_base_a_valid = display.time_base_a <= CONFIG_TIME_BASE_MAX;
    display.delay_a = a % 1000;
    const int c = Get_16(block, 6);
    display.time_base_c = c / 1000;
    display.time_base_c_valid = display.time_base_c <= CONFIG_TIME_BASE_MAX;
    display.delay_c = c % 1000;
    display.loop_l = Get_16(block, 8);
    return display;
}

uint16_t Config_Block_CRC(const Config_Block& block)
{
    // CONFIG_KEPT_LAST + 1 is 18 bytes, so the two CRC bytes never enter their own sum.
    return p8::Crc16(block.data(), CONFIG_KEPT_LAST + 1);
}

void Store_Config_Block_CRC(Config_Block& block)
{
    Put_16(block, CONFIG_CRC_HIGH, Config_Block_CRC(block));
}

bool Config_Block_Valid(const Config_Block& block)
{
    return Get_16(block, CONFIG_CRC_HIGH) == Config_Block_CRC(block);
}

uint16_t Config_Register(int copy, int byte_index)
{
    if ((copy != 1 && copy != 2) || byte_index < 0 || byte_index >= CONFIG_BLOCK_SIZE)
        throw std::out_of_range("configuration register out of range");
    return static_cast<uint16_t>((copy == 1 ? CONFIG_COPY_1_BASE : CONFIG_COPY_2_BASE) + 2 * byte_index);
}

const std::array<uint16_t, CONFIG_REGISTER_COUNT>& Config_Registers()
{
    static const std::array<uint16_t, CONFIG_REGISTER_COUNT> list = Make_Register_List();
    return list;
}

int Config_Image_Position(uint16_t address)
{
    for (int copy = 0; copy < CONFIG_COPY_COUNT; ++copy)
    {
        const int base = copy == 0 ? CONFIG_COPY_1_BASE : CONFIG_COPY_2_BASE;
        const int offset = address - base;
        // The offset must be even and fall within the 20 registers of that copy. For example, 0x94
        // fails against copy 1 (offset 132) and lands in copy 2 at position 20 + 2 = 22.
        if (offset >= 0 && offset % 2 == 0 && offset / 2 < CONFIG_BLOCK_SIZE)
            return copy * CONFIG_BLOCK_SIZE + offset / 2;
    }
    return -1;
}

Config_Write_Step Config_Write_Step_Of(int command_index)
{
    if (command_index < CONFIG_WRITE_FIRST_INDEX || command_index > CONFIG_WRITE_LAST_INDEX)
        throw std::out_of_range("configuration command index out of range");
    // Each copy takes 12 commands. Index 11 gives n = 10, which is copy 1's byte 18 (CRC high);
    // index 13 gives n = 12, which is copy 2's byte 0.
    const int n = command_index - CONFIG_WRITE_FIRST_INDEX;
    const int copy = n / WRITTEN_PER_COPY + 1;
    const int byte_index = Written_Bytes[n % WRITTEN_PER_COPY];
    Config_Write_Step step;
    // Every register is at most 0xB6, so the narrowing to uint8_t keeps it whole.
    step.address = static_cast<uint8_t>(Config_Register(copy, byte_index));
    step.image_position = (copy - 1) * CONFIG_BLOCK_SIZE + byte_index;
    return step;
}

void Merge_Parameters(const Config_Parameters& parameters, Config_Block& copy_1,
                      Config_Block& copy_2)
{
    Encode_Parameters(parameters, copy_1);
    Store_Config_Block_CRC(copy_1);
    // This must follow copy 1's encode, so copy 2 takes the new bytes 0..9 while keeping its own
    // bytes 10..17.
    for (int n = 0; n < CONFIG_KEPT_FIRST; ++n)
        copy_2[n] = copy_1[n];
    Store_Config_Block_CRC(copy_2);
}

Config_Block Example_Config_Block()
{
    Config_Parameters parameters;
    parameters.clock_calibration = 50;
    parameters.mode_code = 1000;
    parameters.time_base_a = 2;
    parameters.delay_a = 10;
    parameters.time_base_c = 2;
    parameters.delay_c = 5;
    // The value-initialised block leaves bytes 10..17 zero before the CRC is taken.
    Config_Block block{};
    Encode_Parameters(parameters, block);
    Store_Config_Block_CRC(block);
    return block;
}
