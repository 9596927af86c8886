#pragma once
// Short sounds played on the system's own output without waiting for them: a fixture's PC has
// a speaker, a test machine or a server has none, and neither may hold up the window nor fail
// a run. The sounds play one after another on a thread of the output's own; what the system
// does with one (sound_output_posix.cpp: ALSA's default device, where PulseAudio or PipeWire
// take over, through their ALSA plugin, the library looked up when the first sound plays, so
// that a system without it builds and runs all the same, silent; sound_output_win32.cpp:
// PlaySound from memory) is one file per system. A device can hold the thread in a call that
// never returns (a sound server that hangs, a device that takes nothing): then the output says
// so, and at its end leaves the thread behind rather than wait for it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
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

// Why a sound was not heard.
enum class Sound_Trouble
{
    None,
    No_Library,   // the system has no sound library
    No_Device,    // the device did not open, or refused the sound
    Device_Stuck, // the device took the sound no further, well past its length
};

class Sound_Output
{
public:
    Sound_Output();
    // Stops what plays, and what waits to play is dropped. Waits a moment at most for the
    // player's thread: one that the system holds is left behind, and ends by itself once let go
    // (it keeps what it uses, nothing of this object).
    ~Sound_Output();
    Sound_Output(const Sound_Output&) = delete;
    Sound_Output& operator=(const Sound_Output&) = delete;

    // Plays a copy of `wav` (16-bit PCM) after what plays now; returns at once. A few sounds
    // wait at most, a sound beyond them is dropped. A sound that cannot be played is left out;
    // Take_Trouble says why.
    void Play(const std::vector<uint8_t>& wav);

    // Why a sound was not heard, said once: the first such sound's trouble, and None before it
    // and ever after. A device that hangs is found out here, once the sound is well past its
    // length.
    Sound_Trouble Take_Trouble();
    // A sound waits or plays: whether it is heard is not known yet.
    bool Busy() const;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared; // the player's thread holds it too
    std::thread m_player;
};
