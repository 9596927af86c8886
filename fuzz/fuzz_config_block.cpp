// The configuration copy decoder on arbitrary 20-byte copies: whatever the bytes, the values
// it gives must be ones the window can show (a choice index within its list, or flagged).
#include <cstdint>
#include <cstring>

#include "protocol/config_block.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < CONFIG_BLOCK_SIZE)
        return 0;
    Config_Block block{};
    std::memcpy(block.data(), data, CONFIG_BLOCK_SIZE);
    const Config_Display shown = Decode_Config_Block(block);
    const bool sane = shown.input_polarity >= 0 && shown.input_polarity <= 3 &&
                      shown.output_polarity >= 0 && shown.output_polarity <= 3 &&
                      shown.delay_a >= 0 && shown.delay_a <= 999 && shown.delay_c >= 0 &&
                      shown.delay_c <= 999 &&
                      (!shown.time_base_a_valid ||
                       (shown.time_base_a >= 0 && shown.time_base_a <= CONFIG_TIME_BASE_MAX)) &&
                      (!shown.time_base_c_valid ||
                       (shown.time_base_c >= 0 && shown.time_base_c <= CONFIG_TIME_BASE_MAX));
    if (!sane)
        __builtin_trap();

    // A copy made valid stays valid, and the merge keeps both copies valid.
    Store_Config_Block_CRC(block);
    if (!Config_Block_Valid(block))
        __builtin_trap();
    Config_Block other = block;
    if (size >= 2 * CONFIG_BLOCK_SIZE)
        std::memcpy(other.data(), data + CONFIG_BLOCK_SIZE, CONFIG_BLOCK_SIZE);
    Config_Parameters parameters;
    parameters.mode_code = block[2] * 256 + block[3];
    Merge_Parameters(parameters, block, other);
    if (!Config_Block_Valid(block) || !Config_Block_Valid(other))
        __builtin_trap();
    return 0;
}
