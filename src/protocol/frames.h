#pragma once
// The two request kinds the module understands and the checks of its replies: AT texts
// ending in CR LF, and binary frames 01 09 <command> <payload> <CRC-16, low byte first>.
// No wxWidgets and no state: Main_Frame's Build_AT_Command, Check_AT_Reply, Append_CRC and
// Check_CRC forward to the functions of the same name here, and the module simulator uses
// the same builders and checks.
//
// Every check takes the burst as (bytes, count) and looks at bytes[0..count) only: a short
// burst is judged on what arrived, never on what an earlier, longer burst left in the
// buffer behind it. A negative count is treated as nothing received.

#include <cstddef>
#include <cstdint>

namespace p8
{
constexpr uint8_t FRAME_ADDRESS = 0x01;
constexpr uint8_t FRAME_FUNCTION = 0x09;

// The command byte (byte 2) of a binary frame.
constexpr uint8_t FRAME_EXIT = 0x00;
constexpr uint8_t FRAME_IDENTIFY = 0x01;
constexpr uint8_t FRAME_END_OF_TRANSFER = 0x02;
constexpr uint8_t FRAME_BLOCK_WRITE = 0x03;
constexpr uint8_t FRAME_REGISTER_WRITE = 0x04;
constexpr uint8_t FRAME_REGISTER_READ = 0x05;
constexpr uint8_t FRAME_ERASE = 0x06;

// The model code the identify reply carries in bytes 4 and 5 (0x41 0x01).
constexpr uint16_t P8R5262_MODEL_CODE = 0x4101;

constexpr int FIRMWARE_BLOCK_SIZE = 32;
// Sizes of the requests, CRC included.
constexpr int SHORT_REQUEST_LENGTH = 5;          // identify, end of transfer, exit
constexpr int REGISTER_READ_REQUEST_LENGTH = 7;
constexpr int REGISTER_WRITE_REQUEST_LENGTH = 9;
constexpr int ERASE_REQUEST_LENGTH = 7;
constexpr int BLOCK_WRITE_REQUEST_LENGTH = 39;
constexpr int LONGEST_REQUEST_LENGTH = BLOCK_WRITE_REQUEST_LENGTH;

// The request size fixed by a command byte (there is no length field); 0 for an unknown one.
int Request_Length(uint8_t command);

// CRC-16/MODBUS: reflected polynomial 0xA001, initial value 0xFFFF, no final inversion.
uint16_t Crc16(const uint8_t* bytes, size_t count);

// ---- AT commands

constexpr int AT_COMMAND_MAX_LENGTH = 10;

// Kinds 0..5: "AT\r\n", "AT+PIN?\r\n", "AT+TRG\r\n", "AT+OUT=1\r\n", "AT+OUT=0\r\n",
// "AT+OUT?\r\n". Null for any other kind.
const char* AT_Command_Text(uint8_t kind);

// Writes the text of the kind into buffer (which must hold AT_COMMAND_MAX_LENGTH bytes) and
// returns its length; any other kind writes nothing and returns 0.
int Build_AT_Command(uint8_t* buffer, uint8_t kind);

// "AT+FWU\r\n", the loader command (command index 27). Returns 8, or 0 when capacity is too
// small (nothing written).
int Build_Loader_Command(uint8_t* buffer, size_t capacity);

// The acceptance rule of an AT reply: count above 4, CR LF at both ends, and the five bytes
// after the leading CR LF are not "ERROR". A burst too short to hold "ERROR" there is not an
// ERROR reply.
bool Check_AT_Reply(const uint8_t* bytes, int count);

// "OK" in bytes 2 and 3.
bool Match_AT_OK(const uint8_t* bytes, int count);

// "+PIN:" / "+OUT:" in bytes 2..6 and a decimal digit in byte 7: returns that digit
// character ('0'..'9'); -1 when the burst does not hold all eight bytes or does not match.
// Only the digit is the state; any other byte 7 (a CR of a reply without a state, say) is
// no state and leaves the reply unmatched.
int Match_AT_Input_State(const uint8_t* bytes, int count);
int Match_AT_Output_State(const uint8_t* bytes, int count);

// ---- binary frames

// Stores the CRC-16 of buffer[0..length) at buffer[length] (low byte) and
// buffer[length + 1] (high byte) and returns length + 2. When length + 2 exceeds capacity
// it writes nothing and returns 0, so no caller can write past its buffer.
int Append_CRC(uint8_t* buffer, size_t capacity, size_t length);

// True when length is at least 5 and bytes[length - 2], bytes[length - 1] hold the CRC-16
// of the bytes before them, low byte first. length is 8 bits wide: a caller checking a
// whole burst passes the low eight bits of its count (a 261-byte burst is judged as its
// first 5 bytes), which never exceeds the count, so only received bytes are read.
bool Check_CRC(const uint8_t* bytes, uint8_t length);

// The first gate for every reply to a request: the low eight bits of count exceed 4 and
// Check_CRC accepts the burst on them. The frame judged is bytes[0..count & 0xFF).
bool Check_Frame_Reply(const uint8_t* bytes, int count);

// The request builders write the whole request, CRC included, into buffer and return its
// length; they write nothing and return 0 when capacity is too small.
int Build_Identify_Request(uint8_t* buffer, size_t capacity);
int Build_Register_Read_Request(uint8_t* buffer, size_t capacity, uint16_t address);
// 01 09 04 00 R V 00: every written register lies below 0x100, so only its low byte is sent.
int Build_Register_Write_Request(uint8_t* buffer, size_t capacity, uint8_t address,
                                 uint8_t value);
int Build_Erase_Request(uint8_t* buffer, size_t capacity, uint16_t address);
// block: FIRMWARE_BLOCK_SIZE bytes.
int Build_Block_Write_Request(uint8_t* buffer, size_t capacity, uint16_t address,
                              const uint8_t* block);
int Build_End_Of_Transfer_Request(uint8_t* buffer, size_t capacity);
int Build_Exit_Request(uint8_t* buffer, size_t capacity);

// Reply tests. Each first applies Check_Frame_Reply and then reads only fields that lie
// before the CRC of the frame judged, so a CRC byte is never taken for data.

// The model code of an identify reply (byte 4 high, byte 5 low); -1 when the burst is not
// one.
int Identify_Reply_Model(const uint8_t* bytes, int count);

// A register read reply: 01 09 in bytes 0 and 1, the address in bytes 3 and 4 (high
// first), the value in byte 5. False when the burst is not one.
bool Parse_Register_Read_Reply(const uint8_t* bytes, int count, uint16_t* address,
                               uint8_t* value);

// True when the burst is a valid frame whose first request_length bytes equal request
// (the echo of a register write: all 9 bytes).
bool Reply_Echoes(const uint8_t* bytes, int count, const uint8_t* request, int request_length);

// The erase reply: a valid frame whose bytes 0..4 equal those of the erase request.
bool Erase_Reply_Matches(const uint8_t* bytes, int count, const uint8_t* erase_request);

// The end-of-transfer reply: 01 09 in bytes 0 and 1 and 0xFF in byte 3.
bool End_Of_Transfer_Reply_Matches(const uint8_t* bytes, int count);

// One 39-byte unit of a stream of block echoes (the caller walks the units that lie wholly
// inside the burst): the block address of bytes 3 and 4 when the CRC over the first 37
// bytes equals bytes 37, 38 (low, high); -1 otherwise.
int Block_Echo_Address(const uint8_t* unit);
} // namespace p8
