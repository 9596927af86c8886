#include "platform/sound_output.h"

#include <cstring>

namespace
{
uint32_t Little_Endian(const std::vector<uint8_t>& bytes, size_t at, int size)
{
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | bytes[at + static_cast<size_t>(i)];
    return value;
}
} // namespace

bool Read_Wav_Format(const std::vector<uint8_t>& wav, Wav_Format* format)
{
    if (wav.size() < 12 || std::memcmp(wav.data(), "RIFF", 4) != 0 || std::memcmp(wav.data() + 8, "WAVE", 4) != 0)
        return false;
    Wav_Format read;
    bool have_format = false;
    // Chunks: a name of four bytes, its size, its bytes, and a byte of padding after an odd size.
    for (size_t at = 12; at + 8 <= wav.size();)
    {
        const size_t size = Little_Endian(wav, at + 4, 4);
        const size_t body = at + 8;
        if (size > wav.size() - body)
            return false;
        if (std::memcmp(wav.data() + at, "fmt ", 4) == 0)
        {
            constexpr uint32_t Pcm = 1;
            if (size < 16 || Little_Endian(wav, body, 2) != Pcm)
                return false;
            read.channels = static_cast<int>(Little_Endian(wav, body + 2, 2));
            read.rate = static_cast<int>(Little_Endian(wav, body + 4, 4));
            read.bits = static_cast<int>(Little_Endian(wav, body + 14, 2));
            have_format = read.channels > 0 && read.rate > 0 && read.bits > 0;
        }
        else if (std::memcmp(wav.data() + at, "data", 4) == 0)
        {
            if (!have_format)
                return false;
            read.data_offset = body;
            read.data_bytes = size;
            *format = read;
            return true;
        }
        at = body + size + (size & 1);
    }
    return false;
}
