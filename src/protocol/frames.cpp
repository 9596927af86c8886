/*
 * Builds and checks the two kinds of traffic with the module. The first is CRLF-terminated AT
 * text. The second is binary frames made of FRAME_ADDRESS, FRAME_FUNCTION, a command byte, a
 * payload and a CRC-16 sent low byte first. The frame builders write into the caller's buffer and
 * return the byte count, or 0 when it does not fit. The frame reply parsers, other than
 * Block_Echo_Address, first pass Check_Frame_Reply and then compare fields at fixed offsets.
 */
#include "protocol/frames.h"

#include <cstring>

namespace p8
{
namespace
{
const char* const AT_Texts[] = {
    "AT\r\n", "AT+PIN?\r\n", "AT+TRG\r\n", "AT+OUT=1\r\n", "AT+OUT=0\r\n", "AT+OUT?\r\n",
};
// Six kinds, numbered 0 to 5 in the order of AT_Texts; AT_Command_Text gives null for 6 and above.
constexpr uint8_t AT_KIND_COUNT = sizeof AT_Texts / sizeof AT_Texts[0];

// Kept out of AT_Texts, so no kind number reaches it; Build_Loader_Command sends its 8 bytes
// without the closing NUL.
const char Loader_Command[] = "AT+FWU\r\n";

// True when bytes[offset..offset + length) arrived and equal text.
bool Received_Equals(const uint8_t* bytes, int count, int offset, const char* text)
{
    const int length = static_cast<int>(std::strlen(text));
    // A burst shorter than offset plus text length cannot match, and returning here also keeps
    // memcmp inside the received bytes.
    if (count < offset + length)
        return false;
    return std::memcmp(bytes + offset, text, static_cast<size_t>(length)) == 0;
}

int Match_State(const uint8_t* bytes, int count, const char* prefix)
{
    // The state is byte 7, right after the five bytes of the prefix.
    if (!Received_Equals(bytes, count, 2, prefix) || count < 8)
        return -1;
    const uint8_t state = bytes[7];
    // Returns the character code, not the digit: a '1' at byte 7 gives 49, and a non-digit gives
    // -1.
    return state >= '0' && state <= '9' ? state : -1;
}

// Length of the frame a reply burst is judged as, once Check_Frame_Reply accepted it.
int Judged_Length(int count)
{
    // Only the low eight bits count, so a 7-byte burst and a 263-byte burst are both judged as 7
    // bytes.
    return count & 0xFF;
}

int Build_Frame(uint8_t* buffer, size_t capacity, uint8_t command, const uint8_t* payload,
                size_t payload_length)
{
    const size_t length = 3 + payload_length;
    // Room for the header, the payload and both CRC bytes is checked before anything is written,
    // so a short buffer is left untouched.
    if (capacity < length + 2)
        return 0;
    buffer[0] = FRAME_ADDRESS;
    buffer[1] = FRAME_FUNCTION;
    buffer[2] = command;
    if (payload_length)
        std::memcpy(buffer + 3, payload, payload_length);
    return Append_CRC(buffer, capacity, length);
}
} // namespace

int Request_Length(uint8_t command)
{
    switch (command)
    {
    case FRAME_EXIT:
    case FRAME_IDENTIFY:
    case FRAME_END_OF_TRANSFER:
        return SHORT_REQUEST_LENGTH;
    case FRAME_BLOCK_WRITE:
        return BLOCK_WRITE_REQUEST_LENGTH;
    case FRAME_REGISTER_WRITE:
        return REGISTER_WRITE_REQUEST_LENGTH;
    case FRAME_REGISTER_READ:
        return REGISTER_READ_REQUEST_LENGTH;
    case FRAME_ERASE:
        return ERASE_REQUEST_LENGTH;
    default:
        // 0 marks a command with no fixed request length.
        return 0;
    }
}

uint16_t Crc16(const uint8_t* bytes, size_t count)
{
    // Initial value 0xFFFF and the reflected polynomial 0xA001 with no final XOR, which are the
    // Modbus CRC-16 parameters.
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < count; ++i)
    {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>((crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1);
    }
    return crc;
}

const char* AT_Command_Text(uint8_t kind)
{
    return kind < AT_KIND_COUNT ? AT_Texts[kind] : nullptr;
}

int Build_AT_Command(uint8_t* buffer, uint8_t kind)
{
    const char* text = AT_Command_Text(kind);
    if (!text)
        return 0;
    const size_t length = std::strlen(text);
    // Copies the text without its NUL. The buffer must hold the longest text, 10 bytes for
    // "AT+OUT=1" or "AT+OUT=0" with CRLF.
    std::memcpy(buffer, text, length);
    return static_cast<int>(length);
}

int Build_Loader_Command(uint8_t* buffer, size_t capacity)
{
    const size_t length = sizeof Loader_Command - 1;
    if (capacity < length)
        return 0;
    std::memcpy(buffer, Loader_Command, length);
    return static_cast<int>(length);
}

bool Check_AT_Reply(const uint8_t* bytes, int count)
{
    if (count <= 4)
        return false;
    // A reply such as "\r\nOK\r\n" (6 bytes) passes; one with ERROR right after the leading CRLF
    // fails.
    if (bytes[0] != '\r' || bytes[1] != '\n' || bytes[count - 2] != '\r' || bytes[count - 1] != '\n')
        return false;
    return !Received_Equals(bytes, count, 2, "ERROR");
}

bool Match_AT_OK(const uint8_t* bytes, int count)
{
    return Received_Equals(bytes, count, 2, "OK");
}

int Match_AT_Input_State(const uint8_t* bytes, int count)
{
    return Match_State(bytes, count, "+PIN:");
}

int Match_AT_Output_State(const uint8_t* bytes, int count)
{
    return Match_State(bytes, count, "+OUT:");
}

int Append_CRC(uint8_t* buffer, size_t capacity, size_t length)
{
    if (length > capacity || capacity - length < 2)
        return 0;
    const uint16_t crc = Crc16(buffer, length);
    // Low byte first, the order Check_CRC compares against.
    buffer[length] = static_cast<uint8_t>(crc & 0xFF);
    buffer[length + 1] = static_cast<uint8_t>(crc >> 8);
    return static_cast<int>(length + 2);
}

bool Check_CRC(const uint8_t* bytes, uint8_t length)
{
    // Fewer than five bytes cannot hold the address, function and command bytes plus two CRC
    // bytes.
    if (length < 5)
        return false;
    const uint16_t crc = Crc16(bytes, length - 2u);
    return bytes[length - 2] == (crc & 0xFF) && bytes[length - 1] == (crc >> 8);
}

bool Check_Frame_Reply(const uint8_t* bytes, int count)
{
    if (count < 0)
        return false;
    const int length = Judged_Length(count);
    return length > 4 && Check_CRC(bytes, static_cast<uint8_t>(length));
}

int Build_Identify_Request(uint8_t* buffer, size_t capacity)
{
    return Build_Frame(buffer, capacity, FRAME_IDENTIFY, nullptr, 0);
}

int Build_Register_Read_Request(uint8_t* buffer, size_t capacity, uint16_t address)
{
    // Big-endian: address 0x1234 becomes payload bytes 0x12, 0x34.
    const uint8_t payload[] = {static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address & 0xFF)};
    return Build_Frame(buffer, capacity, FRAME_REGISTER_READ, payload, sizeof payload);
}

int Build_Register_Write_Request(uint8_t* buffer, size_t capacity, uint8_t address,
                                 uint8_t value)
{
    // Only an 8-bit register address fits, placed between a zero byte and the value, followed by a
    // trailing zero.
    const uint8_t payload[] = {0x00, address, value, 0x00};
    return Build_Frame(buffer, capacity, FRAME_REGISTER_WRITE, payload, sizeof payload);
}

int Build_Erase_Request(uint8_t* buffer, size_t capacity, uint16_t address)
{
    const uint8_t payload[] = {static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address & 0xFF)};
    return Build_Frame(buffer, capacity, FRAME_ERASE, payload, sizeof payload);
}

int Build_Block_Write_Request(uint8_t* buffer, size_t capacity, uint16_t address,
                              const uint8_t* block)
{
    uint8_t payload[2 + FIRMWARE_BLOCK_SIZE];
    payload[0] = static_cast<uint8_t>(address >> 8);
    payload[1] = static_cast<uint8_t>(address & 0xFF);
    std::memcpy(payload + 2, block, FIRMWARE_BLOCK_SIZE);
    return Build_Frame(buffer, capacity, FRAME_BLOCK_WRITE, payload, sizeof payload);
}

int Build_End_Of_Transfer_Request(uint8_t* buffer, size_t capacity)
{
    return Build_Frame(buffer, capacity, FRAME_END_OF_TRANSFER, nullptr, 0);
}

int Build_Exit_Request(uint8_t* buffer, size_t capacity)
{
    return Build_Frame(buffer, capacity, FRAME_EXIT, nullptr, 0);
}

int Identify_Reply_Model(const uint8_t* bytes, int count)
{
    // Bytes 4 and 5 must come before the two CRC bytes.
    if (!Check_Frame_Reply(bytes, count) || Judged_Length(count) < 8)
        return -1;
    // The model is read big-endian from bytes 4 and 5; the address and function bytes are not
    // checked here.
    return bytes[4] << 8 | bytes[5];
}

bool Parse_Register_Read_Reply(const uint8_t* bytes, int count, uint16_t* address,
                               uint8_t* value)
{
    if (!Check_Frame_Reply(bytes, count) || Judged_Length(count) < 8)
        return false;
    // The outputs are written only after every check passes, so on failure *address and *value
    // keep their old contents.
    if (bytes[0] != FRAME_ADDRESS || bytes[1] != FRAME_FUNCTION)
        return false;
    *address = static_cast<uint16_t>(bytes[3] << 8 | bytes[4]);
    *value = bytes[5];
    return true;
}

bool Reply_Echoes(const uint8_t* bytes, int count, const uint8_t* request, int request_length)
{
    // The comparison includes the request's CRC bytes, so the echo must repeat the request byte
    // for byte.
    if (!Check_Frame_Reply(bytes, count) || request_length <= 0 || count < request_length)
        return false;
    return std::memcmp(bytes, request, static_cast<size_t>(request_length)) == 0;
}

bool Erase_Reply_Matches(const uint8_t* bytes, int count, const uint8_t* erase_request)
{
    if (!Check_Frame_Reply(bytes, count) || Judged_Length(count) < 7)
        return false;
    // Five bytes are compared: address, function, command and the two address bytes of the erase
    // request.
    return std::memcmp(bytes, erase_request, 5) == 0;
}

bool End_Of_Transfer_Reply_Matches(const uint8_t* bytes, int count)
{
    if (!Check_Frame_Reply(bytes, count) || Judged_Length(count) < 6)
        return false;
    return bytes[0] == FRAME_ADDRESS && bytes[1] == FRAME_FUNCTION && bytes[3] == 0xFF;
}

int Block_Echo_Address(const uint8_t* unit)
{
    if (!Check_CRC(unit, BLOCK_WRITE_REQUEST_LENGTH))
        return -1;
    // Read high byte first, the same order Build_Block_Write_Request wrote; the data bytes are
    // covered only by the CRC.
    return unit[3] << 8 | unit[4];
}
} // namespace p8
