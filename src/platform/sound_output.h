#pragma once
// Short sounds played on the system's own output without waiting for them: a fixture's PC has
// a speaker, a test machine or a server has none, and neither may hold up the window nor fail
// a run. One file per system: POSIX plays through ALSA's default device (where PulseAudio or
// PipeWire take over, through their ALSA plugin), the library looked up when the first sound
// plays, so that a system without it builds and runs all the same, silent; Windows plays with
// PlaySound from memory.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// What the header of a WAV file (RIFF "WAVE") says of its samples.
struct Wav_Format
{
    int channels = 0;
    int rate = 0;           // frames a second
    int bits = 0;           // of a sample
    size_t data_offset = 0; // where the samples begin in the file
    size_t data_bytes = 0;
};

// The format of `wav` when it is a WAV file of PCM samples, its "fmt " and "data" chunks whole
// within it; otherwise false.
bool Read_Wav_Format(const std::vector<uint8_t>& wav, Wav_Format* format);

class Sound_Output
{
public:
    Sound_Output();
    // Stops what plays, and what waits to play is dropped.
    ~Sound_Output();
    Sound_Output(const Sound_Output&) = delete;
    Sound_Output& operator=(const Sound_Output&) = delete;

    // Plays `wav` (16-bit PCM) after what plays now; returns at once. `wav` is played from where
    // it is: it must stay, unchanged, as long as this object. A sound that cannot play (no
    // device, no library, a device that is busy) is left out without a word; a few wait at most,
    // a sound beyond them is dropped.
    void Play(const std::vector<uint8_t>& wav);

private:
    struct System;
    std::unique_ptr<System> m_system;
};
