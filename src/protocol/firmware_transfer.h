#pragma once
// The data side of a firmware update, free of wxWidgets: which image a request names, the
// version number typed into the custom dialog, the next batch of blocks to write, and the
// block echoes found in a received burst.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace p8
{
// Blocks sent back to back before the task waits for their echoes.
constexpr size_t FIRMWARE_BLOCKS_PER_BATCH = 12;
// The only version number that the custom dialog accepts, and that selects the custom image.
constexpr int CUSTOM_FIRMWARE_VERSION = 58317;

enum class Firmware_Choice
{
    None,
    Standard,
    Quick,
    Custom,
};

// variant 1 (standard button) and 2 (quick button) name their image whatever the version;
// otherwise version 0 is the standard image, 1 the quick one, 58317 the custom one, and any
// other version names none.
Firmware_Choice Choose_Firmware(int variant, int version);

// The decimal value of the leading digits of text: "58317" is 58317, "12ab" is 12, "" and "x1"
// are 0. Values too large for an int stop growing at the last digit that fits.
int Version_Value(const std::string& text);

// Up to `limit` addresses whose entry is still pending, lowest first.
std::vector<uint16_t> Next_Firmware_Batch(const std::map<uint16_t, bool>& pending, size_t limit);

// The 39-byte block-echo units that lie wholly inside bytes[0..count), starting at offsets 0,
// 39, 78, ...: for each, the block address it echoes, or -1 when its CRC does not check. A
// trailing part of a unit is not a unit.
std::vector<int> Block_Echo_Units(const uint8_t* bytes, int count);
} // namespace p8
