#pragma once
// The module's configuration as it stores it: two copies of one 20-byte block of registers,
// each with its own CRC. This unit turns the six parameters into the bytes of a copy and
// back, knows which register holds which byte, and merges new parameters into the copies
// read back so that both stay valid. No wxWidgets here.
//
// Layout of a copy (byte n is the register base + 2 * n):
//   0      clock calibration + 100
//   1      F--0: input polarity * 4 + output polarity
//   2, 3   F--1: the mode code's digits read as a decimal number, high byte first
//   4, 5   P--A: time base * 1000 + A, high byte first
//   6, 7   P--C: time base * 1000 + C, high byte first
//   8, 9   P--L, high byte first
//   10-17  bytes the tool never writes; they enter the CRC as read
//   18, 19 CRC-16/MODBUS of bytes 0..17, HIGH byte first (unlike a frame CRC)

#include <array>
#include <cstdint>

constexpr int CONFIG_BLOCK_SIZE = 20;
constexpr int CONFIG_COPY_COUNT = 2;
// Both copies back to back, as they are kept between read-back and write.
constexpr int CONFIG_IMAGE_SIZE = CONFIG_BLOCK_SIZE * CONFIG_COPY_COUNT;
constexpr int CONFIG_REGISTER_COUNT = CONFIG_IMAGE_SIZE;

constexpr uint16_t CONFIG_COPY_1_BASE = 0x10;
constexpr uint16_t CONFIG_COPY_2_BASE = 0x90;

// First and last byte of the part of a copy the tool keeps as read.
constexpr int CONFIG_KEPT_FIRST = 10;
constexpr int CONFIG_KEPT_LAST = 17;
constexpr int CONFIG_CRC_HIGH = 18;
constexpr int CONFIG_CRC_LOW = 19;

// Largest time-base index that names a choice ("10 h"): the window's list of time bases holds
// CONFIG_TIME_BASE_MAX + 1 choices.
constexpr int CONFIG_TIME_BASE_MAX = 7;
// Largest polarity index, input and output alike: each list holds CONFIG_POLARITY_MAX + 1.
constexpr int CONFIG_POLARITY_MAX = 3;

using Config_Block = std::array<uint8_t, CONFIG_BLOCK_SIZE>;

// The six parameters as the window's controls hold them. Encoding keeps the low 8 bits of a
// one-byte field and the low 16 bits of a two-byte one; ranges are the caller's to check.
struct Config_Parameters
{
    int clock_calibration = 0; // 0..100
    int input_polarity = 0;    // i, 0..3
    int output_polarity = 0;   // o, 0..3
    int mode_code = 0;         // 0..4301
    int time_base_a = 0;       // b, 0..7
    int delay_a = 0;           // 0..999
    int time_base_c = 0;
    int delay_c = 0;
    int loop_l = 0;            // 0..9999
};

// A copy read back, decoded for display. Every field comes from the bytes as they are; the
// time bases are v / 1000 of a 16-bit value, so they run up to 65. An index above
// CONFIG_TIME_BASE_MAX names no choice: its *_valid flag is false and the caller decides what
// to show (the index itself is left unclamped so nothing is silently changed).
struct Config_Display
{
    int clock_calibration = 0; // byte 0 - 100: -100..155
    int input_polarity = 0;    // always 0..3
    int output_polarity = 0;   // always 0..3
    int mode_code = 0;         // 0..65535
    int time_base_a = 0;
    bool time_base_a_valid = true;
    int delay_a = 0;           // always 0..999
    int time_base_c = 0;
    bool time_base_c_valid = true;
    int delay_c = 0;
    int loop_l = 0;            // 0..65535
};

// Writes bytes 0..9 of block from the parameters; bytes 10..19 are left alone.
void Encode_Parameters(const Config_Parameters& parameters, Config_Block& block);

Config_Display Decode_Config_Block(const Config_Block& block);

// CRC-16/MODBUS over bytes 0..17.
uint16_t Config_Block_CRC(const Config_Block& block);
// Stores Config_Block_CRC in bytes 18 (high) and 19 (low).
void Store_Config_Block_CRC(Config_Block& block);
// True when bytes 18, 19 hold the CRC of bytes 0..17.
bool Config_Block_Valid(const Config_Block& block);

// copy 1 or 2, byte 0..19: the register that holds it; throws std::out_of_range otherwise.
uint16_t Config_Register(int copy, int byte_index);
// The 40 registers in increasing order: 0x10..0x36, then 0x90..0xB6.
const std::array<uint16_t, CONFIG_REGISTER_COUNT>& Config_Registers();
// The place of a register in the configuration image (0..19 copy 1, 20..39 copy 2), or -1
// when the address is none of the 40.
int Config_Image_Position(uint16_t address);

// Command indexes 1..24 of a write: the register written and the position of its byte in
// the configuration image (0..39).
struct Config_Write_Step
{
    uint8_t address;
    int image_position;
};
constexpr int CONFIG_WRITE_FIRST_INDEX = 1;
constexpr int CONFIG_WRITE_LAST_INDEX = 24;
// Throws std::out_of_range for an index outside 1..24.
Config_Write_Step Config_Write_Step_Of(int command_index);

// The write merge. Copy 1 takes bytes 0..9 from the parameters and keeps its bytes 10..17;
// copy 2 takes copy 1's bytes 0..9 and keeps its OWN bytes 10..17, since those are never
// written and the module's copy 2 will still hold them. Each copy gets the CRC over its own
// bytes, so both copies the module ends up with are valid; when the copies agreed in
// 10..17 copy 2 ends up byte for byte equal to copy 1.
void Merge_Parameters(const Config_Parameters& parameters, Config_Block& copy_1,
                      Config_Block& copy_2);

// The example copy: clock 50, polarities 0, mode 1000, "1 s" A = 10, "1 s" C = 5, L = 0,
// bytes 10..17 zero: 96 00 03 E8 07 DA 07 D5 00 00, eight zeros, 67 79.
Config_Block Example_Config_Block();
