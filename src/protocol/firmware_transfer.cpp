/*
 * Implements the firmware-update helpers. They map a button or a typed version to an image, read
 * the version text, pick the next pending blocks, and cut a reply burst into block echoes through
 * Block_Echo_Address.
 */
#include "protocol/firmware_transfer.h"

#include <climits>

#include "protocol/frames.h"

namespace p8
{
Firmware_Choice Choose_Firmware(int variant, int version)
{
    // The variant wins over the version: Choose_Firmware(2, 58317) still gives Quick.
    if (variant == 1)
        return Firmware_Choice::Standard;
    if (variant == 2)
        return Firmware_Choice::Quick;
    switch (version)
    {
    case 0: return Firmware_Choice::Standard;
    case 1: return Firmware_Choice::Quick;
    case CUSTOM_FIRMWARE_VERSION: return Firmware_Choice::Custom;
    default: return Firmware_Choice::None;
    }
}

int Version_Value(const std::string& text)
{
    int value = 0;
    for (const char c : text)
    {
        if (c < '0' || c > '9')
            break;
        const int digit = c - '0';
        // With a 32-bit int, value 214748364 still takes digit 7 to reach INT_MAX, but digit 8
        // ends the loop and leaves 214748364.
        if (value > (INT_MAX - digit) / 10)
            break;
        value = value * 10 + digit;
    }
    return value;
}

std::vector<uint16_t> Next_Firmware_Batch(const std::map<uint16_t, bool>& pending, size_t limit)
{
    std::vector<uint16_t> batch;
    for (const auto& [address, is_pending] : pending)
    {
        // Tested before the pending flag, so a limit of 0 returns an empty batch at once; entries
        // marked false do not count toward the limit.
        if (batch.size() >= limit)
            break;
        if (is_pending)
            batch.push_back(address);
    }
    return batch;
}

std::vector<int> Block_Echo_Units(const uint8_t* bytes, int count)
{
    std::vector<int> units;
    if (!bytes)
        return units;
    for (int offset = 0; count - offset >= BLOCK_WRITE_REQUEST_LENGTH; offset += BLOCK_WRITE_REQUEST_LENGTH)
        units.push_back(Block_Echo_Address(bytes + offset));
    return units;
}
} // namespace p8
