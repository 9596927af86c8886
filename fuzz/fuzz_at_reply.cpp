// The AT reply checks on arbitrary bursts. The burst is copied into a buffer of exactly its
// size, so reading one byte past the count is caught by AddressSanitizer.
#include <cstdint>
#include <vector>

#include "protocol/frames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> burst(data, data + size);
    const int count = static_cast<int>(burst.size());
    const uint8_t* bytes = burst.empty() ? nullptr : burst.data();
    const bool accepted = p8::Check_AT_Reply(bytes, count);
    const bool ok = p8::Match_AT_OK(bytes, count);
    const int input = p8::Match_AT_Input_State(bytes, count);
    const int output = p8::Match_AT_Output_State(bytes, count);
    // A state is a digit character or nothing.
    if ((input != -1 && (input < '0' || input > '9')) || (output != -1 && (output < '0' || output > '9')))
        __builtin_trap();
    (void)accepted;
    (void)ok;
    return 0;
}
