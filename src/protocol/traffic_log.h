#pragma once
// What the traffic log shows of a burst, and how: wx-free so the rules are tested as tables.

#include <cstdint>
#include <string>

// A received burst is not logged when it is a binary frame (01 09 ...), the loader command
// "AT+FWU", 4 bytes or fewer, or when a firmware transfer runs.
bool Log_Received_Burst(const uint8_t* bytes, int count, bool firmware_running);

// A transmission is not logged when it is a binary frame or "AT+FWU".
bool Log_Transmitted_Bytes(const uint8_t* bytes, int count);

// Body of an "RX << " line: the bytes as characters when the burst is framed by CR LF at both
// ends, otherwise " %02X" per byte.
std::string Received_Log_Body(const uint8_t* bytes, int count);

// Body of a "TX >> " line: text when the bytes begin with "AT", otherwise hexadecimal.
std::string Transmitted_Log_Body(const uint8_t* bytes, int count);

// " 4F 4B" for the bytes 4F 4B.
std::string Hex_Log_Body(const uint8_t* bytes, int count);

// A log line as one line of a text file or of the clipboard, where the log shows it on several
// rows: each run of line breaks inside it (the CR LF of a reply's text), with the blanks around
// it, becomes one blank; breaks at its start and end are left out. "14:03:27  RX << "
// CR LF "OK" CR LF reads "14:03:27  RX << OK".
std::string Log_Line_As_One_Line(const std::string& line);
