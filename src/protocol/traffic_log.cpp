/*
 * Decides which bursts reach the traffic log and renders them: as characters when the bytes look
 * like AT text, otherwise as space-separated hexadecimal. Begins_With and Is_Binary_Frame are the
 * shared tests; both log filters drop the loader command and any frame starting 01 09.
 * Log_Line_As_One_Line flattens a rendered line for a file or the clipboard.
 */
#include "protocol/traffic_log.h"

#include <cstring>

namespace
{
bool Begins_With(const uint8_t* bytes, int count, const char* prefix)
{
    const int length = static_cast<int>(std::strlen(prefix));
    // A burst shorter than the prefix never matches, so memcmp reads only received bytes.
    return count >= length && std::memcmp(bytes, prefix, static_cast<size_t>(length)) == 0;
}

bool Is_Binary_Frame(const uint8_t* bytes, int count)
{
    return count >= 2 && bytes[0] == 0x01 && bytes[1] == 0x09;
}

std::string Text_Body(const uint8_t* bytes, int count)
{
    return std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
}
} // namespace

bool Log_Received_Burst(const uint8_t* bytes, int count, bool firmware_running)
{
    if (count <= 4 || firmware_running)
        return false;
    return !Begins_With(bytes, count, "AT+FWU") && !Is_Binary_Frame(bytes, count);
}

bool Log_Transmitted_Bytes(const uint8_t* bytes, int count)
{
    return !Begins_With(bytes, count, "AT+FWU") && !Is_Binary_Frame(bytes, count);
}

std::string Hex_Log_Body(const uint8_t* bytes, int count)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string body;
    body.reserve(static_cast<size_t>(count) * 3);
    for (int i = 0; i < count; ++i)
    {
        body += ' ';
        body += digits[bytes[i] >> 4];
        body += digits[bytes[i] & 0x0F];
    }
    return body;
}

std::string Received_Log_Body(const uint8_t* bytes, int count)
{
    // Both ends must be CR LF and count at least 4: "\r\nOK\r\n" (6 bytes) is shown as text, while
    // "\r\nOK" becomes " 0D 0A 4F 4B".
    const bool framed = count >= 4 && Begins_With(bytes, count, "\r\n") && bytes[count - 2] == '\r' &&
                        bytes[count - 1] == '\n';
    return framed ? Text_Body(bytes, count) : Hex_Log_Body(bytes, count);
}

std::string Transmitted_Log_Body(const uint8_t* bytes, int count)
{
    return Begins_With(bytes, count, "AT") ? Text_Body(bytes, count) : Hex_Log_Body(bytes, count);
}

std::string Log_Line_As_One_Line(const std::string& line)
{
    std::string one;
    one.reserve(line.size());
    bool broken = false; // a break was left out since the last text
    for (const char c : line)
    {
        // Blanks before a break are removed here and blanks after it are skipped below, so "OK
        // \r\n next" becomes "OK next".
        if (c == '\r' || c == '\n')
        {
            while (!one.empty() && one.back() == ' ')
                one.pop_back();
            broken = true;
            continue;
        }
        if (broken && c == ' ')
            continue;
        // No blank is added while nothing precedes it, so breaks at the start leave nothing, and
        // breaks at the end leave nothing because no text follows them.
        if (broken && !one.empty())
            one += ' ';
        broken = false;
        one += c;
    }
    return one;
}
