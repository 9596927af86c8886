// The binary frame checks and reply tests on arbitrary bursts, including the walk over a
// stream of 39-byte block echoes. Buffers are sized exactly, so overreads are caught.
#include <cstdint>
#include <vector>

#include "protocol/frames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> burst(data, data + size);
    const int count = static_cast<int>(burst.size());
    const uint8_t* bytes = burst.empty() ? nullptr : burst.data();

    // the low eight bits of the count, as every caller passes it
    (void)p8::Check_CRC(bytes, static_cast<uint8_t>(count));
    (void)p8::Check_Frame_Reply(bytes, count);
    (void)p8::Identify_Reply_Model(bytes, count);
    uint16_t address = 0;
    uint8_t value = 0;
    (void)p8::Parse_Register_Read_Reply(bytes, count, &address, &value);
    (void)p8::End_Of_Transfer_Reply_Matches(bytes, count);

    uint8_t request[p8::LONGEST_REQUEST_LENGTH] = {};
    const int write_length = p8::Build_Register_Write_Request(request, sizeof request, 0x10, 0x96);
    (void)p8::Reply_Echoes(bytes, count, request, write_length);
    p8::Build_Erase_Request(request, sizeof request, 8160);
    (void)p8::Erase_Reply_Matches(bytes, count, request);

    for (int offset = 0; offset + p8::BLOCK_WRITE_REQUEST_LENGTH <= count;
         offset += p8::BLOCK_WRITE_REQUEST_LENGTH)
    {
        const int block = p8::Block_Echo_Address(bytes + offset);
        if (block < -1 || block > 0xFFFF)
            __builtin_trap();
    }
    return 0;
}
