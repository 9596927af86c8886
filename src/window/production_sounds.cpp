#include "window/production_sounds.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace
{
// A stretch of a sound: a tone of `hertz` (0: silence) for `ms` milliseconds.
struct Note
{
    int hertz;
    int ms;
};

// The sounds as notes. Tones that differ in pitch, length and rhythm, so that an operator tells
// them apart across a room without looking.
std::vector<Note> Notes_Of(Production_Sound sound)
{
    switch (sound)
    {
    case Production_Sound::Failed: // low, falling, two
        return {{392, 180}, {0, 70}, {262, 320}};
    case Production_Sound::Alarm: // high and low in turn, over a second
        return {{988, 160}, {740, 160}, {988, 160}, {740, 160}, {988, 160}, {740, 160}, {0, 60}, {988, 360}};
    case Production_Sound::Pass: // one short high blip
        return {{1760, 70}};
    }
    return {};
}

// How often the window's thread looks at the sound that plays.
constexpr int Look_Every_Ms = 250;

// Each tone fades in and out over this: a tone cut hard clicks.
constexpr int Fade_Ms = 8;
// Below full scale, with room for the overtone.
constexpr double Loudness = 0.35 * 32767;

void Put(std::vector<uint8_t>& bytes, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::vector<uint8_t> Wav_Of(const std::vector<Note>& notes)
{
    std::vector<int16_t> samples;
    const double pi = std::acos(-1.0);
    for (const Note& note : notes)
    {
        const int count = PRODUCTION_SOUND_RATE * note.ms / 1000;
        const int fade = PRODUCTION_SOUND_RATE * Fade_Ms / 1000;
        for (int i = 0; i < count; ++i)
        {
            if (note.hertz == 0)
            {
                samples.push_back(0);
                continue;
            }
            const double t = static_cast<double>(i) / PRODUCTION_SOUND_RATE;
            const double envelope = std::min({1.0, static_cast<double>(i) / fade, static_cast<double>(count - i) / fade});
            // A third of the third harmonic: heard better on a small speaker than a pure tone.
            const double wave = std::sin(2 * pi * note.hertz * t) + std::sin(6 * pi * note.hertz * t) / 3;
            samples.push_back(static_cast<int16_t>(std::lround(Loudness * envelope * wave)));
        }
    }
    const uint32_t data_bytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> wav;
    wav.reserve(44 + data_bytes);
    for (const char c : {'R', 'I', 'F', 'F'})
        wav.push_back(static_cast<uint8_t>(c));
    Put(wav, 36 + data_bytes, 4);
    for (const char c : {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '})
        wav.push_back(static_cast<uint8_t>(c));
    constexpr int Channels = 1;
    constexpr int Bytes_A_Sample = 2;
    Put(wav, 16, 4);
    Put(wav, 1, 2); // PCM
    Put(wav, Channels, 2);
    Put(wav, PRODUCTION_SOUND_RATE, 4);
    Put(wav, PRODUCTION_SOUND_RATE * Channels * Bytes_A_Sample, 4);
    Put(wav, Channels * Bytes_A_Sample, 2);
    Put(wav, 8 * Bytes_A_Sample, 2);
    for (const char c : {'d', 'a', 't', 'a'})
        wav.push_back(static_cast<uint8_t>(c));
    Put(wav, data_bytes, 4);
    for (const int16_t sample : samples)
        Put(wav, static_cast<uint16_t>(sample), 2);
    return wav;
}
} // namespace

const std::vector<uint8_t>& Production_Sound_Wav(Production_Sound sound)
{
    static const std::array<std::vector<uint8_t>, 3> wavs = {
        Wav_Of(Notes_Of(Production_Sound::Failed)),
        Wav_Of(Notes_Of(Production_Sound::Alarm)),
        Wav_Of(Notes_Of(Production_Sound::Pass)),
    };
    return wavs[static_cast<size_t>(sound)];
}

void Production_Sounds::Play(Production_Sound sound, const Setup_Sounds& switches)
{
    const bool on = sound == Production_Sound::Failed  ? switches.failed
                    : sound == Production_Sound::Alarm ? switches.alarm
                                                       : switches.pass;
    if (!on)
        return;
    ++m_played[static_cast<size_t>(sound)];
    m_output.Play(Production_Sound_Wav(sound));
    if (!m_told && !m_watch.IsRunning())
        m_watch.Start(Look_Every_Ms);
}

void Production_Sounds::Look()
{
    // Busy first: a sound over by then has had its trouble found.
    const bool busy = m_output.Busy();
    const Sound_Trouble trouble = m_output.Take_Trouble();
    if (trouble == Sound_Trouble::None)
    {
        if (!busy)
            m_watch.Stop();
        return;
    }
    // Said once: the output tells no more, and the watch has nothing more to look for.
    m_told = true;
    m_watch.Stop();
    if (m_tell)
        m_tell(trouble == Sound_Trouble::No_Library  ? Text_Id::Production_Sound_No_Library
               : trouble == Sound_Trouble::No_Device ? Text_Id::Production_Sound_No_Device
                                                     : Text_Id::Production_Sound_Device_Stuck);
}
