// The frame functions as the window's tasks call them; the byte work is in protocol/frames.
#include "window/main_frame.h"

#include "protocol/internal_failure.h"
#include "protocol/frames.h"

uint8_t Main_Frame::Build_AT_Command(uint8_t* buffer, uint8_t kind)
try
{
    return static_cast<uint8_t>(p8::Build_AT_Command(buffer, kind));
}
P8_INTERNAL_FAILURE

bool Main_Frame::Check_AT_Reply(const uint8_t* bytes, int count)
try
{
    return p8::Check_AT_Reply(bytes, count);
}
P8_INTERNAL_FAILURE

uint8_t Main_Frame::Append_CRC(uint8_t length)
try
{
    return static_cast<uint8_t>(p8::Append_CRC(m_tx_frame, sizeof m_tx_frame, length));
}
P8_INTERNAL_FAILURE

bool Main_Frame::Check_CRC(const uint8_t* bytes, uint8_t length)
try
{
    return p8::Check_CRC(bytes, length);
}
P8_INTERNAL_FAILURE
