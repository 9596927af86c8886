#pragma once
// What the production window makes heard: a failed module (a low double tone), the socket
// alarm (a longer two-tone call, repeated while it waits for its acknowledgement) and, when the
// setup asks for it, a passed module (a short high blip). Each is a WAV file made here, in
// memory, once, and played on the system's own output (platform/sound_output.h): wxSound of
// wxGTK plays through OSS's /dev/dsp only, which today's Linux desktops no longer have.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/sound_output.h"
#include "stations/setup.h"

enum class Production_Sound
{
    Failed,
    Alarm,
    Pass,
};

// The sample rate of the sounds made here: ample for tones below 2 kHz, and one every sound
// card and PlaySound take.
constexpr int PRODUCTION_SOUND_RATE = 22050;

// The sound as a WAV file: RIFF, PCM, one channel of 16-bit samples at PRODUCTION_SOUND_RATE.
// Made at its first use and kept for the program's life.
const std::vector<uint8_t>& Production_Sound_Wav(Production_Sound sound);

class Production_Sounds
{
public:
    // Plays `sound` unless the setup's switches turn it off; returns at once. What is played is
    // counted, whether a device makes it heard or not.
    void Play(Production_Sound sound, const Setup_Sounds& switches);
    // The sounds of that kind played so far.
    int Played(Production_Sound sound) const { return m_played[static_cast<size_t>(sound)]; }

private:
    Sound_Output m_output;
    std::array<int, 3> m_played{};
};
