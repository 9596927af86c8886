// Sounds through PlaySound from memory, asynchronously: the system plays one at a time, a new
// sound taking the place of the one that plays (the later is the more urgent: an alarm after a
// failure).
#include "platform/sound_output.h"

#include <windows.h>

#include <mmsystem.h>

struct Sound_Output::System
{
};

Sound_Output::Sound_Output() : m_system(std::make_unique<System>()) {}

Sound_Output::~Sound_Output()
{
    // The memory played from goes with its owner: the sound stops first.
    PlaySoundW(nullptr, nullptr, 0);
}

void Sound_Output::Play(const std::vector<uint8_t>& wav)
{
    Wav_Format format;
    if (!Read_Wav_Format(wav, &format))
        return;
    PlaySoundW(reinterpret_cast<LPCWSTR>(wav.data()), nullptr, SND_MEMORY | SND_ASYNC | SND_NODEFAULT);
}
